/*
 * Pins down the gate's standalone helper functions with fixed numbers: smoothing coefficients, the
 * 100 ms hold, the window level floor, the gain ramp below the close point, the open/close/hold
 * decision, attack-or-release smoothing in dB, and dB-to-linear conversion. gateTargetDb updates
 * the open flag and hold count passed by reference and returns the target gain. The tests follow
 * that target across boundary cases and through one full hold.
 */
#include "dsp/GateMath.h"

#include <gtest/gtest.h>

namespace
{
TEST (GateMath, SmoothingCoefficientsMatchTheirTimeConstants)
{
    struct Case
    {
        float timeMs;
        float sampleRate;
        float expected;
    };

    // Each expected value equals exp(-1 / (time × rate)). For example, 26 ms at 44.1 kHz is 1146.6
    // samples, giving 0.9991282, and 0.1 ms is 4.41 samples, giving 0.7971141.
    for (const auto& c : { Case { 26.0f, 44100.0f, 0.9991282f }, Case { 200.0f, 44100.0f, 0.9998866f },
                           Case { 0.1f, 44100.0f, 0.7971141f }, Case { 5.0f, 48000.0f, 0.9958420f } })
        EXPECT_NEAR (gate::smoothingCoefficient (c.timeMs, c.sampleRate), c.expected, 1.0e-7f)
            << c.timeMs << " ms at " << c.sampleRate << " Hz";
}

TEST (GateMath, HoldLengthIsOneHundredMillisecondsTruncated)
{
    EXPECT_EQ (gate::holdLengthSamples (44100.0), 4410);
    EXPECT_EQ (gate::holdLengthSamples (48000.0), 4800);
    EXPECT_EQ (gate::holdLengthSamples (96000.0), 9600);
    // A fractional rate is truncated as well: 4410.07 samples become 4410.
    EXPECT_EQ (gate::holdLengthSamples (44100.7), 4410);
}

TEST (GateMath, LevelOfTheWindowIsHeldAtTheFloor)
{
    EXPECT_FLOAT_EQ (gate::levelDbFromPowerSum (0.0f), -100.0f);
    EXPECT_FLOAT_EQ (gate::levelDbFromPowerSum (-1.0e-6f), -100.0f); // rounding below zero gives NaN
    // The sum spans 512 samples, so 512 × 0.01 is a mean power of 0.01, or -20 dB.
    EXPECT_NEAR (gate::levelDbFromPowerSum (512.0f * 0.01f), -20.0f, 1.0e-4f);
    EXPECT_NEAR (gate::levelDbFromPowerSum (512.0f), 0.0f, 1.0e-4f);
}

TEST (GateMath, RampRunsFromFloorAtRangeBottomToUnityAtClosePoint)
{
    // A -40 dB threshold puts the close point 2 dB lower and the range bottom 7 dB lower.
    const gate::Thresholds t (-40.0f);
    EXPECT_FLOAT_EQ (t.closeDb, -42.0f);
    EXPECT_FLOAT_EQ (t.rangeBottomDb, -47.0f);

    // The ramp is linear over the 5 dB from -47 to -42 and climbs 9.6 dB of gain per dB of level:
    // -46 gives -48 + 9.6 = -38.4, and -43 gives -9.6.
    EXPECT_FLOAT_EQ (gate::rampGainDb (-60.0f, t), -48.0f);
    EXPECT_FLOAT_EQ (gate::rampGainDb (-47.0f, t), -48.0f);
    EXPECT_NEAR (gate::rampGainDb (-46.0f, t), -38.4f, 1.0e-4f);
    EXPECT_NEAR (gate::rampGainDb (-43.0f, t), -9.6f, 1.0e-4f);
    EXPECT_FLOAT_EQ (gate::rampGainDb (-42.0f, t), 0.0f);
}

// Each row is one decision step from a given state; thresholds at -40 dB
// (close point -42, range bottom -47) and a hold of 100 samples.
TEST (GateMath, DecisionStepsAtTheBoundaries)
{
    struct Case
    {
        const char* what;
        bool open;
        int hold;
        float levelDb;
        bool expectOpen;
        int expectHold;
        float expectTargetDb;
    };

    // The gate opens only on a level strictly above the threshold and closes only strictly below
    // the close point. While closed between the two, the ramp is clamped at 0 dB.
    const Case cases[] = {
        { "holding ignores the level", true, 5, -100.0f, true, 4, 0.0f },
        { "last hold sample", true, 1, -100.0f, true, 0, 0.0f },
        { "open at the close point stays open", true, 0, -42.0f, true, 0, 0.0f },
        { "open just below the close point closes with the ramp", true, 0, -42.001f, false, 0,
          gate::rampGainDb (-42.001f, gate::Thresholds (-40.0f)) },
        { "open above the threshold does not re-arm the hold", true, 0, -10.0f, true, 0, 0.0f },
        { "closed exactly at the threshold stays closed", false, 0, -40.0f, false, 0, 0.0f },
        { "closed just above the threshold opens and arms the hold", false, 0, -39.999f, true, 100, 0.0f },
        { "closed inside the hysteresis band stays at the ramp top", false, 0, -41.0f, false, 0, 0.0f },
        { "closed at the close point", false, 0, -42.0f, false, 0, 0.0f },
        { "closed at the range bottom is fully closed", false, 0, -47.0f, false, 0, -48.0f },
        { "closed below the range", false, 0, -90.0f, false, 0, -48.0f },
    };

    const gate::Thresholds thresholds (-40.0f);

    for (const auto& c : cases)
    {
        bool open = c.open;
        int hold = c.hold;
        // gateTargetDb updates open and hold in place, so each case works on copies.
        const float target = gate::gateTargetDb (open, hold, c.levelDb, thresholds, 100);

        EXPECT_EQ (open, c.expectOpen) << c.what;
        EXPECT_EQ (hold, c.expectHold) << c.what;
        EXPECT_FLOAT_EQ (target, c.expectTargetDb) << c.what;
    }
}

TEST (GateMath, OpeningHoldsForTheOpeningSamplePlusHoldLength)
{
    const gate::Thresholds thresholds (-40.0f);
    bool open = false;
    int hold = 0;

    // The opening call arms a 100-sample hold, and the next 100 silent calls count it down at 0
    // dB. Only the 102nd call closes the gate.
    EXPECT_FLOAT_EQ (gate::gateTargetDb (open, hold, -30.0f, thresholds, 100), 0.0f);

    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (gate::gateTargetDb (open, hold, -100.0f, thresholds, 100), 0.0f) << i;

    EXPECT_FLOAT_EQ (gate::gateTargetDb (open, hold, -100.0f, thresholds, 100), -48.0f);
    EXPECT_FALSE (open);
}

TEST (GateMath, SmoothingUsesAttackOnlyWhileRising)
{
    // Rising from -48 to 0 uses the attack value 0.5: 0 + (-48 - 0) × 0.5 = -24. Falling uses 0.9:
    // -48 + 48 × 0.9 = -4.8.
    EXPECT_FLOAT_EQ (gate::smoothGainDb (-48.0f, 0.0f, 0.5f, 0.9f), -24.0f);
    EXPECT_FLOAT_EQ (gate::smoothGainDb (0.0f, -48.0f, 0.5f, 0.9f), -4.8f);
    EXPECT_FLOAT_EQ (gate::smoothGainDb (-10.0f, -10.0f, 0.5f, 0.9f), -10.0f);
}

TEST (GateMath, LinearGainIsSilentAtOrBelowMinus100AndForNaN)
{
    EXPECT_FLOAT_EQ (gate::linearGain (0.0f), 1.0f);
    EXPECT_NEAR (gate::linearGain (-20.0f), 0.1f, 1.0e-7f);
    EXPECT_EQ (gate::linearGain (-100.0f), 0.0f);
    // NaN must map to silence rather than pass through into the output.
    EXPECT_EQ (gate::linearGain (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}
} // namespace
