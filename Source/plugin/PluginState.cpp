/*
 * Builds the host parameters from the shared definition table and turns the parameter tree into
 * the bytes hosts save, and back. Writing wraps the tree's XML in the framework's binary form.
 * Restoring hands the bytes to SavedStateReader and replaces the tree only when it returns a valid
 * one.
 */
#include "PluginState.h"

#include "ParameterText.h"
#include "SavedStateReader.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter (const ParameterDefinition& definition)
{
    // The definition is captured by copy so the function stays valid after makeParameter returns;
    // the length argument is ignored.
    auto valueToText = [definition] (float value, int) { return params::valueText (definition, value); };

    // A linear range (skew 1) stepped by params::step, so host-facing values land on the same grid
    // as params::legalValue.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { definition.id, 0 }, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, params::step, 1.0f),
        definition.defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToText));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PluginState::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Added in the order of params::all, which is the order hosts list them.
    for (const auto& definition : params::all)
        layout.add (makeParameter (definition));

    return layout;
}

void PluginState::write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    // If no XML can be made, the destination is left as it was.
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool PluginState::restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto newState = SavedStateReader::read (data, sizeInBytes, parameters);

    // An invalid tree leaves every parameter at its current value.
    if (! newState.isValid())
        return false;

    parameters.replaceState (newState);
    return true;
}
