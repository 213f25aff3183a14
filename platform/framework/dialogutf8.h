// UTF-8 helpers for the dialog controls: text is kept as UTF-8 and is only
// ever cut, measured or edited at character (code point) boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace framework::utf8 {

inline bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The boundary after the character that starts at `pos` (text size at the
// end).
inline std::size_t Next(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    ++pos;
    while (pos < text.size() && IsContinuation(text[pos]))
        ++pos;
    return pos;
}

// The boundary before `pos` (0 at the start).
inline std::size_t Previous(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    pos = pos > text.size() ? text.size() : pos;
    --pos;
    while (pos > 0 && IsContinuation(text[pos]))
        --pos;
    return pos;
}

// Number of characters of the text.
std::size_t Length(std::string_view text);
// The bytes of the first `characters` characters.
std::string_view Prefix(std::string_view text, std::size_t characters);
// The UTF-8 bytes of a code point; empty for surrogates and values past
// U+10FFFF.
std::string Encode(std::uint32_t codePoint);
// The text with malformed sequences and control characters (line breaks,
// tabs, ...) dropped: what a single-line text field may hold.
std::string SingleLine(std::string_view text);

}  // namespace framework::utf8
