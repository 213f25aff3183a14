#include "Zandrift/app/luainclude.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <lua.hpp>

#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

constexpr std::size_t kMaxIncludeName = 1023;
constexpr std::size_t kChunkLineSize = 260;
constexpr std::size_t kMappedMessageSize = 2048;
constexpr char kSourceName[] = "luainclude";

// Walks the text of one script. Every move goes through AdvanceTo so that the
// line count rises for each newline passed, also inside skipped comments, and
// no move goes past the end of the text.
class ScriptCursor {
public:
    explicit ScriptCursor(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_position >= m_text.size(); }
    bool LooksAt(std::string_view pattern) const { return m_text.substr(m_position).starts_with(pattern); }
    // Newlines passed so far: while a newline is taken, the 1-based number of
    // the source line it ends.
    int Line() const { return m_line; }

    char Take() {
        const char c = m_text[m_position];
        AdvanceTo(m_position + 1);
        return c;
    }

    // Comments are dropped; a "--" or "//" comment leaves its newline in the
    // text, a block comment takes its inner newlines with it.
    bool SkipComment() {
        if (LooksAt("--")) {
            const std::size_t level = LongBracketLevel(m_position + 2);
            if (level != std::string_view::npos) return SkipPast(level + 4, LongBracketCloser(level));
            return SkipToNewline();
        }
        if (LooksAt("/*")) return SkipPast(2, "*/");
        if (LooksAt("//")) return SkipToNewline();
        return false;
    }

    // The length of the string literal that starts here, 0 when none does:
    // a quoted string up to its closing quote (a backslash escapes the next
    // byte, a newline too), or a long string up to its closing bracket. An
    // unfinished quoted string ends before the end of its line, an unfinished
    // long string at the end of the text; Lua then reports it.
    std::size_t StringLength() const {
        if (LooksAt("\"") || LooksAt("'")) return QuotedLength();
        const std::size_t level = LongBracketLevel(m_position);
        if (level == std::string_view::npos) return 0;
        const std::size_t end = m_text.find(LongBracketCloser(level), m_position + level + 2);
        return end == std::string_view::npos ? m_text.size() - m_position : end + level + 2 - m_position;
    }

    // At "#include": skips the directive, white space and the opening quote,
    // and returns the name (up to the closing quote or the end of the text,
    // cut to 1023 bytes), leaving the cursor after the closing quote.
    std::string TakeIncludeName() {
        AdvanceTo(m_position + std::strlen("#include"));
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_position]))) {
            AdvanceTo(m_position + 1);
        }
        if (LooksAt("\"")) AdvanceTo(m_position + 1);
        const std::size_t end = std::min(m_text.find('"', m_position), m_text.size());
        std::string name(m_text.substr(m_position, std::min(end - m_position, kMaxIncludeName)));
        AdvanceTo(end + 1);
        return name;
    }

private:
    std::size_t QuotedLength() const {
        const char quote = m_text[m_position];
        std::size_t end = m_position + 1;
        while (end < m_text.size() && m_text[end] != quote && m_text[end] != '\n')
            end += m_text[end] == '\\' ? 2 : 1;
        if (end < m_text.size() && m_text[end] == quote) ++end;
        return std::min(end, m_text.size()) - m_position;
    }

    // The level of the long bracket opening at `at` ("[[" is 0, "[==[" is 2);
    // npos when none opens there.
    std::size_t LongBracketLevel(std::size_t at) const {
        if (at >= m_text.size() || m_text[at] != '[') return std::string_view::npos;
        const std::size_t open = m_text.find_first_not_of('=', at + 1);
        if (open == std::string_view::npos || m_text[open] != '[') return std::string_view::npos;
        return open - at - 1;
    }

    static std::string LongBracketCloser(std::size_t level) { return "]" + std::string(level, '=') + "]"; }

    bool SkipPast(std::size_t openerLength, std::string_view terminator) {
        const std::size_t end = m_text.find(terminator, m_position + openerLength);
        AdvanceTo(end == std::string_view::npos ? m_text.size() : end + terminator.size());
        return true;
    }

    bool SkipToNewline() {
        AdvanceTo(std::min(m_text.find('\n', m_position), m_text.size()));
        return true;
    }

    void AdvanceTo(std::size_t target) {
        target = std::min(target, m_text.size());
        if (target <= m_position) return;
        m_line += static_cast<int>(std::count(m_text.begin() + m_position, m_text.begin() + target, '\n'));
        m_position = target;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    int m_line = 0;
};

// What makes two include names the same file: the resolved path made
// absolute and free of "." and "..", or the resolved path when that fails.
std::string ScriptIdentity(const char* path) {
    const std::string resolved = platform::ResolvePath(path);
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(resolved, error);
    return error ? resolved : canonical.string();
}

