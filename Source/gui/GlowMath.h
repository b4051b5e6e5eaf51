#pragma once

#include <cmath>

// The glow's animation as plain functions, free of JUCE: one call per tick of its
// 30 Hz timer. Levels are 0 (dark) to 1; phases in radians.
namespace glow
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

/** The opening pulse: a half sine, over once its phase reaches pi. */
struct Pulse
{
    bool active;
    float phase;
};

inline Pulse advancedPulse (Pulse pulse, float step)
{
    if (! pulse.active)
        return pulse;
    pulse.phase += step;
    if (pulse.phase >= pi)
        return { false, 0.0f };
    return pulse;
}

/** Breathing's phase after a tick: it moves only while audio passes, and wraps at 2 pi. */
inline float advancedBreath (float phase, float step, bool audioActive)
{
    if (! audioActive)
        return phase;
    phase += step;
    return phase >= twoPi ? phase - twoPi : phase;
}

/** What the centre glow's level heads for: the pulse while it runs (it overrides
    breathing), else breathing between floorLevel and peakLevel while audio
    passes, else dark. */
inline float centreTarget (Pulse pulse, bool audioActive, float breathPhase, float floorLevel,
                           float peakLevel)
{
    if (pulse.active)
        return std::sin (pulse.phase) * peakLevel;
    if (audioActive)
        return floorLevel + (peakLevel - floorLevel) * (std::sin (breathPhase) + 1.0f) * 0.5f;
    return 0.0f;
}

/** A level one tick nearer its target: quickly down (fall), slowly up (rise). */
inline float followed (float level, float target, float riseCoefficient, float fallCoefficient)
{
    const float k = level > target ? fallCoefficient : riseCoefficient;
    return level + k * (target - level);
}
} // namespace glow
