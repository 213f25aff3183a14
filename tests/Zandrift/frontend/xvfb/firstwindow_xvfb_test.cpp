// The game on a screen of 800 x 600, smaller than the 1024 x 768 of its
// first start and than a size saved on a larger screen: its window opens at
// the largest usual size that fits, and every control of the first page and
// of the options page is on the screen, where the player can reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "xvfbfixture.h"

namespace {

using namespace xvfbtest;

constexpr int kSmallWidth = 800, kSmallHeight = 600;
constexpr char kSettingsFile[] = "install/scripts/config.lua";

class SmallScreenXvfbTest : public FrontEndXvfbTest {
protected:
    SmallScreenXvfbTest() : FrontEndXvfbTest(kSmallWidth, kSmallHeight) {}

    // The page is laid out for a window of the screen's size, the window is
    // on the screen, and so is every control shown.
    void ExpectWhollyOnScreen(const PageLayout& page) {
        EXPECT_EQ(page.width, kSmallWidth) << "page " << page.kind;
        EXPECT_EQ(page.height, kSmallHeight) << "page " << page.kind;
        const WindowGeometry window = m_driver->Geometry();
        EXPECT_GE(window.x, 0);
        EXPECT_GE(window.y, 0);
        EXPECT_LE(window.x + window.width, kSmallWidth);
        EXPECT_LE(window.y + window.height, kSmallHeight);
        for (const auto& [id, control] : page.controls) {
            if (!control.visible) continue;
            const int left = window.x + control.x, top = window.y + control.y;
            EXPECT_TRUE(left >= 0 && top >= 0 && left + control.width <= kSmallWidth &&
                        top + control.height <= kSmallHeight)
                << "page " << page.kind << ": control " << id << " at (" << left << ", " << top << "), "
                << control.width << " x " << control.height << " on the screen";
        }
    }
};

// Sets the saved window size in the settings file the game wrote.
void SaveWindowSize(int width, int height) {
    std::string settings = ReadText(kSettingsFile);
    for (const auto& [name, value] :
         {std::pair{"g_nInitialScreenWidth = ", width}, std::pair{"g_nInitialScreenHeight = ", height}}) {
        const std::size_t at = settings.find(name);
        ASSERT_NE(at, std::string::npos) << name << "\n" << settings;
        const std::size_t start = at + std::string(name).size();
        settings.replace(start, settings.find(';', start) - start, std::to_string(value));
    }
    std::ofstream(kSettingsFile, std::ios::binary | std::ios::trunc) << settings;
}

TEST_F(SmallScreenXvfbTest, TheFirstWindowAndASavedLargerSizeFitTheScreen) {
    // The first start: no settings file yet.
    PageLayout page = Start();
    ExpectWhollyOnScreen(page);
    Shoot("first-page-800x600");
    page = Press(page, kOptionsButton, kOptions);
    ExpectWhollyOnScreen(page);
    Shoot("options-800x600");
    m_driver->RequestClose();
    ExpectCleanExit();
    ASSERT_TRUE(std::filesystem::exists(kSettingsFile));

    // A size saved on a larger screen.
    SaveWindowSize(1920, 1200);
    page = Start();
    ExpectWhollyOnScreen(page);
    m_driver->RequestClose();
    ExpectCleanExit();
}

}  // namespace