// The source description Lua gives a chunk loaded from a string whose name is
// the chunk text itself: "[string "first line..."]", the first line cut to
// fit LUA_IDSIZE. Empty for chunks whose names Lua treats specially.
std::string ChunkIdOf(const char* chunk) {
    if (chunk[0] == '=' || chunk[0] == '@') return {};
    const std::size_t limit = LUA_IDSIZE - sizeof(" [string \"...\"] ");
    const std::size_t length = std::min(std::strcspn(chunk, "\n\r"), limit);
    std::string id = "[string \"";
    id.append(chunk, length);
    if (chunk[length] != '\0') id += "...";
    return id + "\"]";
}

// The digits right after `position` when there are any.
const char* DigitsAfter(const char* position) {
    return std::isdigit(static_cast<unsigned char>(*position)) ? position : nullptr;
}

// The comment ending a chunk line that names where the line came from.
std::string LineMarker(const char* path, int line) {
    return "    --" + std::string(path ? path : "") + "(" + std::to_string(line) + ")";
}

int ParseLineNumber(const char** text) {
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(**text)); ++*text) {
        value = std::min<long long>(value * 10 + (**text - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

}  // namespace

long GetFileLengthAndRewind(std::FILE* file) {
    const long length = platform::StreamLength(file);
    if (length >= 0) std::fseek(file, 0, SEEK_SET);
    return length;
}

int CLuaInclude::Load(lua_State* L, const char* path) {
    if (!path) path = "";
    if (L) {
        // A new chunk replaces the previous one.
        m_length = 0;
        if (m_buffer) m_buffer[0] = '\0';
        m_openScripts.clear();
        m_unmarked.clear();
        m_chunkLine = 1;
    }
    const int result = ReadScript(path);
    if (result != 0 || !L) return result;
    m_currentLine = 0;
    return lua_dostring(L, GetChunk());
}

int CLuaInclude::ReadScript(const char* path) {
    std::string identity = ScriptIdentity(path);
    if (IsOpen(identity)) return ReportCycle(path);
    // Text mode: CR LF arrives as LF. A folder or anything else that is not
    // a regular file is reported like a missing one.
    std::string text;
    if (!platform::ReadFileText(path, text)) return ReportMissing(path);

    m_openScripts.push_back({std::move(identity), path});
    const int result = Preprocess(text, path);
    m_openScripts.pop_back();
    return result;
}

int CLuaInclude::Preprocess(std::string_view text, const char* path) {
    ScriptCursor cursor(text);
    while (!cursor.AtEnd()) {
        if (cursor.SkipComment()) continue;
        if (cursor.LooksAt("#include")) {
            const std::string name = cursor.TakeIncludeName();
            if (Load(nullptr, name.c_str()) == -1) return -1;
            continue;
        }
        if (const std::size_t length = cursor.StringLength()) {
            for (std::size_t i = 0; i < length; ++i) {
                const char c = cursor.Take();
                AppendVerbatim(c, path, cursor.Line());
            }
            continue;
        }
        const char c = cursor.Take();
        AppendChar(c, path, cursor.Line());
    }
    // The script's own last line (not an include's, which its includer's
    // line goes on) may end without a newline.
    if (m_openScripts.size() == 1) KeepOriginOfOpenLine(path, cursor.Line() + 1);
    return 0;
}

int CLuaInclude::ReportMissing(const char* path) {
    const std::string text =
        "File " + std::string(path) + " not found (" + kSourceName + ": " + std::to_string(__LINE__) + ").\n";
    platform::ShowMessage("Error", text);
    return -1;
}

int CLuaInclude::ReportCycle(const char* path) {
    std::string text = "Include cycle: ";
    for (const OpenScript& script : m_openScripts)
        text += script.name + " -> ";
    text += std::string(path) + " (" + kSourceName + ": " + std::to_string(__LINE__) + ").\n";
    platform::ShowMessage("Error", text);
    return -1;
}

bool CLuaInclude::IsOpen(const std::string& identity) const {
    return std::any_of(m_openScripts.begin(), m_openScripts.end(),
                       [&](const OpenScript& script) { return script.identity == identity; });
}

void CLuaInclude::AppendChar(char c, const char* path, int line) {
    if (m_capacity - m_length <= 2) Grow(NextCapacity());
    if (c == '\n') AppendLineMarker(path, line);
    Store(c);
}

void CLuaInclude::AppendVerbatim(char c, const char* path, int line) {
    if (m_capacity - m_length <= 2) Grow(NextCapacity());
    if (c == '\n') m_unmarked.push_back({m_chunkLine, path ? path : "", line});
    Store(c);
}

void CLuaInclude::KeepOriginOfOpenLine(const char* path, int line) {
    if (m_length == 0 || m_buffer[m_length - 1] == '\n') return;
    m_unmarked.push_back({m_chunkLine, path ? path : "", line});
}

void CLuaInclude::Store(char c) {
    if (m_capacity - m_length < 2) return;  // the buffer cannot grow any further
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    if (c == '\n') ++m_chunkLine;
}

void CLuaInclude::AppendLineMarker(const char* path, int line) {
    const std::string marker = LineMarker(path, line);
    // Room for the marker, the newline that follows it and the terminator.
    const long long needed = static_cast<long long>(marker.size()) + 2;
    while (m_capacity - m_length < needed && m_capacity < INT_MAX)
        Grow(NextCapacity());
    if (m_capacity - m_length < needed) return;
    std::memcpy(m_buffer.get() + m_length, marker.data(), marker.size());
    m_length += static_cast<int>(marker.size());
    m_buffer[m_length] = '\0';
}

int CLuaInclude::NextCapacity() const {
    return static_cast<int>(std::min<long long>(std::max(1024LL, 2LL * m_capacity), INT_MAX));
}

void CLuaInclude::Grow(int capacity) {
    if (capacity <= m_length) return;
    std::unique_ptr<char[]> grown(new char[static_cast<std::size_t>(capacity)]);
    if (m_length > 0) std::memcpy(grown.get(), m_buffer.get(), static_cast<std::size_t>(m_length));
    grown[m_length] = '\0';
    m_buffer = std::move(grown);
    m_capacity = capacity;
}

void CLuaInclude::ReleaseBuffer() {
    m_buffer.reset();
    m_capacity = 0;
    m_length = 0;
    m_unmarked.clear();
    m_chunkLine = 1;
}

const char* CLuaInclude::GetChunkLine() {
    static char s_line[kChunkLineSize];
    s_line[0] = '\0';
    if (!m_buffer) return s_line;
    const std::string_view chunk(m_buffer.get(), static_cast<std::size_t>(m_length));
    std::size_t start = 0;
    for (int line = 1; line < m_currentLine; ++line) {
        const std::size_t newline = chunk.find('\n', start);
        if (newline == std::string_view::npos) return s_line;  // a line beyond this chunk
        start = newline + 1;
    }
    std::string_view text = chunk.substr(start, kChunkLineSize - 1);
    std::string line(text.substr(0, text.find('\n')));
    if (const UnmarkedLine* origin = FindUnmarked(std::max(m_currentLine, 1)))
        line += LineMarker(origin->path.c_str(), origin->line);
    const std::size_t count =
        platform::TrimPartialUtf8(line.data(), std::min(line.size(), kChunkLineSize - 1));
    std::memcpy(s_line, line.data(), count);
    s_line[count] = '\0';
    return s_line;
}

const CLuaInclude::UnmarkedLine* CLuaInclude::FindUnmarked(int chunkLine) const {
    const auto found =
        std::lower_bound(m_unmarked.begin(), m_unmarked.end(), chunkLine,
                         [](const UnmarkedLine& u, int number) { return u.chunkLine < number; });
    return found != m_unmarked.end() && found->chunkLine == chunkLine ? &*found : nullptr;
}

// The line number of an error located in the chunk: right after this chunk's
// own source description and its colon; failing that (the chunk was loaded
// under another name), after the first "]:" that closes a string chunk name
// and is followed by a number. Null when the message names no such line.
const char* CLuaInclude::FindErrorLine(const char* message) const {
    const std::string id = ChunkIdOf(GetChunk());
    if (!id.empty()) {
        const char* found = std::strstr(message, (id + ":").c_str());
        if (found && DigitsAfter(found + id.size() + 1)) return found + id.size() + 1;
    }
    for (const char* found = std::strstr(message, "\"]:"); found; found = std::strstr(found + 1, "\"]:")) {
        if (DigitsAfter(found + 3)) return found + 3;
    }
    return nullptr;
}

const char* CLuaInclude::MapErrorMessage(const char* message) {
    static char s_mapped[kMappedMessageSize];
    if (!message) return "";
    const char* position = FindErrorLine(message);
    if (!position) return message;
    m_currentLine = ParseLineNumber(&position);
    const char* colon = std::strchr(position, ':');
    const std::string words = colon ? colon + 1 : position;  // copied: the message may be s_mapped
    FormatString(s_mapped, sizeof(s_mapped), "%s:%s\n", GetChunkLine(), words.c_str());
    return s_mapped;
}
