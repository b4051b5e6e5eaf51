/*
 * Shows gain reduction as a column of dots. setGainReduction only stores a target. On each timer
 * tick, stepDisplay eases the shown value toward that target's magnitude, and the meter repaints
 * only while the remaining gap is above repaintThresholdDb. paint fills dots from the top in
 * proportion to the shown value divided by fullScaleDb.
 */
#include "GRMeter.h"

GRMeter::GRMeter() { startTimer (timerIntervalMs); }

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
    // This is a one-pole step that closes a fraction k of the gap on each tick. riseCoefficient
    // applies when the value must grow and fallCoefficient when it shrinks, so the two directions
    // can move at different speeds.
    displayDb = (goal - displayDb) * k + displayDb;

    // The step that settles the value is not drawn: the difference is invisible.
    return std::abs (displayDb - goal) > repaintThresholdDb;
}

void GRMeter::timerCallback()
{
    if (stepDisplay())
        repaint();
}

void GRMeter::paint (juce::Graphics& g)
{
    if (numDots <= 0)
        return;

    const float centreX = static_cast<float> (getWidth()) * 0.5f;
    const float level = juce::jlimit (0.0f, 1.0f, displayDb / fullScaleDb);

    for (int i = 0; i < numDots; ++i)
    {
        const float y = dotSpacing * static_cast<float> (i);
        const float x = centreX - dotSize * 0.5f;
        // Each dot takes its share of numDots * level. For example, with 10 dots at level 0.35
        // (3.5), dots 0 to 2 get fill 1 and are drawn hot with a halo. Dot 3 gets 0.5 and is drawn
        // on. Dots 4 and up clamp to 0 and stay off.
        const float fill =
            juce::jlimit (0.0f, 1.0f, static_cast<float> (numDots) * level - static_cast<float> (i));

        juce::Colour colour = offColour;

        if (fill >= 0.7f)
        {
            colour = hotColour;
            g.setColour (juce::Colour (haloArgb));
            g.fillEllipse (x - 1.0f, y - 1.0f, dotSize + 2.0f, dotSize + 2.0f);
        }
        else if (fill >= 0.4f)
        {
            colour = onColour;
        }
        else if (fill >= 0.1f)
        {
            colour = dimColour;
        }

        g.setColour (colour);
        g.fillEllipse (x, y, dotSize, dotSize);
    }
}
