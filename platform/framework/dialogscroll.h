// A vertical scroll bar: an up arrow, a track with a thumb and a down
// arrow. Its position runs over a range of which a page is visible at a
// time; the thumb's length shows the page's share of the range and is
// hidden when everything fits. An arrow held down repeats its step after a
// moment, as long as it is held. List boxes and combo boxes carry one for
// their items; it sends no events of its own.
#pragma once

#include "platform/framework/dialog.h"

namespace framework {

class ScrollBar : public Control {
public:
    // Shortest thumb in pixels, so it stays easy to grab.
    static constexpr int kMinThumbSize = 8;
    // A held arrow first repeats after kRepeatDelay seconds, then every
    // kRepeatInterval.
    static constexpr float kRepeatDelay = 0.33f;
    static constexpr float kRepeatInterval = 0.05f;

    explicit ScrollBar(Dialog* dialog) : Control(dialog, ControlType::ScrollBar) {}

    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    // The range [start, end) of positions; the position stays inside it.
    void SetTrackRange(int start, int end);
    int GetTrackPos() const { return position_; }
    void SetTrackPos(int position);
    int GetPageSize() const { return pageSize_; }
    void SetPageSize(int pageSize);
    // Moves the position by `delta` (clamped).
    void Scroll(int delta);
    // Scrolls just enough for `index` to be on the page.
    void ShowItem(int index);
    bool IsDragging() const { return dragging_; }
    const gfx::Rect& ThumbRect() const { return thumb_; }
    bool ThumbShown() const { return showThumb_; }

private:
    void Cap();
    void UpdateThumbRect();
    int LastPosition() const;

    int start_ = 0, end_ = 1, position_ = 0, pageSize_ = 1;
    bool showThumb_ = false;
    bool dragging_ = false;
    int heldStep_ = 0;       // the held arrow's step: -1, 1 or 0 for none
    float heldTime_ = 0.0f;  // how long it has been held, less the repeats
    int dragOffset_ = 0;     // mouse y minus thumb top while dragging
    gfx::Rect upButton_, downButton_, track_, thumb_;
};

}  // namespace framework
