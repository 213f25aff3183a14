// The syntax of text .x model files: tokens, template declarations and data
// objects laid out by their templates. This layer knows nothing of frames or
// meshes; it checks that every object holds the values its template declares
// (counts included) and keeps them as token references, so the reader that
// builds meshes from it never sees a short array. Internal to the .x reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::xsyntax {

// A fault in the file, with the line it was found on.
class ParseError : public std::runtime_error {
public:
    ParseError(std::uint32_t line, const std::string& message) : std::runtime_error(message), line_(line) {}
    std::uint32_t Line() const { return line_; }

private:
    std::uint32_t line_;
};

enum class TokenKind : std::uint8_t {
    Name,
    Number,
    String,
    Guid,
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket
};

struct Token {
    TokenKind kind;
    bool integral = false;   // a number written without fraction or exponent
    bool separated = false;  // a comma or semicolon comes between this token and the one before
    std::uint32_t line = 0;
    double number = 0;
    std::string_view text;  // names and numbers as written; strings and GUIDs without their delimiters
};

// Splits the text after the file header into tokens. Commas and semicolons
// only separate values, so they are dropped: the templates say how many
// values come, which accepts both the strict and the loose separator
// placement of hand-written files. "//" and "#" start comments.
std::vector<Token> Tokenize(std::string_view text, std::uint32_t firstLine);

enum class Primitive : std::uint8_t {
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Byte,
    Sword,
    Sdword,
    Ulonglong,
    String,
    Struct
};

// One dimension of an array member: a fixed size, or the value of an
// earlier integer member of the same structure.
struct Dimension {
    std::uint32_t fixed = 0;
    std::string member;
};

struct Member {
    Primitive type = Primitive::Dword;
    std::string typeName;  // the template of a Struct member
    std::string name;
    std::vector<Dimension> dimensions;  // empty for a single value
};

struct Template {
    std::string name;
    std::string guid;  // upper case, without the angle brackets; may be empty
    std::vector<Member> members;
    bool builtIn = false;
};

// A data object, or a reference "{ Name }" among an object's children.
struct Object {
    std::string_view type;  // the template name; empty for a reference
    std::string_view name;  // the object's name, or the name a reference points to
    const Template* tmpl = nullptr;
    std::uint32_t line = 0;
    std::vector<std::uint32_t> fields;  // token indices of the member values, in declared order
    std::vector<std::uint8_t> bytes;    // numeric members laid out as declared (file-declared templates only)
    std::vector<Object> children;

    bool IsReference() const { return type.empty(); }
};

// A parsed text .x file. The content passed to Parse must outlive the
// document: tokens and objects refer into it.
class Document {
public:
    Document();

    // Throws ParseError on a wrong header, a binary or compressed file, or
    // any malformed content. Objects of types that have no template are
    // skipped with their nested braces and named in Warnings().
    void Parse(std::string_view content);

    const std::vector<Object>& Objects() const { return objects_; }
    const Token& TokenAt(std::uint32_t index) const { return tokens_[index]; }
    std::size_t TokenCount() const { return tokens_.size(); }
    // The first object of the file with this name, at any depth; null when none.
    const Object* FindNamed(std::string_view name) const;
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    class Parser;

    std::vector<Token> tokens_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::vector<Object> objects_;
    std::map<std::string_view, const Object*> named_;
    std::vector<std::string> warnings_;
};

}  // namespace gfx::xsyntax
