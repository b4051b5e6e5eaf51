/*
 * Gives each panel control its keyboard and accessibility behaviour. Arrow, page and Home/End keys
 * and assistive-software edits all go through setValueAsGesture, which clamps a real value to the
 * definition's range and sends it to the host inside one begin/end gesture. Reads go the other
 * way: getValue converts the parameter's normalised 0..1 value back to real units. The value
 * interface holds its control by reference. Tab moves and focus repaints are left to the owner's
 * callbacks.
 */
#include "PanelControl.h"

namespace
{
/** The control's value to assistive technology: a number in its parameter's
    range and step, with the parameter's own text. */
class ValueInterface final : public juce::AccessibilityValueInterface
{
public:
    explicit ValueInterface (PanelControl& c)
        : control (c)
    {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return control.getValue(); }
    // Assistive software sets a real value. It is narrowed to float and goes through the same
    // clamped gesture as the keys.
    void setValue (double newValue) override { control.setValueAsGesture (static_cast<float> (newValue)); }
    juce::String getCurrentValueAsString() const override
    {
        return params::valueText (control.getDefinition(), control.getValue());
    }
    void setValueAsString (const juce::String& text) override
    {
        // Only text that params::valueFromText can read changes the parameter; anything else is
        // ignored.
        if (const auto value = params::valueFromText (control.getDefinition(), text))
            control.setValueAsGesture (*value);
    }
    AccessibleValueRange getRange() const override
    {
        const auto& d = control.getDefinition();
        // Reports the definition's minimum and maximum with the shared fine step, the same step
        // that Shift+arrow moves by.
        return { { d.minimum, d.maximum }, params::step };
    }

private:
    PanelControl& control;
};
} // namespace

PanelControl::PanelControl (juce::RangedAudioParameter& p, const ParameterDefinition& d)
    : parameter (p)
    , definition (d)
{
    setTitle (definition.name);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (false, false);
}

float PanelControl::getValue() const { return parameter.convertFrom0to1 (parameter.getValue()); }

void PanelControl::setValueAsGesture (float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (
        parameter.convertTo0to1 (juce::jlimit (definition.minimum, definition.maximum, value)));
    parameter.endChangeGesture();
}

float PanelControl::valueMovedBy (int notches, bool fine) const
{
    // A coarse notch is 1 % of the range, so on a 0..100 range Page Up (10 notches) adds 10. Fine
    // moves use params::step whatever the range. The sum may leave the range; setValueAsGesture
    // clamps it.
    const float step = fine ? params::step : (definition.maximum - definition.minimum) * notchFraction;
    return getValue() + static_cast<float> (notches) * step;
}

bool PanelControl::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool fine = key.getModifiers().isShiftDown();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        setValueAsGesture (valueMovedBy (1, fine));
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        setValueAsGesture (valueMovedBy (-1, fine));
    else if (code == juce::KeyPress::pageUpKey)
        setValueAsGesture (valueMovedBy (notchesPerPage, false));
    else if (code == juce::KeyPress::pageDownKey)
        setValueAsGesture (valueMovedBy (-notchesPerPage, false));
    else if (code == juce::KeyPress::homeKey)
        setValueAsGesture (definition.minimum);
    else if (code == juce::KeyPress::endKey)
        setValueAsGesture (definition.maximum);
    else if (code == juce::KeyPress::tabKey && onTab != nullptr)
        onTab (! key.getModifiers().isShiftDown());
    else
        return false; // the host's shortcuts go on

    // Returning true keeps a handled key from reaching the parent.
    return true;
}

void PanelControl::paint (juce::Graphics& g)
{
    // Only the focused control draws, so without focus the component leaves the editor's picture
    // untouched.
    if (! hasKeyboardFocus (false))
        return;

    g.setColour (juce::Colour (focusMarkArgb));
    // The stroke is inset by its own thickness so the whole line stays inside the bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (focusMarkThickness), focusMarkCornerSize,
                            focusMarkThickness);
}

void PanelControl::focusGained (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange();
}

void PanelControl::focusLost (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange();
}

std::unique_ptr<juce::AccessibilityHandler> PanelControl::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}
