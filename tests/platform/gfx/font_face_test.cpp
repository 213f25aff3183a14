// Font files, face names, sizes and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"
#include "platform/gfx/font.h"

namespace {

using gfx::Font;
using gfx::FontDesc;

TEST(FontFile, FaceNamesAndStylesChooseLiberationFiles) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
        bool fellBack;
    };
    const Case cases[] = {
        {"Arial", 400, false, "LiberationSans-Regular.ttf", false},
        {"ARIAL", 700, false, "LiberationSans-Bold.ttf", false},
        {"Arial", 599, true, "LiberationSans-Italic.ttf", false},
        {"Arial", 600, true, "LiberationSans-BoldItalic.ttf", false},
        {" arial ", 0, false, "LiberationSans-Regular.ttf", false},
        {"Times New Roman", 400, true, "LiberationSerif-Italic.ttf", false},
        {"Courier New", 800, false, "LiberationMono-Bold.ttf", false},
        {"Comic Zans", 700, true, "LiberationSans-BoldItalic.ttf", true},
        {"", 400, false, "LiberationSans-Regular.ttf", true},
    };
    for (const Case& c : cases) {
        bool fellBack = !c.fellBack;
        EXPECT_EQ(gfx::FontFileName(c.face, c.weight, c.italic, &fellBack), c.file) << c.face;
        EXPECT_EQ(fellBack, c.fellBack) << c.face;
    }
}

TEST(FontFile, UnknownFaceFallsBackToSansWithATraceLine) {
    OpenLogFile("font.log");
    Font font;
    std::string error;
    ASSERT_TRUE(font.Create({"Wingdongs", 15, 700, false}, error)) << error;
    CloseLogFile();
    EXPECT_NE(font.FilePath().find("LiberationSans-Bold.ttf"), std::string::npos);
    std::ifstream log("font.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("\"Wingdongs\""), std::string::npos) << text.str();
}

TEST(FontFile, MissingFileIsAClearErrorAndKeepsThePreviousFace) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Create({"Arial", 15, 400, false}, error)) << error;
    const std::string path = font.FilePath();

    error.clear();
    EXPECT_FALSE(font.Create({"Arial", 20, 700, false}, error, {"no-such-folder", "neither"}));
    EXPECT_NE(error.find("LiberationSans-Bold.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
    EXPECT_NE(error.find("neither"), std::string::npos) << error;
    // The font still draws with what it had.
    EXPECT_TRUE(font.IsValid());
    EXPECT_EQ(font.FilePath(), path);
    EXPECT_EQ(font.LineHeight(), 15);

    Font fresh;
    EXPECT_FALSE(fresh.Create({"Arial", 15, 400, false}, error, {}));
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.Layout("text", {0, 0, 100, 100}, 0).quads.size(), 0u);
}

TEST(FontFile, FileThatIsNoFontIsAnError) {
    ASSERT_TRUE(platform::MakeDirectories("badfonts"));
    ASSERT_TRUE(platform::WriteFileAtomic("badfonts/LiberationSans-Regular.ttf", "not a font at all"));
    Font font;
    std::string error;
    EXPECT_FALSE(font.Create({"Arial", 15, 400, false}, error, {"badfonts"}));
    EXPECT_NE(error.find("badfonts/LiberationSans-Regular.ttf"), std::string::npos) << error;
    EXPECT_FALSE(font.IsValid());
}

TEST(FontFile, ImpossibleHeightIsAnError) {
    Font font;
    std::string error;
    EXPECT_FALSE(font.Create({"Arial", 100000, 400, false}, error));
    EXPECT_FALSE(error.empty());
}

// A positive height is the cell (line) height; a negative one the em size,
// whose cell is taller by the face's (win ascent + win descent) / em.
TEST(FontSize, PositiveHeightIsCellNegativeIsEm) {
    for (int h : {8, 15, 20, 22, 30, 40}) {
        Font cell, em;
        std::string error;
        ASSERT_TRUE(cell.Create({"Arial", h, 700, true}, error)) << error;
        ASSERT_TRUE(em.Create({"Arial", -h, 700, true}, error)) << error;
        EXPECT_EQ(cell.LineHeight(), h);
        EXPECT_EQ(cell.Ascent() + cell.Descent(), h);
        EXPECT_GT(cell.Ascent(), cell.Descent());
        EXPECT_EQ(em.LineHeight(), static_cast<int>(std::lround(h * 2288.0 / 2048.0))) << h;
        EXPECT_GE(em.Advance('M'), cell.Advance('M'));
    }
    Font zero;
    std::string error;
    ASSERT_TRUE(zero.Create({"Arial", 0, 400, false}, error));
    EXPECT_EQ(zero.LineHeight(), 16);
}

TEST(FontSize, BoldFileIsWider) {
    Font regular, bold;
    std::string error;
    ASSERT_TRUE(regular.Create({"Arial", 30, 400, false}, error));
    ASSERT_TRUE(bold.Create({"Arial", 30, 700, false}, error));
    int r = 0, b = 0;
    for (char c : std::string("Bold text")) {
        r += regular.Advance(c);
        b += bold.Advance(c);
    }
    EXPECT_GT(b, r);
}

}  // namespace
