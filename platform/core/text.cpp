#include "platform/core/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One step of UTF-8 decoding. An ill-formed sequence yields U+FFFD for its
// longest valid-looking prefix (at least one byte), so "\xE2\x82x" gives one
// U+FFFD followed by "x" and "\xC0\x80" gives two: the replacement count is
// the one web browsers use.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool valid;
    bool truncated;  // ill-formed only because the input ended too early
};

struct LeadInfo {
    std::size_t length;
    unsigned char secondMin;
    unsigned char secondMax;
};

// Sequence length and the allowed range of the second byte, which rules out
// overlong forms (E0, F0), UTF-16 surrogates (ED) and values past U+10FFFF (F4).
LeadInfo ClassifyLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

Decoded DecodeAt(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1, true, false};
    const LeadInfo info = ClassifyLead(lead);
    if (info.length == 0) return {kReplacement, 1, false, false};

    char32_t codePoint = lead & (0xFF >> (info.length + 1));
    for (std::size_t i = 1; i < info.length; ++i) {
        if (pos + i >= text.size()) return {kReplacement, i, false, true};
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        const unsigned char min = i == 1 ? info.secondMin : 0x80;
        const unsigned char max = i == 1 ? info.secondMax : 0xBF;
        if (byte < min || byte > max) return {kReplacement, i, false, false};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return {codePoint, info.length, true, false};
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes taken by the character at pos; an invalid byte counts as one character.
std::size_t CharLength(std::string_view text, std::size_t pos) {
    return DecodeAt(text, pos).length;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = DecodeAt(text, pos);
        AppendUtf16(out, decoded.codePoint);
        pos += decoded.length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800;
            const char32_t low = text[i + 1] - 0xDC00;
            AppendUtf8(out, 0x10000 + ((high << 10) | low));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = DecodeAt(text, pos);
        if (!decoded.valid) return false;
        pos += decoded.length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = DecodeAt(text, pos);
        if (decoded.valid) {
            out.append(text.substr(pos, decoded.length));
        } else {
            AppendUtf8(out, kReplacement);
        }
        pos += decoded.length;
    }
    return out;
}

std::size_t TrimPartialUtf8(const char* text, std::size_t length) {
    if (text == nullptr) return 0;
    const std::string_view view(text, length);
    // The last sequence starts at the last byte that is not a continuation
    // byte; only a sequence that is well-formed so far but cut by the end of
    // the text is dropped. Invalid bytes stay for SanitizeUtf8 to handle.
    for (std::size_t back = 1; back <= 4 && back <= length; ++back) {
        const std::size_t start = length - back;
        const auto byte = static_cast<unsigned char>(view[start]);
        if (byte >= 0x80 && byte <= 0xBF) continue;
        return DecodeAt(view, start).truncated ? start : length;
    }
    return length;
}

int FormatTextV(char* destination, std::size_t size, const char* format, va_list arguments) {
    if (size == 0) return 0;
    const int wanted = std::vsnprintf(destination, size, format, arguments);
    if (wanted < 0) {
        destination[0] = '\0';
        return 0;
    }
    if (static_cast<std::size_t>(wanted) < size) return wanted;
    const std::size_t kept = TrimPartialUtf8(destination, size - 1);
    destination[kept] = '\0';
    return static_cast<int>(kept);
}

void WriteUtf16LEField(std::string_view text, void* field, std::size_t bytes) {
    if (field == nullptr || bytes == 0) return;
    auto* out = static_cast<unsigned char*>(field);
    std::memset(out, 0, bytes);

    const std::u16string units = Utf8ToUtf16(text);
    const std::size_t capacity = bytes >= 2 ? bytes / 2 - 1 : 0;
    std::size_t count = units.size() < capacity ? units.size() : capacity;
    // Cutting between the halves of a surrogate pair would leave an unpaired
    // high surrogate; drop the whole pair instead.
    if (count > 0 && count < units.size() && IsHighSurrogate(units[count - 1])) --count;

    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
}

std::string ReadUtf16LEField(const void* field, std::size_t bytes) {
    if (field == nullptr) return {};
    const auto* in = static_cast<const unsigned char*>(field);
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const auto unit = static_cast<char16_t>(in[i] | (in[i + 1] << 8));
        if (unit == 0) break;
        units += unit;
    }
    return Utf16ToUtf8(units);
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Greedy matching that remembers only the most recent '*': on a mismatch the
// name position after that star advances by one character and matching
// resumes there. An earlier star never needs revisiting, because the later
// star can absorb anything the earlier one would, so the work is bounded by
// pattern length times name length.
bool MatchWildcard(std::string_view pattern, std::string_view name) {
    constexpr std::size_t kNoStar = std::string_view::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = kNoStar;
    std::size_t starName = 0;

    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = ++p;
            starName = n;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
            continue;
        }
        if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
            ++p;
            ++n;
            continue;
        }
        if (starPattern == kNoStar) return false;
        starName += CharLength(name, starName);
        n = starName;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace platform
