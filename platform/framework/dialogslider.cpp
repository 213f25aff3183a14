#include "platform/framework/dialogslider.h"

#include <algorithm>
#include <span>

#include "platform/input/keycodes.h"

namespace framework {

namespace {

namespace vk = input::vk;

// A key that moves the value by a step.
struct KeyStep {
    int key;
    int delta;
};

constexpr KeyStep kHorizontalSteps[] = {
    {vk::kLeft, -1},
    {vk::kDown, -1},
    {vk::kRight, 1},
    {vk::kUp, 1},
};
// The stored value grows downwards: Page Up, Left and Down add one.
constexpr KeyStep kVerticalSteps[] = {
    {vk::kPrior, 1}, {vk::kLeft, 1}, {vk::kDown, 1}, {vk::kNext, -1}, {vk::kUp, -1}, {vk::kRight, -1},
};

// Truncated minimum + 0.5 + distance x (range / length), the ratio a float;
// the minimum for a track of no length or an empty range.
int ValueAlong(int minimum, int maximum, int distance, int length) {
    if (length <= 0 || maximum <= minimum) return minimum;
    const float ratio = static_cast<float>(maximum - minimum) / static_cast<float>(length);
    return static_cast<int>(static_cast<float>(minimum) + 0.5f + static_cast<float>(distance) * ratio);
}

}  // namespace

// ---- Slider ---------------------------------------------------------------

int Slider::ThumbOffset(int length) const {
    if (max_ <= min_) return 0;
    return static_cast<int>(static_cast<long long>(value_ - min_) * length / (max_ - min_));
}

void Slider::UpdateRects() {
    Control::UpdateRects();
    const int size = boundingBox_.Height();
    thumbOffset_ = ThumbOffset(boundingBox_.Width());
    const int left = boundingBox_.left - size / 2 + thumbOffset_;
    thumb_ = {left, boundingBox_.top, left + size, boundingBox_.bottom};
}

int Slider::ValueFromPos(int pos) const {
    return ValueAlong(min_, max_, pos - boundingBox_.left, boundingBox_.Width());
}

void Slider::SetRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    SetValueInternal(value_, false);
    UpdateRects();
}

void Slider::SetValueInternal(int value, bool fromInput) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    UpdateRects();
    if (fromInput) dialog_->SendEvent(event::kSliderValueChanged, true, this);
}

bool Slider::StartDrag(int pos) {
    pressed_ = true;
    dragOffset_ = thumbOffset_ - pos;
    if (!hasFocus_) dialog_->RequestFocus(this);
    return true;
}

void Slider::EndDrag() {
    pressed_ = false;
    ReleaseFocusAfterClick();
    dialog_->SendEvent(event::kSliderValueChanged, true, this);  // last: the event may remove this control
}

namespace {

// Home and End jump to the given values, the step keys move by their step.
// True when the key is one of them.
template <class SetValue>
bool ApplyKey(int key, int home, int end, std::span<const KeyStep> steps, int value, SetValue set) {
    if (key == vk::kHome) return set(home), true;
    if (key == vk::kEnd) return set(end), true;
    for (const KeyStep& step : steps) {
        if (step.key == key) return set(value + step.delta), true;
    }
    return false;
}

}  // namespace

bool Slider::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown) return false;
    const int key = static_cast<int>(message.wParam);
    const int page = std::max((max_ - min_) / 10, 1);
    const auto set = [this](int value) { SetValueInternal(value, true); };
    if (key == vk::kPrior) return set(value_ + page), true;
    if (key == vk::kNext) return set(value_ - page), true;
    return ApplyKey(key, min_, max_, kHorizontalSteps, value_, set);
}

bool VertSlider::HandleKeyboard(const input::WindowMessage& message) {
    if (!Active() || message.message != input::wm::kKeyDown) return false;
    const int key = static_cast<int>(message.wParam);
    return ApplyKey(key, max_, min_, kVerticalSteps, value_,
                    [this](int value) { SetValueInternal(value, true); });
}

bool Slider::HandleMouse(const input::WindowMessage& message, Point pt) {
    if (!Active()) return false;
    if (message.message == input::wm::kMouseWheel) {
        SetValueInternal(value_ + input::WheelDelta(message.wParam) / input::kWheelDelta, true);
        return true;
    }
    return HandleMouseAlong(message, pt, pt.x, x_);
}

bool Slider::HandleMouseAlong(const input::WindowMessage& message, Point pt, int pos, int origin) {
    if (IsLeftPress(message.message) && Contains(thumb_, pt)) return StartDrag(pos);
    if (IsLeftPress(message.message) && Contains(boundingBox_, pt)) {
        const int thumbAt = thumbOffset_ + origin;
        if (pos == thumbAt) return false;
        const int before = value_;
        SetValueInternal(value_ + (pos > thumbAt ? 1 : -1), true);
        return value_ != before;
    }
    if (message.message == input::wm::kMouseMove && pressed_) {
        SetValueInternal(ValueFromPos(pos + origin + dragOffset_), true);
        return true;
    }
    if (message.message == input::wm::kLButtonUp && pressed_) {
        EndDrag();
        return true;
    }
    return false;
}

void Slider::Render(float elapsedTime) {
    const int state = StateFor(pressed_);
    const float rate = state == kStatePressed ? 0.0f : 0.8f;
    Element* track = GetElement(0);
    Element* thumb = GetElement(1);
    if (track) {
        track->textureColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*track, boundingBox_);
    }
    if (thumb) {
        thumb->textureColor.Blend(state, elapsedTime, rate);
        dialog_->DrawSprite(*thumb, thumb_);
    }
}

// ---- VertSlider -------------------------------------------------------------

void VertSlider::UpdateRects() {
    Control::UpdateRects();
    const int size = boundingBox_.Width();
    thumbOffset_ = ThumbOffset(boundingBox_.Height());
    const int top = boundingBox_.top - size / 2 + thumbOffset_;
    thumb_ = {boundingBox_.left, top, boundingBox_.right, top + size};
}

int VertSlider::ValueFromPos(int pos) const {
    return ValueAlong(min_, max_, pos - boundingBox_.top, boundingBox_.Height());
}

bool VertSlider::HandleMouse(const input::WindowMessage& message, Point pt) {
    // No wheel: the vertical slider answers buttons and moves only.
    if (!Active() || message.message == input::wm::kMouseWheel) return false;
    return HandleMouseAlong(message, pt, pt.y, y_);
}

}  // namespace framework
