#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <optional>

// The parameters' values as people read and type them.
namespace params
{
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
