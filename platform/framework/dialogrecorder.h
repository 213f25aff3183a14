// A dialog renderer that draws nothing and records every call, for tests of
// dialogs and of the code that builds them. Text is measured with the
// manager's font when it has been created, otherwise as a fixed grid of
// kCharWidth x kLineHeight pixels per character.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/dialogrenderer.h"

namespace framework {

struct DialogDrawCall {
    enum class Kind { Sprite, Rect, Text };

    Kind kind = Kind::Sprite;
    int index = -1;            // texture node (sprites) or font node (texts)
    gfx::Rect source;          // sprites: texture pixels
    gfx::Rect destination;     // screen pixels
    CornerColours colours{};   // sprites and texts: all four the colour
    std::string text;          // texts
    std::uint32_t format = 0;  // texts

    std::uint32_t Colour() const { return colours[0]; }
};

class RecordingDialogRenderer : public DialogRenderer {
public:
    static constexpr int kCharWidth = 8;
    static constexpr int kLineHeight = 16;

    // The manager whose fonts measure text; may be null.
    explicit RecordingDialogRenderer(const DialogResourceManager* manager = nullptr) : manager_(manager) {}

    void Begin() override { ++begins_; }
    void End() override { ++ends_; }
    void DrawSprite(int texture, const gfx::Rect& source, const gfx::Rect& destination,
                    std::uint32_t colour) override;
    void DrawRect(const gfx::Rect& rect, const CornerColours& colours) override;
    void DrawText(int font, std::string_view text, const gfx::Rect& rect, std::uint32_t format,
                  std::uint32_t colour) override;
    int CalcTextRect(int font, std::string_view text, gfx::Rect& rect, std::uint32_t format) override;

    const std::vector<DialogDrawCall>& Calls() const { return calls_; }
    std::vector<DialogDrawCall> CallsOf(DialogDrawCall::Kind kind) const;
    void Clear() { calls_.clear(); }
    int Begins() const { return begins_; }
    int Ends() const { return ends_; }

private:
    const DialogResourceManager* manager_;
    std::vector<DialogDrawCall> calls_;
    int begins_ = 0;
    int ends_ = 0;
};

}  // namespace framework
