#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A column of dots that shows the gate's gain reduction, 1 dB per dot, lit from the top.

    The editor hands it a new value on every tick; the meter smooths it on its
    own timer (fast rise, slower fall) and repaints only the dots whose look changes.
*/
class GRMeter final : public juce::Component, public juce::Timer
{
public:
    GRMeter();
    ~GRMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The gain reduction to show, in dB; a negative value is shown by its magnitude. */
    void setGainReduction (float dB);
    void setNumDots (int n);

    /** Moves the shown value one tick towards the target; true while it still
        differs from it by more than repaintThresholdDb (and so needs drawing). */
    bool stepDisplay();

    float getDisplayDb() const noexcept { return displayDb; }

    static constexpr int timerIntervalMs = 33;
    static constexpr float fullScaleDb = 20.0f;
    static constexpr float riseCoefficient = 0.8f;
    static constexpr float fallCoefficient = 0.5f;
    static constexpr float repaintThresholdDb = 0.01f;
    static constexpr juce::uint32 haloArgb = 0x4cffffff;

    const juce::Colour offColour { 0x146c4c28 };
    const juce::Colour onColour { 0xffe6d1b5 };
    const juce::Colour dimColour { 0x9ee6d1b5 };
    const juce::Colour hotColour { 0xffffffff };

    void timerCallback() override;

    /** A read-only value to assistive technology: the gain reduction shown, in dB. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** How a dot is drawn; the picture changes only when one of these does. */
    enum class DotLook
    {
        off,
        dim,
        on,
        hot
    };

    static DotLook lookOf (float fill);
    float fillOfDot (int index) const;
    std::vector<DotLook> dotLooks() const;
    juce::Rectangle<float> dotBounds (int index) const;

    float targetDb = 0.0f;
    float displayDb = 0.0f;
    int numDots = 20;
    float dotSpacing = 7.0f;
    float dotSize = 4.0f;
    static constexpr float haloWidth = 1.0f; // around a hot dot

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
