/*
 * Pins the processor's three parameters: their order, ids, names, ranges, 0.1 step, defaults and
 * value texts, and how host values are snapped and clamped. Also pins the exact layout of the
 * saved state: a four-byte tag, a little-endian length, single-line XML and a trailing zero byte.
 * Further tests restore a saved blob into a second instance and compare the bytes. A last test
 * checks that params::legalValue gives the very floats that a NormalisableRange with the same
 * bounds and step gives.
 */
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::parameterValue;
using testing_helpers::setParameter;

// One row per parameter, listed in the order getParameters must return them.
struct ParameterCase
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* defaultText;
};

const ParameterCase parameterCases[] = {
    { "threshold", "Threshold", -80.0f, -10.0f, -68.0f, "-68.0 dB" },
    { "attack", "Attack", 0.1f, 50.0f, 26.0f, "26.0 ms" },
    { "release", "Release", 5.0f, 500.0f, 200.0f, "200.0 ms" },
};

TEST (Parameters, AreThreeLinearFloatsInOrderWithRangesAndDefaults)
{
    TORRIXAudioProcessor p;
    const auto& list = p.getParameters();
    // Exactly three parameters, so that index i lines up with parameterCases[i].
    ASSERT_EQ (list.size(), 3);

    for (int index = 0; index < 3; ++index)
    {
        const auto& c = parameterCases[index];
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (list[index]);
        ASSERT_NE (parameter, nullptr) << c.id;

        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        EXPECT_FLOAT_EQ (parameter->range.start, c.minimum) << c.id;
        EXPECT_FLOAT_EQ (parameter->range.end, c.maximum) << c.id;
        EXPECT_FLOAT_EQ (parameter->range.interval, 0.1f) << c.id;
        EXPECT_FLOAT_EQ (parameter->range.skew, 1.0f) << c.id;
        EXPECT_FLOAT_EQ (parameter->get(), c.defaultValue) << c.id;
        // The normalised default is the plain default's position in the range; for threshold that
        // is (−68 + 80) / 70 ≈ 0.171.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(),
                         (c.defaultValue - c.minimum) / (c.maximum - c.minimum));
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText) << c.id;
    }
}

TEST (Parameters, ValueTextsAndTextEntry)
{
    TORRIXAudioProcessor p;
    auto* threshold = p.parameters.getParameter ("threshold");
    auto* attack = p.parameters.getParameter ("attack");
    auto* release = p.parameters.getParameter ("release");

    EXPECT_EQ (threshold->getText (threshold->convertTo0to1 (-10.0f), 3), "-10.0 dB"); // never shortened
    EXPECT_EQ (attack->getText (attack->convertTo0to1 (0.1f), 100), "0.1 ms");
    EXPECT_EQ (release->getText (release->convertTo0to1 (500.0f), 100), "500.0 ms");

    EXPECT_FLOAT_EQ (threshold->convertFrom0to1 (threshold->getValueForText ("-40 dB")), -40.0f);
    // For attack, text that is not a number maps to the range minimum, 0.1 ms.
    EXPECT_FLOAT_EQ (attack->convertFrom0to1 (attack->getValueForText ("fast")), 0.1f);
    // Entered text is snapped to the 0.1 grid, so 123.45 becomes 123.5.
    EXPECT_FLOAT_EQ (release->convertFrom0to1 (release->getValueForText ("123.45 ms")), 123.5f);
}

TEST (Parameters, HostValuesAreRoundedToTheGridAndClamped)
{
    TORRIXAudioProcessor p;

    // 12.34 lands on 12.3, the nearest step.
    setParameter (p, "attack", 12.34f);
    EXPECT_FLOAT_EQ (parameterValue (p, "attack"), 12.3f);

    // A normalised value beyond 1 is clamped to the maximum, −10 dB.
    p.parameters.getParameter ("threshold")->setValueNotifyingHost (1.5f);
    EXPECT_FLOAT_EQ (parameterValue (p, "threshold"), -10.0f);
}

//==============================================================================
juce::MemoryBlock saveState (TORRIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Reads four bytes starting at offset as a little-endian unsigned value, whatever the machine's
// own byte order.
juce::uint32 readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Skips the four-byte tag and the four-byte length and drops the trailing zero, which leaves size
// − 9 bytes of text.
juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                   static_cast<int> (block.getSize()) - 9);
}

TEST (State, BlobIsMagicLengthSingleLineXmlAndATrailingZero)
{
    TORRIXAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    // More than nine bytes means there is text between the eight-byte header and the final zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length counts only the XML text, without the header or the trailing zero.
    EXPECT_EQ (readLittleEndian (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    // The parameters appear sorted by id, each value with one decimal, and a single space
    // separates the declaration from the root element.
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TorrixParameters>"
                     "<PARAM id=\"attack\" value=\"26.0\"/><PARAM id=\"release\" value=\"200.0\"/>"
                     "<PARAM id=\"threshold\" value=\"-68.0\"/></TorrixParameters>");
}

TEST (State, RoundTripsIntoASecondInstance)
{
    TORRIXAudioProcessor source;
    setParameter (source, "threshold", -43.7f);
    setParameter (source, "attack", 0.1f);
    setParameter (source, "release", 499.9f);
    const auto block = saveState (source);

    TORRIXAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (const auto* id : { "threshold", "attack", "release" })
        EXPECT_EQ (parameterValue (restored, id), parameterValue (source, id)) << id;

    // Saving the restored instance reproduces the original blob byte for byte.
    EXPECT_EQ (saveState (restored), block);
}

} // namespace

TEST (ParameterValues, AreRoundedAsTheFrameworksParametersRoundThem)
{
    // Formats that take real values (LV2 ports) must run with the very floats that
    // the host-normalised parameters produce, or the outputs differ in the last bit.
    for (const auto& definition : params::all)
    {
        // The reference rounding: a NormalisableRange with the same bounds and step.
        const juce::NormalisableRange<float> range (definition.minimum, definition.maximum, params::step);
        // Covers values outside the range, values halfway between grid points such as −40.05 and
        // 123.45, and values close to the range ends.
        for (const float value : { definition.minimum, definition.maximum, definition.defaultValue,
                                   definition.minimum - 5.0f, definition.maximum + 5.0f, -40.04f, -40.05f,
                                   0.149f, 2.26f, 123.45f, 499.96f, -79.96f, -10.04f })
            EXPECT_EQ (params::legalValue (definition, value), range.snapToLegalValue (value))
                << definition.id << " " << value;

        // Non-finite inputs fall back to the default instead of a range end.
        EXPECT_EQ (params::legalValue (definition, std::numeric_limits<float>::quiet_NaN()),
                   definition.defaultValue);
        EXPECT_EQ (params::legalValue (definition, -std::numeric_limits<float>::infinity()),
                   definition.defaultValue);
    }
}
