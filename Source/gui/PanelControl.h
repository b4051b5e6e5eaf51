#pragma once

#include "plugin/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** One of the panel's three controls as the keyboard and assistive technology
    meet it: it takes the focus (Tab, Shift+Tab), shows a quiet mark while it has
    it, answers the arrow, page and Home / End keys, and is an accessible slider
    with its parameter's name, value text, range and step.

    The editor draws the control's picture and handles the mouse, so this
    component lets every click through and draws only the focus mark. Every change
    it makes reaches the parameter as one begin/end change gesture.
*/
class PanelControl final : public juce::Component
{
public:
    PanelControl (juce::RangedAudioParameter& parameter, const ParameterDefinition& definition);

    /** Sets the parameter to a real value (held in range, snapped to its step) as
        one whole change gesture. */
    void setValueAsGesture (float value);

    /** The value after a number of notches (1 % of the range each) or of fine steps. */
    float valueMovedBy (int notches, bool fine) const;

    float getValue() const;
    const ParameterDefinition& getDefinition() const noexcept { return definition; }
    juce::RangedAudioParameter& getParameter() noexcept { return parameter; }

    /** Called when the focus arrives or leaves, so the owner repaints the mark. */
    std::function<void()> onFocusChange;

    /** Called for Tab (true) and Shift+Tab (false): the owner moves the focus on. */
    std::function<void (bool forward)> onTab;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr float notchFraction = 0.01f; // of the range
    static constexpr int notchesPerPage = 10;
    static constexpr juce::uint32 focusMarkArgb = 0x8cd9b98c; // the brass of the panel's bevel, half seen
    static constexpr float focusMarkThickness = 1.5f;
    static constexpr float focusMarkCornerSize = 6.0f;

private:
    juce::RangedAudioParameter& parameter;
    const ParameterDefinition& definition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelControl)
};
