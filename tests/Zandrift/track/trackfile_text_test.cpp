// The text form of a track: both line forms, where the gate list ends, and
// what is refused.
#include <gtest/gtest.h>

#include "Zandrift/track/trackfile.h"

using namespace trackfile;

namespace {

struct TextCase {
    const char* what;
    std::string text;
    std::vector<GateRecord> gates;  // rise and shoulder stay 0
};

TEST(TrackFileText, ParsesGatesUntilTheListEnds) {
    const std::vector<TextCase> cases = {
        {"header form scales by 10", "*****\n1,5000,400,30000\n", {{0, 500, 40, 3000}}},
        {"header turn gate keeps its angle", "*****\n0,5000,90,30000\n", {{-1, 500, 90, 3000}}},
        {"header spread over lines, rest of line skipped",
         "*a*b\n**c*rest\r\n\r\n2,100,200,300\n",
         {{1, 10, 20, 30}}},
        {"plain form", "3,1000,100,2400,0\n", {{2, 1000, 100, 2400}}},
        {"plain form, fifth number optional", "3,1000,100,2400\n", {{2, 1000, 100, 2400}}},
        {"last line without line break",
         "1,5000,0,2400,0\n0,1500,180,2400,0",
         {{0, 5000, 0, 2400}, {-1, 1500, 180, 2400}}},
        {"CR LF and blank lines",
         "1,5000,0,2400,0\r\n\r\n0,1500,-180,2400,0\r\n",
         {{0, 5000, 0, 2400}, {-1, 1500, -180, 2400}}},
        {"blanks and signs", " 1, -5,+7,\t9,0\n", {{0, -5, 7, 9}}},
        {"star line ends the list", "1,5000,0,2400,0\n*\n2,1,1,1,0\n", {{0, 5000, 0, 2400}}},
        {"lines of blanks are skipped",
         "1,5000,0,2400,0\n \t \n2,10,1,1,0\n",
         {{0, 5000, 0, 2400}, {1, 10, 1, 1}}},
    };
    for (const TextCase& c : cases) {
        const TextTrackResult result = ParseTextTrack(c.text, "tracks/t.tra");
        ASSERT_TRUE(result.ok) << c.what << ": " << result.error;
        EXPECT_EQ(result.gates, c.gates) << c.what;
    }
}

TEST(TrackFileText, StopsAtTheEndOfABufferWithoutTerminator) {
    // The view ends in the middle of a longer buffer: the digits after it
    // must not be read.
    const std::string buffer = "1,5000,0,2400,0\n2,1,1,24999";
    const TextTrackResult result =
        ParseTextTrack(std::string_view(buffer).substr(0, buffer.size() - 3), "t.tra");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.gates.size(), 2u);
    EXPECT_EQ(result.gates[1].width, 24);
}

TEST(TrackFileText, RefusesTextsWithoutUsableGates) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"header only", "*****\n"},
        {"short header", "****\n1,5000,0,2400,0\n"},
        {"foreign bytes", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
        {"first line malformed", "gate 1\n1,5000,0,2400,0\n"},
        {"profile kind 30", "1,5000,0,2400,0\n31,5000,0,2400,0\n"},
        {"zero width", "1,5000,0,0,0\n"},
        {"header width below 10", "*****\n1,5000,0,9\n"},
        {"turn of 2^29 degrees", "1,5000,0,2400,0\n0,1000,536870912,2400,0\n"},
        {"road 100000 wide", "1,5000,0,100000,0\n"},
        {"header road 100000 wide", "*****\n1,50000,0,1000000\n"},
        {"turn as wide as the terrain, four times round", "0,51200,1440,51200,0\n"},
    };
    for (const auto& [what, text] : cases) {
        const TextTrackResult result = ParseTextTrack(text, "tracks/t.tra");
        EXPECT_FALSE(result.ok) << what;
        EXPECT_EQ(result.error.rfind("File tracks/t.tra is not a valid track: ", 0), 0u)
            << what << ": " << result.error;
    }
    EXPECT_NE(
        ParseTextTrack("1,5000,0,2400,0\n31,5000,0,2400,0\n", "t").error.find("profile kind 30 of gate 2"),
        std::string::npos);
}

// A line that holds no gate would leave a shorter course: the file is
// refused, and the message gives the line's number and its start.
TEST(TrackFileText, ALineThatHoldsNoGateIsRefusedWithItsNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1,5000,0,2400,0\n1,12000,zz,22000\n0,1500,180,2400,0\n",
         "line 2 \"1,12000,zz,22000\" is not a gate"},
        {"1,5000,0,2400,0\n1;5000;0;2400\n", "line 2 \"1;5000;0;2400\" is not a gate"},
        {"1,5000,0,2400,0\n1,5000,0\n", "line 2 \"1,5000,0\" is not a gate"},
        {"1,5000,0,2400,0\n1,5000,0,99999999999\n", "line 2 \"1,5000,0,99999999999\" is not a gate"},
        {"gate 1\n1,5000,0,2400,0\n", "line 1 \"gate 1\" is not a gate"},
        // Blank lines count, CR LF is one break, a lone CR is one too.
        {"1,5000,0,2400,0\r\n\r\n\n1,5000,0,2400,0\rx\n", "line 5 \"x\" is not a gate"},
        {"*a*b\n**c*\n1,5000,0,24000\n1,12000,zz,22000", "line 4 \"1,12000,zz,22000\" is not a gate"},
        // Bytes that are not text show as '?', a long line is cut.
        {"1,5000,0,2400,0\n\x01\xFFzz\n", "line 2 \"??zz\" is not a gate"},
        {"1,5000,0,2400,0\n" + std::string(100, 'a') + "\n",
         "line 2 \"" + std::string(40, 'a') + "...\" is not a gate"},
    };
    for (const auto& [text, message] : cases) {
        const TextTrackResult result = ParseTextTrack(text, "tracks/t.tra");
        EXPECT_FALSE(result.ok) << message;
        EXPECT_EQ(result.error, "File tracks/t.tra is not a valid track: " + message + ".\n");
    }
}

TEST(TrackFileText, FormattedGatesParseBackEqual) {
    const std::vector<GateRecord> gates = {{-1, 1500, 180, 2400}, {29, 1, -7, 1}, {0, 5000, 0, 2400}};
    const std::string text = FormatTextTrack(gates);
    EXPECT_EQ(text, "0,1500,180,2400,0\n30,1,-7,1,0\n1,5000,0,2400,0\n");
    EXPECT_EQ(ParseTextTrack(text, "t").gates, gates);
}

}  // namespace
