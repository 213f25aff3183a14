// Counting and cutting UTF-8 texts by characters (code points), for the
// fixed character limits of names and overlay texts: a cut never splits a
// multi-byte sequence.
#pragma once

#include <cstddef>
#include <string_view>

inline bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `characters` characters of the text (all of it when shorter).
inline std::string_view FirstUtf8Characters(std::string_view text, std::size_t characters) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < characters && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && IsUtf8Continuation(text[end]))
            ++end;
    }
    return text.substr(0, end);
}

inline std::size_t Utf8CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        count += IsUtf8Continuation(c) ? 0 : 1;
    return count;
}
