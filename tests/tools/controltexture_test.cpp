// The painted control texture: every element rectangle the dialogs draw holds
// something visible, the dialogs' defaults use exactly the painted
// rectangles, and the build stages the same picture.
#include "tools/controltexture/controltexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/dialogtexture.h"
#include "platform/gfx/imagefile.h"

namespace {

namespace ct = framework::controltexture;
using framework::ControlType;

bool SameRect(const gfx::Rect& a, const gfx::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const gfx::Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// Pixels of the rectangle with at least half alpha.
int SolidPixels(const gfx::Image& image, const gfx::Rect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x)
            count += image.Row(y)[x * 4 + 3] >= 128;
    }
    return count;
}

// Every texture rectangle a dialog's default elements (and its caption) draw.
std::vector<gfx::Rect> DefaultRectangles() {
    framework::DialogResourceManager manager;
    framework::Dialog dialog;
    dialog.Init(&manager);
    std::vector<gfx::Rect> rects{dialog.CaptionElement().textureRect};
    for (int type = 0; type <= static_cast<int>(ControlType::ScrollBar); ++type) {
        for (int index = 0; index < 16; ++index) {
            const framework::Element* e = dialog.GetDefaultElement(static_cast<ControlType>(type), index);
            if (e && e->textureRect.Width() > 0 && e->textureRect.Height() > 0)
                rects.push_back(e->textureRect);
        }
    }
    return rects;
}

TEST(ControlTexture, EveryElementRectangleHoldsSomethingVisible) {
    const gfx::Image image = tools::PaintControlTexture();
    ASSERT_EQ(image.format, gfx::Format::A8R8G8B8);
    ASSERT_GE(image.width, ct::kMinWidth);
    ASSERT_GE(image.height, ct::kMinHeight);
    for (const ct::NamedRect& element : ct::kElements) {
        const gfx::Rect& r = element.rect;
        ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= image.width && r.bottom <= image.height)
            << element.name;
        // A tenth at least: the thinnest parts (check mark, slider grooves)
        // still cover more than that.
        EXPECT_GE(SolidPixels(image, r), r.Width() * r.Height() / 10) << element.name << " " << Describe(r);
    }
}

// The picture and the dialogs read one table: a rectangle changed on one
// side only shows up here.
TEST(ControlTexture, DefaultsDrawExactlyThePaintedRectangles) {
    const std::vector<gfx::Rect> used = DefaultRectangles();
    for (const gfx::Rect& r : used) {
        const bool painted = std::any_of(std::begin(ct::kElements), std::end(ct::kElements),
                                         [&r](const ct::NamedRect& e) { return SameRect(e.rect, r); });
        EXPECT_TRUE(painted) << "default element draws the unpainted rectangle " << Describe(r);
    }
    for (const ct::NamedRect& e : ct::kElements) {
        const bool drawn =
            std::any_of(used.begin(), used.end(), [&e](const gfx::Rect& r) { return SameRect(e.rect, r); });
        EXPECT_TRUE(drawn) << e.name << " is painted but no default element draws it";
    }
}

// The build stages the texture where the dialogs load it from, and the PNG
// holds the painting byte for byte (painted the same way every run).
TEST(ControlTexture, StagedFileHoldsThePainting) {
    gfx::Image staged;
    std::string error;
    ASSERT_TRUE(gfx::LoadImageFromFile(std::string(ZD_STAGE_DIR) + "/UI/DXUTControls7.png", staged, &error))
        << error;
    const gfx::Image painted = tools::PaintControlTexture();
    ASSERT_EQ(staged.width, painted.width);
    ASSERT_EQ(staged.height, painted.height);
    EXPECT_TRUE(staged.pixels == painted.pixels);
}

}  // namespace
