#include "tools/controltexture/controltexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/framework/dialogtexture.h"
#include "platform/gfx/color.h"

namespace tools {

namespace {

namespace ct = framework::controltexture;
using Argb = std::uint32_t;

// A shape: negative inside, positive outside (only the sign is used).
using Shape = std::function<float(float x, float y)>;
// The colour of a shape at a point.
using Fill = std::function<Argb(float x, float y)>;

// An axis-aligned box in pixel coordinates (edges, not pixel centres).
struct Box {
    float left, top, right, bottom;

    Box Inset(float d) const { return {left + d, top + d, right - d, bottom - d}; }
};

Box BoxOf(const gfx::Rect& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}

// Signed distance to a box with rounded corners.
Shape RoundedBox(Box b, float radius) {
    return [b, radius](float x, float y) {
        const float cx = (b.left + b.right) * 0.5f, cy = (b.top + b.bottom) * 0.5f;
        const float hx = (b.right - b.left) * 0.5f - radius, hy = (b.bottom - b.top) * 0.5f - radius;
        const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape Disc(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

// A stroke of the given half width along the segment from a to b.
Shape Stroke(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
    };
}

// A triangle; inside is on the same side of all three edges.
Shape Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    return [=](float x, float y) {
        const auto edge = [x, y](float ax, float ay, float bx, float by) {
            return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        };
        const float e0 = edge(x0, y0, x1, y1), e1 = edge(x1, y1, x2, y2), e2 = edge(x2, y2, x0, y0);
        const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
        return inside ? -1.0f : 1.0f;
    };
}

Shape Union(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// What lies inside `outer` but not inside `inner` (a rim).
Shape Ring(Shape outer, Shape inner) {
    return [o = std::move(outer), i = std::move(inner)](float x, float y) {
        return std::max(o(x, y), -i(x, y));
    };
}

Argb Lerp(Argb a, Argb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const auto mix = [t](int shift, Argb p, Argb q) {
        const float u = static_cast<float>((p >> shift) & 255), v = static_cast<float>((q >> shift) & 255);
        return static_cast<Argb>(std::lround(u + (v - u) * t)) << shift;
    };
    return mix(24, a, b) | mix(16, a, b) | mix(8, a, b) | mix(0, a, b);
}

Fill Solid(Argb colour) {
    return [colour](float, float) { return colour; };
}

// From `first` at one edge of the box to `second` at the other.
Fill VerticalGradient(Box b, Argb top, Argb bottom) {
    return [=](float, float y) { return Lerp(top, bottom, (y - b.top) / (b.bottom - b.top)); };
}
Fill HorizontalGradient(Box b, Argb left, Argb right) {
    return [=](float x, float) { return Lerp(left, right, (x - b.left) / (b.right - b.left)); };
}

class Painter {
public:
    explicit Painter(gfx::Image& image) : image_(image) {}

    // Paints the shape over what is there ("over" blending with straight
    // alpha), anti-aliased by 4 x 4 samples per pixel, never outside `clip`:
    // elements that share pixels keep their neighbours intact.
    void Paint(const gfx::Rect& clip, const Shape& shape, const Fill& fill) {
        constexpr int kGrid = 4;
        for (int py = std::max(clip.top, 0); py < std::min(clip.bottom, image_.height); ++py) {
            for (int px = std::max(clip.left, 0); px < std::min(clip.right, image_.width); ++px) {
                int inside = 0;
                for (int sy = 0; sy < kGrid; ++sy) {
                    for (int sx = 0; sx < kGrid; ++sx) {
                        const float x = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kGrid;
                        const float y = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kGrid;
                        if (shape(x, y) < 0.0f) ++inside;
                    }
                }
                if (inside == 0) continue;
                const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
                Blend(px, py, fill(cx, cy), static_cast<float>(inside) / (kGrid * kGrid));
            }
        }
    }

private:
    void Blend(int x, int y, Argb source, float coverage) {
        std::uint8_t* p = image_.Row(y) + x * 4;  // B, G, R, A
        const float sa = static_cast<float>(gfx::AlphaOf(source)) / 255.0f * coverage;
        const float da = static_cast<float>(p[3]) / 255.0f;
        const float oa = sa + da * (1.0f - sa);
        if (oa <= 0.0f) return;
        const std::uint8_t src[3] = {gfx::BlueOf(source), gfx::GreenOf(source), gfx::RedOf(source)};
        for (int c = 0; c < 3; ++c) {
            const float v =
                (static_cast<float>(src[c]) * sa + static_cast<float>(p[c]) * da * (1.0f - sa)) / oa;
            p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        }
        p[3] = gfx::ByteFromFloat(oa);
    }

    gfx::Image& image_;
};

// The palette: dark slate faces with light rims, near-white highlights and
// fields, orange marks and selections.
constexpr Argb kFaceTop = 0xFF6A7C8E, kFaceBottom = 0xFF29323C;
constexpr Argb kRim = 0xFFC4CED8;
constexpr Argb kGloss = 0x38FFFFFF;
constexpr Argb kHighlightTop = 0xFFFFFFFF, kHighlightBottom = 0xFFD8DCE0;
constexpr Argb kWell = 0xC0182028;
constexpr Argb kMark = 0xFFFF9A2E;
constexpr Argb kField = 0xFFF4F6F8;
constexpr Argb kFrameTop = 0xFFA8B4C0, kFrameBottom = 0xFF6A7682;
constexpr Argb kLine = 0xFF3A4450;
constexpr Argb kPanel = 0xF2EEF1F4;
constexpr Argb kSelectTop = 0xFFF09030, kSelectBottom = 0xFFC0600C;
constexpr Argb kThumbTop = 0xFFFFB050, kThumbBottom = 0xFFD06810;
constexpr Argb kArrow = 0xFFFFFFFF;
constexpr Argb kTrack = 0x90303A44;

// A raised face: shaded body with a light rim.
void PaintFace(Painter& p, const gfx::Rect& element, float radius) {
    const Box body = BoxOf(element).Inset(1);
    p.Paint(element, RoundedBox(body, radius), VerticalGradient(body, kFaceTop, kFaceBottom));
    p.Paint(element, Ring(RoundedBox(body, radius), RoundedBox(body.Inset(2), radius - 2)), Solid(kRim));
}

// A box (check box, radio button): light rim around a dark well.
void PaintWell(Painter& p, const gfx::Rect& element, const Shape& outer, const Shape& inner) {
    p.Paint(element, inner, Solid(kWell));
    p.Paint(element, Ring(outer, inner), Solid(kRim));
}

// A groove along the middle of a slider track.
void PaintGroove(Painter& p, const gfx::Rect& element, Box groove) {
    const float radius = std::min(groove.right - groove.left, groove.bottom - groove.top) * 0.5f;
    p.Paint(element, RoundedBox(groove, radius), Solid(kWell));
    p.Paint(element, Ring(RoundedBox(groove, radius), RoundedBox(groove.Inset(1), radius - 1)), Solid(kRim));
}

// A round slider thumb: orange body with a white rim.
void PaintKnob(Painter& p, const gfx::Rect& element) {
    const Box b = BoxOf(element);
    const float cx = (b.left + b.right) * 0.5f, cy = (b.top + b.bottom) * 0.5f;
    const float r = std::min(b.right - b.left, b.bottom - b.top) * 0.5f - 1.5f;
    p.Paint(element, Disc(cx, cy, r), VerticalGradient(b, kThumbTop, kThumbBottom));
    p.Paint(element, Ring(Disc(cx, cy, r), Disc(cx, cy, r - 2)), Solid(0xFFFFFFFF));
}

void PaintButton(Painter& p) {
    PaintFace(p, ct::kButtonFace, 12);
    const Box gloss = BoxOf(ct::kButtonFace).Inset(4);
    p.Paint(ct::kButtonFace, RoundedBox({gloss.left, gloss.top, gloss.right, 27}, 9), Solid(kGloss));
    const Box fill = BoxOf(ct::kButtonFill).Inset(1);
    p.Paint(ct::kButtonFill, RoundedBox(fill, 12), VerticalGradient(fill, kHighlightTop, kHighlightBottom));
}

void PaintChecks(Painter& p) {
    const Box box = BoxOf(ct::kCheckBox).Inset(2);
    PaintWell(p, ct::kCheckBox, RoundedBox(box, 4), RoundedBox(box.Inset(2), 2));
    const float x = static_cast<float>(ct::kCheckMark.left), y = static_cast<float>(ct::kCheckMark.top);
    p.Paint(ct::kCheckMark,
            Union(Stroke(x + 6, y + 14, x + 11, y + 20, 2.2f), Stroke(x + 11, y + 20, x + 21, y + 7, 2.2f)),
            Solid(kMark));

    const Box radio = BoxOf(ct::kRadioButton);
    const float rx = (radio.left + radio.right) * 0.5f, ry = (radio.top + radio.bottom) * 0.5f;
    PaintWell(p, ct::kRadioButton, Disc(rx, ry, 11.5f), Disc(rx, ry, 9.5f));
    const Box dot = BoxOf(ct::kRadioDot);
    p.Paint(ct::kRadioDot, Disc((dot.left + dot.right) * 0.5f, (dot.top + dot.bottom) * 0.5f, 5.5f),
            Solid(kMark));
}

// The edit box frame, its text field and (around them) the combo box face.
void PaintFieldAndCombo(Painter& p) {
    const Box frame = BoxOf(ct::kEditFrame[0]);  // top-left corner piece
    const Box outer{frame.left, frame.top, static_cast<float>(ct::kEditFrame[7].right),
                    static_cast<float>(ct::kEditFrame[7].bottom)};
    p.Paint(ct::kComboBox, RoundedBox(outer, 4), VerticalGradient(outer, kFrameTop, kFrameBottom));
    const Box text = BoxOf(ct::kEditText);
    p.Paint(ct::kComboBox, RoundedBox(text.Inset(-1), 0), Solid(kLine));
    p.Paint(ct::kComboBox, RoundedBox(text, 0), Solid(kField));

    PaintFace(p, ct::kComboButton, 8);
    const Box b = BoxOf(ct::kComboButton);
    const float cx = (b.left + b.right) * 0.5f, cy = (b.top + b.bottom) * 0.5f;
    p.Paint(ct::kComboButton, Triangle(cx - 11, cy - 6, cx + 11, cy - 6, cx, cy + 7), Solid(kArrow));
}

void PaintLists(Painter& p) {
    const Box drop = BoxOf(ct::kComboDropDown);
    p.Paint(ct::kComboDropDown, RoundedBox(drop, 0), Solid(kLine));
    p.Paint(ct::kComboDropDown, RoundedBox(drop.Inset(1), 0), Solid(kPanel));
    const Box bar = BoxOf(ct::kComboSelection);
    p.Paint(ct::kComboSelection, RoundedBox(bar, 4), VerticalGradient(bar, kSelectTop, kSelectBottom));
}

void PaintScrollBar(Painter& p) {
    const auto arrowButton = [&p](const gfx::Rect& element, bool up) {
        PaintFace(p, element, 4);
        const Box b = BoxOf(element);
        const float cx = (b.left + b.right) * 0.5f, cy = (b.top + b.bottom) * 0.5f;
        const float tip = up ? cy - 5 : cy + 5, base = up ? cy + 4 : cy - 4;
        p.Paint(element, Triangle(cx - 6, base, cx + 6, base, cx, tip), Solid(kArrow));
    };
    arrowButton(ct::kScrollUp, true);
    arrowButton(ct::kScrollDown, false);
    // The track is stretched along the bar: the same in every row.
    const Box track = BoxOf(ct::kScrollTrack);
    p.Paint(ct::kScrollTrack,
            RoundedBox({track.left + 2, track.top - 1, track.right - 2, track.bottom + 1}, 0), Solid(kTrack));
    const Box thumb = BoxOf(ct::kScrollThumb);
    const Box body{thumb.left + 2, thumb.top + 1, thumb.right - 2, thumb.bottom - 1};
    p.Paint(ct::kScrollThumb, RoundedBox(body, 6), HorizontalGradient(body, kHighlightTop, 0xFFA0AAB4));
}

void PaintSliders(Painter& p) {
    const Box h = BoxOf(ct::kSliderTrack);
    const float midY = (h.top + h.bottom) * 0.5f;
    PaintGroove(p, ct::kSliderTrack, {h.left + 3, midY - 4.5f, h.right - 3, midY + 4.5f});
    const Box v = BoxOf(ct::kVertSliderTrack);
    const float midX = (v.left + v.right) * 0.5f;
    PaintGroove(p, ct::kVertSliderTrack, {midX - 4.5f, v.top + 3, midX + 4.5f, v.bottom - 3});
    PaintKnob(p, ct::kSliderThumb);
    PaintKnob(p, ct::kVertSliderThumb);
}

}  // namespace

gfx::Image PaintControlTexture() {
    static_assert(kControlTextureSize >= ct::kMinWidth && kControlTextureSize >= ct::kMinHeight);
    gfx::Image image(kControlTextureSize, kControlTextureSize, gfx::Format::A8R8G8B8);
    Painter painter(image);
    PaintButton(painter);
    PaintChecks(painter);
    PaintFieldAndCombo(painter);
    PaintLists(painter);
    PaintScrollBar(painter);
    PaintSliders(painter);
    return image;
}

}  // namespace tools
