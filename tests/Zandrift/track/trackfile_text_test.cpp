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
        {"malformed line ends the list", "1,5000,0,2400,0\n1;5000;0;2400\n2,1,1,1,0\n", {{0, 5000, 0, 2400}}},
        {"too few numbers end the list", "1,5000,0,2400,0\n1,5000,0\n", {{0, 5000, 0, 2400}}},
        {"number beyond 32 bits ends the list",
         "1,5000,0,2400,0\n1,5000,0,99999999999\n",
         {{0, 5000, 0, 2400}}},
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

TEST(TrackFileText, FormattedGatesParseBackEqual) {
    const std::vector<GateRecord> gates = {{-1, 1500, 180, 2400}, {29, 1, -7, 1}, {0, 5000, 0, 2400}};
    const std::string text = FormatTextTrack(gates);
    EXPECT_EQ(text, "0,1500,180,2400,0\n30,1,-7,1,0\n1,5000,0,2400,0\n");
    EXPECT_EQ(ParseTextTrack(text, "t").gates, gates);
}

}  // namespace
