#pragma once

// The window's arithmetic as plain functions, free of JUCE: where the threshold
// ball sits on its track, what a drag does to a knob, and the opening sweep's
// curve. Positions are in the window's 400 x 400 units.
namespace panel
{
/** A value's place in its range (0 at the minimum, 1 at the maximum) as the ball
    and the pointers are drawn: the value as a float, the division in double. */
inline float proportionOf (float value, double minimum, double maximum)
{
    return static_cast<float> ((static_cast<double> (value) - minimum) / (maximum - minimum));
}

/** The threshold ball's track: the ball's centre y at the maximum (top) and at
    the minimum (bottom). */
struct ThresholdTrack
{
    float top;
    float bottom;

    /** The ball's centre y for a proportion of the range. */
    float centreY (float proportion) const { return bottom - (bottom - top) * proportion; }

    /** The ball's centre y as the hover test finds it: the same line, but with the
        proportion in single precision throughout. It can differ from centreY
        (proportionOf (...)) by a float rounding step, so the hover area and the
        drawn ball are each placed by their own rule and never shift a pixel. */
    float centreYForHover (float value, float minimum, float maximum) const
    {
        const float proportion = (value - minimum) / (maximum - minimum);
        return bottom - (bottom - top) * proportion;
    }

    /** A height held onto the track. */
    float clamp (float y) const { return y < top ? top : (y < bottom ? y : bottom); }

    /** The value whose ball sits at height y (held onto the track first). */
    double valueAt (float y, double minimum, double maximum) const
    {
        const double fromTop = static_cast<double> (clamp (y) - top) / static_cast<double> (bottom - top);
        return minimum + (maximum - minimum) * (1.0 - fromTop);
    }
};

/** A knob's value after the pointer moved upUnits upwards (negative: downwards);
    perUnit of the range per unit, so 200 units cover all of it at 0.005. */
inline float knobValueAfterDrag (float value, float upUnits, float span, float perUnit)
{
    return value + upUnits * span * perUnit;
}

/** How far the opening sweep has come at a tick: 0 at the start, 1 at the end,
    easing out (fast first, slow onto the value). */
inline float sweepProgress (int tick, int lengthTicks)
{
    const float remaining = static_cast<float> (tick) / -static_cast<float> (lengthTicks) + 1.0f;
    return 1.0f - remaining * remaining;
}

/** A control's value during the sweep: offset below its target at the start,
    on the target at the end. */
inline float sweptValue (float target, float offset, float progress)
{
    return (target - offset) + offset * progress;
}
} // namespace panel
