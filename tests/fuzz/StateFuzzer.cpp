// libFuzzer target: any bytes handed to setStateInformation must leave each
// parameter either as it was or at a legal value (inside its range, on its
// 0.1 grid), without crashing or leaking.
#include "plugin/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The JUCE initialiser and the processor are created once in LLVMFuzzerInitialize and never
// deleted, so every input runs on the same processor and starts from whatever parameter values
// earlier inputs left.
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
TORRIXAudioProcessor* processor = nullptr;

// A value is legal only if it is finite, inside the range, and unchanged by snapToLegalValue, so a
// value lying between grid steps fails even when it is in range.
bool isLegal (const juce::AudioParameterFloat& parameter, float value)
{
    return std::isfinite (value) && value >= parameter.range.start && value <= parameter.range.end &&
           parameter.range.snapToLegalValue (value) == value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new TORRIXAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<float> before;
    for (auto* parameter : processor->getParameters())
        before.push_back (dynamic_cast<juce::AudioParameterFloat&> (*parameter).get());

    // The length is capped at 1 << 20 bytes (1048576) so that casting a larger size_t to int
    // cannot overflow.
    processor->setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, 1 << 20)));

    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = dynamic_cast<juce::AudioParameterFloat&> (*parameters[i]);
        const float value = parameter.get();

        // A parameter that did not change passes even if its old value was illegal; only a value
        // this input produced is judged.
        if (value != before[(size_t) i] && ! isLegal (parameter, value))
        {
            std::fprintf (stderr, "parameter %s became %g\n", parameter.paramID.toRawUTF8(), (double) value);
            std::abort();
        }
    }

    return 0;
}
