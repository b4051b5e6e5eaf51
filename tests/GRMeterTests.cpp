/*
 * Checks the gain-reduction meter's display and drawing. setGainReduction sets a target, and each
 * stepDisplay tick moves the shown value toward it and reports whether a repaint is needed. paint
 * then draws a column of twenty dots coloured by the shown value. The tests follow the rise and
 * fall tick by tick, capture repaint regions through a recorder installed as the component's
 * cached image, and compare rendered pixels with the meter's own colour members.
 */
#include "gui/GRMeter.h"
#include "PluginDriver.h"

#include <gtest/gtest.h>

namespace
{
TEST (GRMeter, RisesFastAndStopsRepaintingOnceSettled)
{
    GRMeter meter;
    meter.setGainReduction (10.0f);

    // Each rising tick closes 80% of the remaining gap: 0.8 × 10 = 8, then 8 + 0.8 × 2 = 9.6, and
    // so on. The fifth move, 0.0128 dB, is expected to need no repaint.
    const float expected[] = { 8.0f, 9.6f, 9.92f, 9.984f, 9.9968f };
    const bool repaints[] = { true, true, true, true, false };

    for (int tick = 0; tick < 5; ++tick)
    {
        EXPECT_EQ (meter.stepDisplay(), repaints[tick]) << "tick " << tick + 1;
        EXPECT_NEAR (meter.getDisplayDb(), expected[tick], 1.0e-4f) << "tick " << tick + 1;
    }
}

TEST (GRMeter, FallsByHalfEachTickAndShowsMagnitudes)
{
    GRMeter meter;
    meter.setGainReduction (-10.0f); // shown like +10
    for (int i = 0; i < 20; ++i)
        meter.stepDisplay();
    ASSERT_NEAR (meter.getDisplayDb(), 10.0f, 1.0e-3f);

    meter.setGainReduction (0.0f);
    // Falling halves the shown value each tick, down to 10/1024 ≈ 0.0098 dB at tick 10, the first
    // tick expected to skip the repaint.
    for (int tick = 1; tick <= 10; ++tick)
    {
        const bool repainted = meter.stepDisplay();
        EXPECT_NEAR (meter.getDisplayDb(), 10.0f / static_cast<float> (1 << tick), 1.0e-3f) << tick;
        EXPECT_EQ (repainted, tick <= 9) << tick;
    }
}

TEST (GRMeter, ClosedGateWithTransportStoppedGoesDarkInNineTicks)
{
    GRMeter meter;
    meter.setGainReduction (48.0f);
    for (int i = 0; i < 30; ++i)
        meter.stepDisplay();

    // From 48 dB, tick 9 shows 48/512 ≈ 0.094 dB and tick 12 shows 48/4096 ≈ 0.0117 dB, the last
    // value expected to repaint.
    meter.setGainReduction (0.0f);
    int lastRepaint = 0;
    for (int tick = 1; tick <= 20; ++tick)
    {
        if (meter.stepDisplay())
            lastRepaint = tick;
        if (tick == 9)
        {
            EXPECT_LT (meter.getDisplayDb() / GRMeter::fullScaleDb * 20.0f, 0.1f); // every dot below "dim"
        }
    }
    EXPECT_EQ (lastRepaint, 12);
}

TEST (GRMeter, RepaintsOnlyTheDotsThatChangeTheirLook)
{
    GRMeter meter;
    meter.setBounds (0, 0, 20, 140);
    meter.setVisible (true);
    // The component owns the cached image it is given, so this raw pointer stays usable only until
    // the image is replaced with nullptr at the end.
    auto* recorder = new plugin_driver::RepaintRecorder (meter.getLocalBounds());
    meter.setCachedComponentImage (recorder);

    struct Step
    {
        float targetDb;
        juce::Range<int> dirtyRows; // empty: nothing repainted
    };
    // Each step is one tick from the previous shown value: 0.8 × 1 = 0.8, then 0.8 + 0.8 × 0.2 =
    // 0.96, then 0.96 + 0.8 × 4.04 ≈ 4.19.
    const Step steps[] = {
        { 1.0f, { 0, 6 } },  // 0.8 dB shown: the first dot lights, with its halo
        { 1.0f, {} },        // 0.96 dB: the same dots
        { 5.0f, { 5, 34 } }, // 4.19 dB: the second to fifth dots change, nothing above or below
    };

    for (const auto& step : steps)
    {
        recorder->areas.clear();
        meter.setGainReduction (step.targetDb);
        // Calling the timer callback by hand runs one display tick, and the recorder captures any
        // repaint that tick asks for.
        meter.timerCallback();
        const auto dirty = recorder->areas.getBounds();
        EXPECT_EQ (juce::Range<int> (dirty.getY(), dirty.getBottom()), step.dirtyRows) << step.targetDb;
    }

    // Clearing the cached image deletes the recorder before the meter goes.
    meter.setCachedComponentImage (nullptr);
}

/** Settles the meter on a shown value and renders it into a transparent 20 x 140 image. */
juce::Image renderAt (float displayDb)
{
    GRMeter meter;
    meter.setBounds (0, 0, 20, 140);
    meter.setGainReduction (displayDb);
    // Sixty ticks leave a rise residue of 0.2^60 of the target, far below anything the dots can
    // show.
    for (int i = 0; i < 60; ++i)
        meter.stepDisplay();

    juce::Image image (juce::Image::ARGB, 20, 140, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    meter.paint (g);
    return image;
}

enum class Dot
{
    off,
    dim,
    on,
    hot
};

void expectDots (float displayDb, const std::vector<Dot>& dots)
{
    const auto image = renderAt (displayDb);
    // A default meter is used only for its four colour members.
    const GRMeter reference;

    for (size_t i = 0; i < dots.size(); ++i)
    {
        // Dot i takes the 7-row band starting at row 7·i. The halo pixel is expected to be
        // transparent unless the dot is hot.
        const int top = 7 * static_cast<int> (i);
        const auto centre = image.getPixelAt (9, top + 1); // wholly inside the 4-pixel dot
        const auto haloPixel = image.getPixelAt (7, top + 2);

        juce::Colour expected;
        switch (dots[i])
        {
        case Dot::off:
            expected = reference.offColour;
            break;
        case Dot::dim:
            expected = reference.dimColour;
            break;
        case Dot::on:
            expected = reference.onColour;
            break;
        case Dot::hot:
            expected = reference.hotColour;
            break;
        }

        const auto what = juce::String (displayDb) + " dB, dot " + juce::String ((int) i);
        EXPECT_NEAR (centre.getAlpha(), expected.getAlpha(), 1) << what;
        // Stored premultiplied: faint colours come back with a coarser step.
        const int tolerance = 2 + 255 / expected.getAlpha();
        EXPECT_NEAR (centre.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (centre.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (centre.getBlue(), expected.getBlue(), tolerance) << what;
        EXPECT_EQ (haloPixel.getAlpha() > 0, dots[i] == Dot::hot) << what << " halo";
    }
}

TEST (GRMeter, DotColoursFollowTheShownReduction)
{
    // Each case starts with every dot off and sets only the dots that value should change.
    std::vector<Dot> off20 (20, Dot::off);

    auto at05 = off20;
    at05[0] = Dot::on;
    expectDots (0.5f, at05);

    auto at225 = off20;
    at225[0] = at225[1] = Dot::hot;
    at225[2] = Dot::dim;
    expectDots (2.25f, at225);

    auto at96 = std::vector<Dot> (9, Dot::hot);
    at96.push_back (Dot::on);
    at96.resize (20, Dot::off);
    expectDots (9.6f, at96);

    expectDots (48.0f, std::vector<Dot> (20, Dot::hot));
}
} // namespace
