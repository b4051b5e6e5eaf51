#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** One of the plug-in's parameters as hosts and saved states know it. The IDs
    are stored in every saved session: they never change. */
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

/** The value as hosts and the read-outs show it: one decimal and the unit, "-68.0 dB". */
inline juce::String valueText (const ParameterDefinition& parameter, float value)
{
    return juce::String (static_cast<double> (value), 1) + parameter.unit;
}

/** The value a person typed for this parameter ("-40", "-40 dB", "12.5 ms"), or
    nothing when the text is not a number, optionally followed by the unit. */
inline std::optional<float> valueFromText (const ParameterDefinition& parameter, const juce::String& typed)
{
    auto text = typed.trim();
    const auto unit = juce::String (parameter.unit).trim();
    if (text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trimEnd();

    const bool isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.+-") &&
                          text.containsAnyOf ("0123456789") && ! text.substring (1).containsAnyOf ("+-") &&
                          text.indexOfChar ('.') == text.lastIndexOfChar ('.');
    if (! isNumber)
        return std::nullopt;

    return text.getFloatValue();
}
} // namespace params
