/*
 * Checks the panel's pure geometry and easing functions with exact numbers. They map a threshold
 * to a ball's height on a vertical track and back, clamp a height to that track, turn vertical
 * drag units into a knob value, and ease a sweep between two values.
 */
#include "gui/PanelMath.h"

#include <gtest/gtest.h>

namespace
{
// The track runs from y 169 at the top, which stands for the range maximum, to y 294 at the
// bottom: 125 pixels.
const panel::ThresholdTrack track { 169.0f, 294.0f };

TEST (PanelMath, BallHeightForAThreshold)
{
    struct Case
    {
        float thresholdDb;
        float centreY;
    };

    // Worked example: -45 dB is (−45 + 80) / 70 = 0.5 of the range, so y = 294 − 0.5 × 125 =
    // 231.5. -68 dB is 12 / 70 of the range, which puts it 21.43 pixels above 294.
    for (const auto& c : { Case { -80.0f, 294.0f }, Case { -10.0f, 169.0f }, Case { -45.0f, 231.5f },
                           Case { -68.0f, 272.571442f } })
    {
        // centreY from a proportion and centreYForHover from the dB value must give the same
        // height.
        EXPECT_FLOAT_EQ (track.centreY (panel::proportionOf (c.thresholdDb, -80.0, -10.0)), c.centreY)
            << c.thresholdDb;
        EXPECT_NEAR (track.centreYForHover (c.thresholdDb, -80.0f, -10.0f), c.centreY, 1.0e-4f)
            << c.thresholdDb;
    }
}

TEST (PanelMath, ThresholdForAHeightIsHeldOnTheTrack)
{
    struct Case
    {
        float y;
        double thresholdDb;
    };

    // Heights above 169 or below 294 hold at the range ends. 180 is 11 pixels down the track: 11 /
    // 125 × 70 = 6.16 dB below -10, which gives -16.16.
    for (const auto& c : { Case { 169.0f, -10.0 }, Case { 294.0f, -80.0 }, Case { 231.5f, -45.0 },
                           Case { 100.0f, -10.0 }, Case { 400.0f, -80.0 }, Case { 180.0f, -16.16 } })
        EXPECT_NEAR (track.valueAt (c.y, -80.0, -10.0), c.thresholdDb, 1.0e-9) << c.y;

    for (const float y : { 150.0f, 169.0f, 200.0f, 294.0f, 310.0f })
        EXPECT_FLOAT_EQ (track.clamp (y), y < 169.0f ? 169.0f : (y > 294.0f ? 294.0f : y)) << y;
}

TEST (PanelMath, KnobDragCoversTheRangeIn200Units)
{
    struct Case
    {
        float value, upUnits, span, expected;
    };

    // Each unit moves the value by 0.005 of the span. Ten units up on attack's 49.9 span adds
    // 2.495, and 200 units cover the whole span, so 0.1 reaches 50.
    const Case cases[] = {
        { 26.0f, 10.0f, 49.9f, 28.495f },  // attack, ten units up
        { 26.0f, -10.0f, 49.9f, 23.505f }, // and down
        { 200.0f, 20.0f, 495.0f, 249.5f }, // release
        { 0.1f, 200.0f, 49.9f, 50.0f },    // the whole range
        { 26.0f, 0.0f, 49.9f, 26.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (panel::knobValueAfterDrag (c.value, c.upUnits, c.span, 0.005f), c.expected, 1.0e-4f)
            << c.value << " " << c.upUnits;
}

TEST (PanelMath, SweepEasesOutOntoItsTarget)
{
    struct Case
    {
        int tick;
        float progress;
    };

    // 1 - (1 - t / 15)^2: the first ticks cover the most ground.
    for (const auto& c : { Case { 0, 0.0f }, Case { 1, 0.128888f }, Case { 5, 0.555556f },
                           Case { 14, 0.995556f }, Case { 15, 1.0f } })
        EXPECT_NEAR (panel::sweepProgress (c.tick, 15), c.progress, 1.0e-5f) << c.tick;

    // The sweep starts at target minus distance and closes in linearly with progress: 200 − 75 ×
    // (1 − 0.5) = 162.5.
    EXPECT_FLOAT_EQ (panel::sweptValue (-68.0f, 10.5f, 0.0f), -78.5f);
    EXPECT_FLOAT_EQ (panel::sweptValue (-68.0f, 10.5f, 1.0f), -68.0f);
    EXPECT_FLOAT_EQ (panel::sweptValue (200.0f, 75.0f, 0.5f), 162.5f);
}
} // namespace
