#include "platform/gfx/xfile_syntax.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace gfx::xsyntax {
namespace {

// Nesting deeper than this (objects, references or structure members) is
// refused: it only comes from broken or hostile files and would exhaust the
// stack.
constexpr int kMaxDepth = 200;

// The layouts of the standard object types. Files usually declare them too;
// their own declarations of these names are ignored, because the reader
// relies on exactly these layouts.
constexpr std::string_view kBuiltInTemplates = R"(
template Header { WORD major; WORD minor; DWORD flags; }
template Vector { FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { FLOAT u; FLOAT v; }
template Matrix4x4 { array FLOAT matrix[16]; }
template ColorRGBA { FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { DWORD index; ColorRGBA indexColor; }
template Boolean { DWORD truefalse; }
template Boolean2d { Boolean u; Boolean v; }
template MaterialWrap { Boolean u; Boolean v; }
template TextureFilename { STRING filename; }
template Material { ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals;
                       array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { Matrix4x4 frameMatrix; }
template Frame { [...] }
template FloatKeys { DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { DWORD time; FloatKeys tfkeys; }
template AnimationKey { DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { DWORD openclosed; DWORD positionquality; }
template Animation { [...] }
template AnimationSet { [Animation] }
template AnimTicksPerSecond { DWORD AnimTicksPerSecond; }
template XSkinMeshHeader { WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template SkinWeights { STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights];
                       array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template VertexDuplicationIndices { DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template VertexElement { DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWORDs; array DWORD data[nDWORDs]; }
template FVFData { DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
)";

struct PrimitiveInfo {
    std::string_view keyword;
    Primitive type;
    int bytes;  // size in the declared layout; strings are kept apart
    double min, max;
};

constexpr double kMaxExact = 9007199254740992.0;  // 2^53: larger integers lose digits in a double
constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();

constexpr PrimitiveInfo kPrimitives[] = {
    {"WORD", Primitive::Word, 2, 0, 65535},
    {"DWORD", Primitive::Dword, 4, 0, 4294967295.0},
    {"FLOAT", Primitive::Float, 4, -kFloatMax, kFloatMax},
    {"DOUBLE", Primitive::Double, 8, -kDoubleMax, kDoubleMax},
    {"CHAR", Primitive::Char, 1, -128, 127},
    {"UCHAR", Primitive::Uchar, 1, 0, 255},
    {"BYTE", Primitive::Byte, 1, 0, 255},
    {"SWORD", Primitive::Sword, 2, -32768, 32767},
    {"SDWORD", Primitive::Sdword, 4, -2147483648.0, 2147483647.0},
    {"ULONGLONG", Primitive::Ulonglong, 8, 0, kMaxExact},
    {"STRING", Primitive::String, 0, 0, 0},
    {"CSTRING", Primitive::String, 0, 0, 0},
    {"UNICODE", Primitive::String, 0, 0, 0},
};

const PrimitiveInfo* FindPrimitive(std::string_view keyword) {
    for (const PrimitiveInfo& info : kPrimitives)
        if (info.keyword == keyword) return &info;
    return nullptr;
}

const PrimitiveInfo& InfoOf(Primitive type) {
    for (const PrimitiveInfo& info : kPrimitives)
        if (info.type == type) return info;
    return kPrimitives[0];
}

bool IsFloating(Primitive type) {
    return type == Primitive::Float || type == Primitive::Double;
}

std::string Quote(const Token& token) {
    switch (token.kind) {
        case TokenKind::OpenBrace:
            return "'{'";
        case TokenKind::CloseBrace:
            return "'}'";
        case TokenKind::OpenBracket:
            return "'['";
        case TokenKind::CloseBracket:
            return "']'";
        case TokenKind::String:
            return "\"" + std::string(token.text) + "\"";
        case TokenKind::Guid:
            return "<" + std::string(token.text) + ">";
        default:
            return "'" + std::string(token.text) + "'";
    }
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Characters of names and numbers; bytes above 127 let UTF-8 names through.
bool IsWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '+' || c == '.' || c >= 0x80;
}

// Whole-run number check: "12", "-0.5", "1e+3". Anything else is a name.
bool ParseNumber(std::string_view run, double& value, bool& integral) {
    if (run.size() > 1 && run[0] == '+' && run[1] != '-') run.remove_prefix(1);
    const char* begin = run.data();
    const char* end = begin + run.size();
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
    integral = run.find_first_of(".eE") == std::string_view::npos;
    return true;
}

void AppendLittleEndian(std::vector<std::uint8_t>& bytes, const void* value, int size) {
    const auto* p = static_cast<const std::uint8_t*>(value);
    bytes.insert(bytes.end(), p, p + size);  // the build targets little-endian machines only
}

void AppendValue(std::vector<std::uint8_t>& bytes, Primitive type, double value) {
    switch (type) {
        case Primitive::Float: {
            const float f = static_cast<float>(value);
            AppendLittleEndian(bytes, &f, 4);
            return;
        }
        case Primitive::Double:
            AppendLittleEndian(bytes, &value, 8);
            return;
        case Primitive::Char:
        case Primitive::Sword:
        case Primitive::Sdword: {
            const std::int64_t i = static_cast<std::int64_t>(value);
            AppendLittleEndian(bytes, &i, InfoOf(type).bytes);
            return;
        }
        default: {
            const std::uint64_t u = static_cast<std::uint64_t>(value);
            AppendLittleEndian(bytes, &u, InfoOf(type).bytes);
            return;
        }
    }
}

}  // namespace

std::vector<Token> Tokenize(std::string_view text, std::uint32_t firstLine) {
    std::vector<Token> tokens;
    std::uint32_t line = firstLine;
    std::size_t i = 0;
    bool separated = false;
    const auto push = [&](TokenKind kind, std::string_view content) {
        tokens.push_back({kind, false, separated, line, 0, content});
        separated = false;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ',' || c == ';') {
            separated = true;
            ++i;
        } else if (std::isspace(c) || c == 0) {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            static constexpr TokenKind kinds[] = {TokenKind::OpenBrace, TokenKind::CloseBrace,
                                                  TokenKind::OpenBracket, TokenKind::CloseBracket};
            push(kinds[std::string_view("{}[]").find(static_cast<char>(c))], text.substr(i, 1));
            ++i;
        } else if (c == '"' || c == '<') {
            const char close = c == '"' ? '"' : '>';
            const std::size_t end = text.find(close, i + 1);
            if (end == std::string_view::npos)
                throw ParseError(line, c == '"' ? "unterminated string" : "unterminated GUID");
            const std::string_view content = text.substr(i + 1, end - i - 1);
            if (c == '<' && content.find('\n') != std::string_view::npos)
                throw ParseError(line, "unterminated GUID");
            push(c == '"' ? TokenKind::String : TokenKind::Guid, content);
            line += static_cast<std::uint32_t>(std::count(content.begin(), content.end(), '\n'));
            i = end + 1;
        } else if (IsWordChar(c)) {
            std::size_t end = i;
            while (end < text.size() && IsWordChar(static_cast<unsigned char>(text[end])))
                ++end;
            const std::string_view run = text.substr(i, end - i);
            double number = 0;
            bool integral = false;
            push(ParseNumber(run, number, integral) ? TokenKind::Number : TokenKind::Name, run);
            tokens.back().number = number;
            tokens.back().integral = integral;
            i = end;
        } else {
            throw ParseError(line, "unexpected character '" + std::string(1, static_cast<char>(c)) + "'");
        }
    }
    return tokens;
}

// Reads templates and data objects from the token list of one document.
class Document::Parser {
public:
    Parser(Document& doc, const std::vector<Token>& tokens, bool builtIn)
        : doc_(doc), tokens_(tokens), builtIn_(builtIn) {}

    // Templates first, so objects may use templates declared after them.
    void ParseTemplates() {
        for (pos_ = 0; pos_ < tokens_.size();) {
            if (Peek().kind == TokenKind::Name && Peek().text == "template")
                ParseTemplate();
            else
                SkipObject();
        }
    }

    void ParseObjects() {
        for (pos_ = 0; pos_ < tokens_.size();) {
            if (Peek().kind == TokenKind::Name && Peek().text == "template") {
                SkipObject();
                continue;
            }
            if (Peek().kind != TokenKind::Name) throw ParseError(Peek().line, "unexpected " + Quote(Peek()));
            Object object;
            if (ParseDataObject(object, 0)) doc_.objects_.push_back(std::move(object));
        }
    }

private:
    const Token& Peek() const {
        if (pos_ >= tokens_.size())
            throw ParseError(tokens_.empty() ? 1 : tokens_.back().line, "unexpected end of file");
        return tokens_[pos_];
    }
    const Token& Next() {
        const Token& token = Peek();
        ++pos_;
        return token;
    }
    const Token& Expect(TokenKind kind, const char* what) {
        const Token& token = Peek();
        if (token.kind != kind)
            throw ParseError(token.line, std::string("expected ") + what + ", found " + Quote(token));
        ++pos_;
        return token;
    }
    std::size_t Remaining() const { return tokens_.size() - pos_; }

    // Skips an object's header and its braces, nested ones included.
    void SkipObject() {
        while (Peek().kind != TokenKind::OpenBrace) {
            if (Peek().kind == TokenKind::CloseBrace) throw ParseError(Peek().line, "unmatched '}'");
            ++pos_;
        }
        const std::uint32_t openLine = Next().line;
        for (int level = 1; level > 0;) {
            if (pos_ >= tokens_.size())
                throw ParseError(tokens_.back().line,
                                 "unterminated '{' opened at line " + std::to_string(openLine));
            const TokenKind kind = Next().kind;
            level += kind == TokenKind::OpenBrace ? 1 : kind == TokenKind::CloseBrace ? -1 : 0;
        }
    }

    void ParseTemplate() {
        ++pos_;  // "template"
        auto tmpl = std::make_unique<Template>();
        tmpl->name = std::string(Expect(TokenKind::Name, "a template name").text);
        tmpl->builtIn = builtIn_;
        Expect(TokenKind::OpenBrace, "'{'");
        if (Peek().kind == TokenKind::Guid) tmpl->guid = UpperCase(Next().text);
        while (Peek().kind != TokenKind::CloseBrace) {
            if (Peek().kind == TokenKind::OpenBracket) {
                SkipRestriction();
                continue;
            }
            tmpl->members.push_back(ParseMember(*tmpl));
        }
        ++pos_;
        auto& slot = doc_.templates_[tmpl->name];
        if (!slot || !slot->builtIn) slot = std::move(tmpl);
    }

    // "[...]" (open) or "[Type <GUID>, ...]": which children a template
    // allows. Children are accepted wherever they appear, so this is skipped.
    void SkipRestriction() {
        const std::uint32_t line = Next().line;
        while (pos_ < tokens_.size() && tokens_[pos_].kind != TokenKind::CloseBracket)
            ++pos_;
        if (pos_ >= tokens_.size()) throw ParseError(line, "unterminated '['");
        ++pos_;
    }

    Member ParseMember(const Template& owner) {
        Member member;
        const bool array = Peek().kind == TokenKind::Name && Peek().text == "array";
        if (array) ++pos_;
        const Token& type = Expect(TokenKind::Name, "a member type");
        if (const PrimitiveInfo* info = FindPrimitive(type.text)) {
            member.type = info->type;
        } else {
            member.type = Primitive::Struct;
            member.typeName = std::string(type.text);
        }
        member.name = std::string(Expect(TokenKind::Name, "a member name").text);
        // The semicolon ending the member tells its sizes from a restriction
        // list that may follow ("array DWORD v[n]; [Material]").
        while (array && Peek().kind == TokenKind::OpenBracket && !Peek().separated && !IsOpenRestriction()) {
            ++pos_;
            const Token& size = Next();
            Dimension dimension;
            if (size.kind == TokenKind::Number && size.integral && size.number >= 0 &&
                size.number <= 4294967295.0)
                dimension.fixed = static_cast<std::uint32_t>(size.number);
            else if (size.kind == TokenKind::Name)
                dimension.member = std::string(size.text);
            else
                throw ParseError(size.line, "bad array size " + Quote(size) + " in template " + owner.name);
            Expect(TokenKind::CloseBracket, "']'");
            member.dimensions.push_back(dimension);
        }
        if (array && member.dimensions.empty())
            throw ParseError(type.line,
                             "array member " + member.name + " of template " + owner.name + " has no size");
        return member;
    }

    bool IsOpenRestriction() const { return pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].text == "..."; }

    const Template* FindTemplate(std::string_view name) const {
        const auto it = doc_.templates_.find(name);
        return it == doc_.templates_.end() ? nullptr : it->second.get();
    }

    // Parses "Type [name] [<GUID>] { members children }". False when the
    // type has no template: the object is skipped and a warning recorded.
    bool ParseDataObject(Object& object, int depth) {
        if (depth > kMaxDepth) throw ParseError(Peek().line, "objects nested too deeply");
        const Token& type = Expect(TokenKind::Name, "an object type");
        if (type.text == "template") throw ParseError(type.line, "template declared inside an object");
        object.type = type.text;
        object.line = type.line;
        if (Peek().kind == TokenKind::Name || Peek().kind == TokenKind::Number) object.name = Next().text;
        if (Peek().kind == TokenKind::Guid) ++pos_;
        object.tmpl = FindTemplate(type.text);
        if (!object.tmpl) {
            doc_.warnings_.push_back("line " + std::to_string(type.line) + ": object of unknown type " +
                                     std::string(type.text) + " skipped");
            SkipObject();
            return false;
        }
        Expect(TokenKind::OpenBrace, "'{'");
        ParseStruct(*object.tmpl, object, depth);
        ParseChildren(object, depth);
        return true;
    }

    void ParseChildren(Object& object, int depth) {
        for (;;) {
            const Token& token = Peek();
            if (token.kind == TokenKind::CloseBrace) {
                ++pos_;
                return;
            }
            if (token.kind == TokenKind::OpenBrace) {
                object.children.push_back(ParseReference());
                continue;
            }
            if (token.kind != TokenKind::Name)
                throw ParseError(token.line, "unexpected " + Quote(token) + " in " +
                                                 std::string(object.type) + " (too many values?)");
            Object child;
            if (ParseDataObject(child, depth + 1)) object.children.push_back(std::move(child));
        }
    }

    // "{ Name }", "{ Name <GUID> }" or "{ <GUID> }".
    Object ParseReference() {
        Object reference;
        reference.line = Next().line;
        if (Peek().kind == TokenKind::Name || Peek().kind == TokenKind::Number) reference.name = Next().text;
        if (Peek().kind == TokenKind::Guid) ++pos_;
        Expect(TokenKind::CloseBrace, "'}' closing a reference");
        return reference;
    }

    // The fewest tokens one element of a member can take, so that a count
    // read from the file can be checked against the tokens left.
    std::size_t MinTokensOfElement(const Member& member, std::uint32_t line, int depth) const {
        if (member.type != Primitive::Struct) return 1;
        if (depth > kMaxDepth) throw ParseError(line, "template " + member.typeName + " contains itself");
        std::size_t total = 0;
        for (const Member& m : ResolveMember(member, line)->members) {
            std::size_t count = 1;
            for (const Dimension& dimension : m.dimensions) {
                count = dimension.member.empty() ? std::min(count * dimension.fixed, tokens_.size() + 1) : 0;
            }
            if (count > 0)
                total = std::min(total + count * MinTokensOfElement(m, line, depth + 1), tokens_.size() + 1);
        }
        return total;
    }

    const Template* ResolveMember(const Member& member, std::uint32_t line) const {
        const Template* tmpl = FindTemplate(member.typeName);
        if (!tmpl) throw ParseError(line, "unknown member type " + member.typeName);
        return tmpl;
    }

    void ParseStruct(const Template& tmpl, Object& object, int depth) {
        if (depth > kMaxDepth) throw ParseError(Peek().line, "template " + tmpl.name + " nested too deeply");
        std::vector<std::pair<std::string_view, double>> scope;  // earlier single integer members
        for (const Member& member : tmpl.members) {
            const std::uint64_t count = ElementCount(member, scope, tmpl);
            const Template* nested =
                member.type == Primitive::Struct ? ResolveMember(member, Peek().line) : nullptr;
            double last = 0;
            for (std::uint64_t i = 0; i < count; ++i) {
                if (nested)
                    ParseStruct(*nested, object, depth + 1);
                else
                    last = ParseValue(member, object, tmpl);
            }
            if (member.dimensions.empty() && !nested) scope.emplace_back(member.name, last);
        }
    }

    std::uint64_t ElementCount(const Member& member,
                               const std::vector<std::pair<std::string_view, double>>& scope,
                               const Template& tmpl) {
        const std::uint32_t line = pos_ < tokens_.size() ? tokens_[pos_].line : tokens_.back().line;
        std::uint64_t count = 1;
        for (const Dimension& dimension : member.dimensions) {
            std::uint64_t size = dimension.fixed;
            if (!dimension.member.empty()) {
                const auto it = std::find_if(scope.rbegin(), scope.rend(), [&](const auto& entry) {
                    return entry.first == dimension.member;
                });
                if (it == scope.rend())
                    throw ParseError(line, "array " + member.name + " of template " + tmpl.name +
                                               " is sized by unknown member " + dimension.member);
                size = static_cast<std::uint64_t>(it->second);
            }
            count *= size;
            if (count > Remaining()) break;
        }
        const std::size_t each = std::max<std::size_t>(1, MinTokensOfElement(member, line, 0));
        if (count > Remaining() / each)
            throw ParseError(line, "count " + std::to_string(count) + " of " + tmpl.name + "." + member.name +
                                       " exceeds the data left in the file");
        return count;
    }

    double ParseValue(const Member& member, Object& object, const Template& tmpl) {
        const Token& token = Peek();
        const auto fail = [&](const std::string& problem) {
            throw ParseError(token.line, problem + " for " + tmpl.name + "." + member.name);
        };
        if (member.type == Primitive::String) {
            if (token.kind != TokenKind::String) fail("expected a string, found " + Quote(token));
            object.fields.push_back(static_cast<std::uint32_t>(pos_++));
            return 0;
        }
        const PrimitiveInfo& info = InfoOf(member.type);
        if (token.kind != TokenKind::Number) fail("expected a number, found " + Quote(token));
        if (!IsFloating(member.type) && !token.integral) fail("expected an integer, found " + Quote(token));
        if (token.number < info.min || token.number > info.max)
            fail("value " + std::string(token.text) + " out of range");
        object.fields.push_back(static_cast<std::uint32_t>(pos_++));
        if (!object.tmpl->builtIn) AppendValue(object.bytes, member.type, token.number);
        return token.number;
    }

    Document& doc_;
    const std::vector<Token>& tokens_;
    bool builtIn_;
    std::size_t pos_ = 0;
};

Document::Document() {
    static const std::vector<Token> builtInTokens = Tokenize(kBuiltInTemplates, 1);
    Parser(*this, builtInTokens, true).ParseTemplates();
}

void Document::Parse(std::string_view content) {
    if (content.size() < 16 || content.substr(0, 4) != "xof ")
        throw ParseError(1, "not a .x file (the header \"xof 0303txt 0032\" is missing)");
    const std::string_view version = content.substr(4, 4);
    const std::string_view format = content.substr(8, 4);
    const std::string_view floatSize = content.substr(12, 4);
    if (version != "0302" && version != "0303")
        throw ParseError(1, "unsupported .x version " + std::string(version));
    if (format == "bin " || format == "tzip" || format == "bzip")
        throw ParseError(1, "binary and compressed .x files are not supported; save the model as text");
    if (format != "txt ") throw ParseError(1, "unknown .x format '" + std::string(format) + "'");
    if (floatSize != "0032" && floatSize != "0064")
        throw ParseError(1, "unsupported float size " + std::string(floatSize));

    tokens_ = Tokenize(content.substr(16), 1);
    Parser parser(*this, tokens_, false);
    parser.ParseTemplates();
    parser.ParseObjects();

    const auto index = [this](const auto& self, const std::vector<Object>& objects) -> void {
        for (const Object& object : objects) {
            if (!object.IsReference() && !object.name.empty()) named_.emplace(object.name, &object);
            self(self, object.children);
        }
    };
    index(index, objects_);
}

const Object* Document::FindNamed(std::string_view name) const {
    const auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

}  // namespace gfx::xsyntax
