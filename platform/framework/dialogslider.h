// Sliders: a thumb on a track choosing an integer value in [minimum,
// maximum]. Element 0 is the track over the bounding box, element 1 the
// thumb, a square of the track's thickness centred on the value's place.
// The user drags the thumb, clicks the track (one step towards the click),
// turns the wheel or uses the keys; every change the user makes sends
// kSliderValueChanged, and releasing a dragged thumb sends it once more.
// Values set by the program send nothing.
#pragma once

#include "platform/framework/dialog.h"

namespace framework {

class Slider : public Control {
public:
    explicit Slider(Dialog* dialog) : Slider(dialog, ControlType::Slider) {}

    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    bool CanHaveFocus() const override { return Active(); }
    bool ContainsPoint(Point pt) const override { return Contains(boundingBox_, pt) || Contains(thumb_, pt); }
    void Render(float elapsedTime) override;
    void UpdateRects() override;

    int GetValue() const { return value_; }
    // Clamped to the range; no event.
    void SetValue(int value) { SetValueInternal(value, false); }
    // Keeps the value inside the new range; no event.
    void SetRange(int minimum, int maximum);
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }
    bool IsPressed() const { return pressed_; }
    const gfx::Rect& ThumbRect() const { return thumb_; }
    // The value at a position along the track (screen axis of the slider,
    // dialog coordinates).
    virtual int ValueFromPos(int pos) const;

protected:
    Slider(Dialog* dialog, ControlType type) : Control(dialog, type) {}

    // Clamps and stores the value; on a change updates the thumb and, when
    // `fromInput`, sends kSliderValueChanged.
    void SetValueInternal(int value, bool fromInput);
    // The thumb's distance from the track's start for the current value.
    int ThumbOffset(int length) const;
    // A press on the thumb starts a drag; the rest of the press handling,
    // the drag and the release are shared by both directions.
    bool StartDrag(int pos);
    // Presses, drags and releases along one axis: `pos` is the mouse
    // position on it, `origin` the control's position on it. A press on the
    // thumb starts a drag, a press elsewhere on the track moves one step
    // towards it (handled when the value changed).
    bool HandleMouseAlong(const input::WindowMessage& message, Point pt, int pos, int origin);
    void EndDrag();

    int value_ = 0;
    int min_ = 0;
    int max_ = 100;
    bool pressed_ = false;
    int dragOffset_ = 0;   // thumb offset minus the mouse position at the press
    int thumbOffset_ = 0;  // along the track, from its start
    gfx::Rect thumb_;
};

// A slider standing upright. The value is stored mirrored in its range
// (AddVertSlider stores maximum + minimum - value), so the stored minimum
// sits at the top; keys and clicks move the stored value: Home the stored
// maximum, End the stored minimum, Page Up, Left and Down one up, Page
// Down, Up and Right one down.
class VertSlider : public Slider {
public:
    explicit VertSlider(Dialog* dialog) : Slider(dialog, ControlType::VertSlider) {}

    bool HandleKeyboard(const input::WindowMessage& message) override;
    bool HandleMouse(const input::WindowMessage& message, Point pt) override;
    void UpdateRects() override;
    int ValueFromPos(int pos) const override;
};

}  // namespace framework
