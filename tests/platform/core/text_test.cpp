#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Each maximal ill-formed prefix becomes one U+FFFD; the conversion to
// UTF-16 must replace exactly where sanitising does.
TEST(Utf8Test, InvalidInputIsReplacedConsistently) {
    struct Case {
        const char* label;
        std::string input;
        std::string sanitized;
    };
    const Case cases[] = {
        {"ascii", "abc", "abc"},
        {"two-byte", "h\xC3\xA9", "h\xC3\xA9"},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"U+FFFD itself", kFffd, kFffd},
        {"embedded zero", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"overlong zero", "\xC0\x80", Repeat(kFffd, 2)},
        {"overlong slash", "\xE0\x80\xAF", Repeat(kFffd, 3)},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", Repeat(kFffd, 4)},
        {"encoded surrogate", "\xED\xA0\x80", Repeat(kFffd, 3)},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Repeat(kFffd, 4)},
        {"F5 lead", "\xF5\x80", Repeat(kFffd, 2)},
        {"FF byte",
         "a\xFF"
         "b",
         "a" + kFffd + "b"},
        {"lone continuation", "\x80", kFffd},
        {"truncated at end", "\xE2\x82", kFffd},
        {"truncated before ascii", "\xE2\x82x", kFffd + "x"},
        {"truncated four-byte", "a\xF0\x9F\x98", "a" + kFffd},
        {"lead then lead", "\xC3\xC3\xA9", kFffd + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SanitizeUtf8(c.input), c.sanitized);
        EXPECT_EQ(IsValidUtf8(c.input), c.input == c.sanitized);
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.input)), c.sanitized);
    }
}

TEST(Utf8Test, EncodingBoundariesConvertBothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {std::string("\0", 1), std::u16string(1, u'\0')},
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf16Test, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        std::u16string input;
        std::string utf8;
    };
    const Case cases[] = {
        {{0xD83D}, kFffd},
        {{0xD83D, u'a'}, kFffd + "a"},
        {{0xDE00}, kFffd},
        {{0xDE00, 0xD83D}, kFffd + kFffd},
        {{0xD83D, 0xD83D, 0xDE00}, kFffd + "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf16ToUtf8(c.input), c.utf8);
    }
}

TEST(Utf8Test, TrimDropsOnlyASequenceCutByTheEnd) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {"abc", 3},
        {"", 0},
        {"ab\xC3", 2},
        {"ab\xE2\x82", 2},
        {"\xF0\x9F\x98", 0},
        {"\xF0\x9F\x98\x80", 4},
        {"h\xC3\xA9", 3},
        // Invalid bytes are not a cut sequence; they stay for sanitising.
        {"a\xFF", 2},
        {"a\x80", 2},
        {"a\xC0", 2},
        {"a\xE0\x80", 3},
        {"\xE2\x82\xAC\x80", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TrimPartialUtf8(c.text.data(), c.text.size()), c.kept);
    }
    const char* text = "h\xC3\xA9llo";
    EXPECT_EQ(TrimPartialUtf8(text, 2), 1u);
    EXPECT_EQ(TrimPartialUtf8(nullptr, 0), 0u);
}

TEST(Utf16FieldTest, WritesLittleEndianCutAtCharacterBoundaries) {
    struct Case {
        const char* label;
        std::string text;
        std::size_t bytes;
        std::vector<unsigned char> field;
    };
    const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600, D83D DE00
    const Case cases[] = {
        {"fits, rest zeroed", "Hi", 8, {'H', 0, 'i', 0, 0, 0, 0, 0}},
        {"non-ASCII", "\xC3\xA9\xE2\x82\xAC", 6, {0xE9, 0x00, 0xAC, 0x20, 0, 0}},
        {"cut keeps the terminator", "abcd", 6, {'a', 0, 'b', 0, 0, 0}},
        {"pair would be split", "ab" + grin, 8, {'a', 0, 'b', 0, 0, 0, 0, 0}},
        {"pair fits", "ab" + grin, 10, {'a', 0, 'b', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {"odd size", "abcd", 7, {'a', 0, 'b', 0, 0, 0, 0}},
        {"one byte", "abcd", 1, {0}},
        {"two bytes", "abcd", 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<unsigned char> field(c.bytes + 1, 0xAA);  // one guard byte
        WriteUtf16LEField(c.text, field.data(), c.bytes);
        EXPECT_EQ(field.back(), 0xAA) << "wrote past the field";
        field.pop_back();
        EXPECT_EQ(field, c.field);
    }
}

TEST(Utf16FieldTest, ReadsUpToTheFirstZeroOrTheFieldEnd) {
    struct Case {
        const char* label;
        std::vector<unsigned char> field;
        std::string text;
    };
    const Case cases[] = {
        {"terminated", {'H', 0, 'i', 0, 0, 0, 'x', 0}, "Hi"},
        {"no terminator", {'a', 0, 'b', 0}, "ab"},
        {"odd size ignores the last byte", {'a', 0, 'b'}, "a"},
        {"pair", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", {0x3D, 0xD8, 0, 0}, kFffd},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadUtf16LEField(c.field.data(), c.field.size()), c.text);
    }

    unsigned char field[14];
    const std::string text = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80";
    WriteUtf16LEField(text, field, sizeof field);
    EXPECT_EQ(ReadUtf16LEField(field, sizeof field), text);
}

TEST(CaseTest, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ToLowerAscii("TRACKS\\Long.TRA"), "tracks\\long.tra");
    EXPECT_EQ(ToLowerAscii("\xC3\x89t\xC3\xA9[Z]@"), "\xC3\x89t\xC3\xA9[z]@");

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Tracks", "tRACKS", true}, {"", "", true},    {"a", "ab", false},
        {"[", "{", false},          {"@", "`", false}, {"\xC3\xA9", "\xC3\x89", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
    }
}

TEST(WildcardTest, MatchesStarsAndSingleCharacters) {
    struct Case {
        std::string pattern;
        std::string name;
        bool matches;
    };
    const std::string manyA(100, 'a');
    const Case cases[] = {
        {"*.tra", "long.TRA", true},
        {"*.tra", "x.tra.bak", false},
        {"*.tra", ".tra", true},
        {"*.release.so", "Bot.Release.SO", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?.tra", "\xC3\xA9.tra", true},
        {"??.tra", "\xC3\xA9.tra", false},
        {"*?", "\xF0\x9F\x98\x80", true},
        {"*??", "\xF0\x9F\x98\x80", false},
        // Backtracking resumes at character boundaries, never inside one.
        {"*???c*",
         "\xF0\x9F\x98\x80"
         "cXY",
         false},
        {"*b*", "abc", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"*", "", true},
        {"**", "x", true},
        {"", "", true},
        {"", "x", false},
        {"?", "", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        // Exponential in a recursive matcher; must finish at once.
        {"a*a*a*a*a*a*a*a*a*b", manyA, false},
        {"a*a*a*a*a*a*a*a*a*b", manyA + "b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " ~ " + c.name);
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.matches);
    }
}

}  // namespace
}  // namespace platform
