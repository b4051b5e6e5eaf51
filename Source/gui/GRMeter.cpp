/*
 * Draws a column of dots for gain reduction and eases the shown value towards the last value
 * given. setGainReduction only stores a target. Each timer tick, stepDisplay moves displayDb
 * towards that target, and the meter compares every dot's look before and after the step. paint
 * and the tick judge a dot through the same fillOfDot and lookOf, so a dot is repainted exactly
 * when its drawn look changes. The accessibility value reads the same smoothed displayDb.
 */
#include "GRMeter.h"

GRMeter::GRMeter()
{
    setTitle ("Gain reduction");
    // Smoothing and repainting happen only on this timer, so setting a value never draws by
    // itself.
    startTimer (timerIntervalMs);
}

GRMeter::~GRMeter() { stopTimer(); }

void GRMeter::setGainReduction (float dB) { targetDb = dB; }

void GRMeter::setNumDots (int n)
{
    numDots = n;
    resized();
    repaint();
}

void GRMeter::resized() {}

bool GRMeter::stepDisplay()
{
    const float goal = std::abs (targetDb);
    const float k = goal > displayDb ? riseCoefficient : fallCoefficient;
    // Each tick covers a fraction k of the gap. Heading for -10 dB (goal 10) from 0, the rise
    // gives 8, then 9.6. Falling from 9.6 to 0 gives 4.8, then 2.4.
    displayDb = (goal - displayDb) * k + displayDb;

    // The step that settles the value is not drawn: the difference is invisible.
    return std::abs (displayDb - goal) > repaintThresholdDb;
}

void GRMeter::timerCallback()
{
    // Repaint when a dot changes its look, and only then: a still or barely moving
    // value costs nothing, and the settling step is drawn when it changes a dot.
    const auto before = dotLooks();
    stepDisplay();
    const auto after = dotLooks();

    for (int i = 0; i < numDots; ++i)
        if (after[(size_t) i] != before[(size_t) i])
            repaint (dotBounds (i).expanded (haloWidth + 1.0f).getSmallestIntegerContainer());
}

juce::Rectangle<float> GRMeter::dotBounds (int index) const
{
    const float centreX = static_cast<float> (getWidth()) * 0.5f;
    // Dot 0 sits at the top and each next dot lies dotSpacing lower, centred across the width.
    return { centreX - dotSize * 0.5f, dotSpacing * static_cast<float> (index), dotSize, dotSize };
}

GRMeter::DotLook GRMeter::lookOf (float fill)
{
    if (fill >= 0.7f)
        return DotLook::hot;
    if (fill >= 0.4f)
        return DotLook::on;
    if (fill >= 0.1f)
        return DotLook::dim;
    return DotLook::off;
}

float GRMeter::fillOfDot (int index) const
{
    const float level = juce::jlimit (0.0f, 1.0f, displayDb / fullScaleDb);
    // With 20 dots over 20 dB, each dot covers 1 dB. At 5.5 dB, level 0.275 gives 5.5, so dots 0
    // to 4 fill 1 (hot), dot 5 fills 0.5 (on) and the rest fill 0.
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (numDots) * level - static_cast<float> (index));
}

std::vector<GRMeter::DotLook> GRMeter::dotLooks() const
{
    std::vector<DotLook> looks;
    for (int i = 0; i < numDots; ++i)
        looks.push_back (lookOf (fillOfDot (i)));
    return looks;
}

void GRMeter::paint (juce::Graphics& g)
{
    if (numDots <= 0)
        return;

    for (int i = 0; i < numDots; ++i)
    {
        const auto dot = dotBounds (i);
        juce::Colour colour = offColour;

        switch (lookOf (fillOfDot (i)))
        {
        case DotLook::hot:
            colour = hotColour;
            // The halo is drawn before the dot, so the dot's colour stays on top.
            g.setColour (juce::Colour (haloArgb));
            g.fillEllipse (dot.expanded (haloWidth));
            break;
        case DotLook::on:
            colour = onColour;
            break;
        case DotLook::dim:
            colour = dimColour;
            break;
        case DotLook::off:
            break;
        }

        g.setColour (colour);
        g.fillEllipse (dot);
    }
}

std::unique_ptr<juce::AccessibilityHandler> GRMeter::createAccessibilityHandler()
{
    class ReadOnlyValue final : public juce::AccessibilityValueInterface
    {
    public:
        explicit ReadOnlyValue (const GRMeter& m)
            : meter (m)
        {}

        bool isReadOnly() const override { return true; }
        double getCurrentValue() const override { return meter.getDisplayDb(); }
        void setValue (double) override {}
        void setValueAsString (const juce::String&) override {}
        juce::String getCurrentValueAsString() const override
        {
            return juce::String (static_cast<double> (meter.getDisplayDb()), 1) + " dB";
        }
        // The range reported is a fixed 0 to 48 dB in 0.1 dB steps.
        AccessibleValueRange getRange() const override { return { { 0.0, 48.0 }, 0.1 }; }

    private:
        const GRMeter& meter;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<ReadOnlyValue> (*this) });
}
