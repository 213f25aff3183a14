// Text helpers. Text is UTF-8 everywhere inside the program; file formats
// that store wide characters store UTF-16LE explicitly.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Conversions. Invalid input (bad UTF-8 bytes, unpaired surrogates) becomes
// U+FFFD; nothing is dropped silently and nothing throws.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

bool IsValidUtf8(std::string_view text);
std::string SanitizeUtf8(std::string_view text);

// Length of the text without a multi-byte sequence that was cut off at its
// end (used when a formatted text is cut to fit a buffer).
std::size_t TrimPartialUtf8(const char* text, std::size_t length);

// vsnprintf into the caller's buffer of the given size; a text that does not
// fit is cut at a character boundary, and the buffer is always terminated
// (unless its size is 0). Returns the bytes written, without the terminator.
int FormatTextV(char* destination, std::size_t size, const char* format, va_list arguments);

// Fixed-size UTF-16LE fields of binary files. Writing cuts at a character
// boundary, always leaves a terminating zero and zero-fills the rest;
// reading stops at the first zero or at the end of the field.
void WriteUtf16LEField(std::string_view text, void* field, std::size_t bytes);
std::string ReadUtf16LEField(const void* field, std::size_t bytes);

// ASCII case folding, as the program's file-name comparisons need.
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// '*' matches any run of characters, '?' any one character (one UTF-8
// sequence); case-insensitive for ASCII letters.
bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
