#include "platform/framework/dialogscroll.h"

#include <algorithm>

namespace framework {

void ScrollBar::UpdateRects() {
    Control::UpdateRects();
    const int arrow = boundingBox_.Width();
    upButton_ = {boundingBox_.left, boundingBox_.top, boundingBox_.right, boundingBox_.top + arrow};
    downButton_ = {boundingBox_.left, boundingBox_.bottom - arrow, boundingBox_.right, boundingBox_.bottom};
    track_ = {boundingBox_.left, upButton_.bottom, boundingBox_.right,
              std::max(upButton_.bottom, downButton_.top)};
    UpdateThumbRect();
}

int ScrollBar::LastPosition() const {
    return std::max(start_, end_ - pageSize_);
}

void ScrollBar::UpdateThumbRect() {
    showThumb_ = end_ - start_ > pageSize_;
    if (!showThumb_) {
        thumb_ = track_;
        return;
    }
    const int trackHeight = track_.Height();
    const int thumbHeight =
        std::min(trackHeight, std::max(trackHeight * pageSize_ / (end_ - start_), kMinThumbSize));
    const int travel = trackHeight - thumbHeight;
    const int top = track_.top + (position_ - start_) * travel / (LastPosition() - start_);
    thumb_ = {track_.left, top, track_.right, top + thumbHeight};
}

void ScrollBar::Cap() {
    position_ = std::clamp(position_, start_, LastPosition());
}

void ScrollBar::SetTrackRange(int start, int end) {
    start_ = start;
    end_ = std::max(start, end);
    Cap();
    UpdateThumbRect();
}

void ScrollBar::SetTrackPos(int position) {
    position_ = position;
    Cap();
    UpdateThumbRect();
}

void ScrollBar::SetPageSize(int pageSize) {
    pageSize_ = std::max(pageSize, 1);
    Cap();
    UpdateThumbRect();
}

void ScrollBar::Scroll(int delta) {
    SetTrackPos(position_ + delta);
}

void ScrollBar::ShowItem(int index) {
    if (index < position_) {
        SetTrackPos(index);
    } else if (index >= position_ + pageSize_) {
        SetTrackPos(index - pageSize_ + 1);
    }
}

bool ScrollBar::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    switch (message.message) {
        case input::wm::kLButtonDown:
        case input::wm::kLButtonDblClk:
            if (Contains(upButton_, pt) || Contains(downButton_, pt)) {
                heldStep_ = Contains(upButton_, pt) ? -1 : 1;
                heldTime_ = 0.0f;
                Scroll(heldStep_);
                return true;
            }
            if (showThumb_ && Contains(thumb_, pt)) {
                dragging_ = true;
                dragOffset_ = pt.y - thumb_.top;
                return true;
            }
            if (showThumb_ && Contains(track_, pt)) {
                Scroll(pt.y < thumb_.top ? -pageSize_ : pageSize_);  // a page towards the click
                return true;
            }
            return false;
        case input::wm::kMouseMove: {
            if (!dragging_) return false;
            const int travel = track_.Height() - thumb_.Height();
            const int top = std::clamp(pt.y - dragOffset_, track_.top, track_.top + std::max(travel, 0));
            // The position whose thumb lies nearest to where it was dragged.
            if (travel > 0)
                SetTrackPos(start_ + ((top - track_.top) * (LastPosition() - start_) + travel / 2) / travel);
            return true;
        }
        case input::wm::kLButtonUp:
            if (!dragging_ && heldStep_ == 0) return false;
            dragging_ = false;
            heldStep_ = 0;
            return true;
        default:
            return false;
    }
}

void ScrollBar::Render(float elapsedTime) {
    if (heldStep_ != 0) {
        heldTime_ += elapsedTime;
        for (; heldTime_ >= kRepeatDelay; heldTime_ -= kRepeatInterval)
            Scroll(heldStep_);
    }
    // The arrows and track look disabled while there is nothing to scroll.
    int state = StateFor(false);
    if (state != kStateHidden && state != kStateDisabled) state = showThumb_ ? kStateNormal : kStateDisabled;
    const gfx::Rect* parts[] = {&track_, &upButton_, &downButton_};
    for (int i = 0; i < 3; ++i) {
        if (Element* element = GetElement(i)) {
            element->textureColor.Blend(state, elapsedTime);
            dialog_->DrawSprite(*element, *parts[i]);
        }
    }
    Element* thumb = GetElement(3);
    if (!thumb || !showThumb_) return;
    thumb->textureColor.Blend(state, elapsedTime);
    dialog_->DrawSprite(*thumb, thumb_);
}

}  // namespace framework
