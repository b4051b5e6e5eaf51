#pragma once

#include <array>
#include <cmath>

/** One of the plug-in's parameters as hosts and saved states know it. The IDs
    are stored in every saved session (and are the LV2 ports' symbols): they never
    change. Free of JUCE, so the LV2 plug-in and its description share this table. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit; // as shown after the value, with its space: " dB"
};

// The three parameters, in the order hosts list them.
namespace params
{
static constexpr float step = 0.1f;

static constexpr ParameterDefinition threshold { "threshold", "Threshold", -80.0f, -10.0f, -68.0f, " dB" };
static constexpr ParameterDefinition attack { "attack", "Attack", 0.1f, 50.0f, 26.0f, " ms" };
static constexpr ParameterDefinition release { "release", "Release", 5.0f, 500.0f, 200.0f, " ms" };

static constexpr std::array<ParameterDefinition, 3> all { threshold, attack, release };

/** The value the plug-in runs with when a host asks for `value`: on the step grid
    from the minimum and within the range, rounded as the framework's parameters
    round it (so every format gates with the same bits); the default when the host
    sends no number at all. */
inline float legalValue (const ParameterDefinition& parameter, float value)
{
    if (! std::isfinite (value))
        return parameter.defaultValue;

    const auto onGrid = parameter.minimum + step * std::floor ((value - parameter.minimum) / step + 0.5f);
    if (onGrid <= parameter.minimum)
        return parameter.minimum;
    return onGrid >= parameter.maximum ? parameter.maximum : onGrid;
}
} // namespace params
