#include "PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::parameterValue;
using testing_helpers::setParameter;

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
    EXPECT_FLOAT_EQ (attack->convertFrom0to1 (attack->getValueForText ("fast")), 0.1f);
    EXPECT_FLOAT_EQ (release->convertFrom0to1 (release->getValueForText ("123.45 ms")), 123.5f);
}

TEST (Parameters, HostValuesAreRoundedToTheGridAndClamped)
{
    TORRIXAudioProcessor p;

    setParameter (p, "attack", 12.34f);
    EXPECT_FLOAT_EQ (parameterValue (p, "attack"), 12.3f);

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

juce::uint32 readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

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

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (readLittleEndian (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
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

    EXPECT_EQ (saveState (restored), block);
}

juce::MemoryBlock blobWithXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

juce::MemoryBlock rawBlob (const char* magic, juce::int32 length, const juce::String& text)
{
    juce::MemoryBlock block;
    block.append (magic, 4);
    const auto littleLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    block.append (&littleLength, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.append ("", 1);
    return block;
}

/** A header whose encoding name runs into bytes that are not UTF-8. */
juce::MemoryBlock invalidUtf8Blob()
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-" + std::string (60, '\xff') + "\"?> <TorrixParameters>";

    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    block.append (text.data(), text.size());
    return block;
}

struct Expected
{
    float threshold;
    float attack;
    float release;
};

// Every restore starts from threshold -50, attack 10, release 100.
TEST (State, RestoreKeepsGoodValuesAndIgnoresBadBlobs)
{
    const Expected unchanged { -50.0f, 10.0f, 100.0f };
    const juce::String fullState (
        "<TorrixParameters><PARAM id=\"threshold\" value=\"-30\"/>"
        "<PARAM id=\"attack\" value=\"5\"/><PARAM id=\"release\" value=\"300\"/></TorrixParameters>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        Expected expected;
    };

    auto truncated = blobWithXml (fullState);
    truncated.setSize (8);
    auto cutShort = blobWithXml (fullState);
    cutShort.setSize (cutShort.getSize() - 40);

    const Case cases[] = {
        { "empty", {}, unchanged },
        { "eight bytes", truncated, unchanged },
        { "wrong magic", rawBlob ("VC1!", fullState.length(), fullState), unchanged },
        { "zero length field", rawBlob ("VC2!", 0, fullState), unchanged },
        { "negative length field", rawBlob ("VC2!", -5, fullState), unchanged },
        { "not xml", rawBlob ("VC2!", 20, "this is no xml at all"), unchanged },
        { "malformed UTF-8 (the XML reader would overrun its buffer)", invalidUtf8Blob(), unchanged },
        { "processing instruction inside an element (the XML reader would never return)",
          rawBlob ("VC2!", 200, "<?xml version=\"1.0\"?> <TorrixParameters><?x?>text</TorrixParameters>"),
          unchanged },
        { "character reference outside Unicode (the XML reader would overrun its buffer)",
          rawBlob ("VC2!", 200,
                   "<TorrixParameters><PARAM id=\"threshold\" value=\"-30\"/>&#88888888;</TorrixParameters>"),
          unchanged },
        { "unknown entity",
          rawBlob ("VC2!", 200,
                   "<TorrixParameters>&mine;<PARAM id=\"threshold\" value=\"-30\"/></TorrixParameters>"),
          unchanged },
        { "a document type declaration",
          rawBlob (
              "VC2!", 200,
              "<!DOCTYPE x><TorrixParameters><PARAM id=\"threshold\" value=\"-30\"/></TorrixParameters>"),
          unchanged },
        { "nesting deeper than any state",
          rawBlob ("VC2!", 2000,
                   "<TorrixParameters>" + juce::String::repeatedString ("<a>", 40) +
                       juce::String::repeatedString ("</a>", 40) + "</TorrixParameters>"),
          unchanged },
        { "comments, line breaks and single quotes are fine",
          rawBlob ("VC2!", 300,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<TorrixParameters>\n  "
                   "<PARAM id='threshold' value='-30'/>\n</TorrixParameters>\n"),
          { -30.0f, 10.0f, 100.0f } },
        { "valid character references are read",
          rawBlob ("VC2!", 200,
                   "<TorrixParameters><PARAM id=\"threshold\" value=\"&#45;&#x33;0\"/></TorrixParameters>"),
          { -30.0f, 10.0f, 100.0f } },
        { "text cut off mid-document", cutShort, unchanged },
        { "wrong root", blobWithXml ("<OtherPlugin><PARAM id=\"threshold\" value=\"-30\"/></OtherPlugin>"),
          unchanged },
        { "full state", blobWithXml (fullState), { -30.0f, 5.0f, 300.0f } },
        { "length field larger than the data",
          rawBlob ("VC2!", 100000, fullState),
          { -30.0f, 5.0f, 300.0f } },
        { "lower-case root",
          blobWithXml ("<torrixparameters><PARAM id=\"threshold\" value=\"-30\"/></torrixparameters>"),
          { -30.0f, 10.0f, 100.0f } },
        { "only threshold",
          blobWithXml ("<TorrixParameters><PARAM id=\"threshold\" value=\"-40\"/></TorrixParameters>"),
          { -40.0f, 10.0f, 100.0f } },
        { "attack without a value goes to its default",
          blobWithXml ("<TorrixParameters><PARAM id=\"attack\"/></TorrixParameters>"),
          { -50.0f, 26.0f, 100.0f } },
        { "out of range and off grid",
          blobWithXml ("<TorrixParameters><PARAM id=\"threshold\" value=\"-95\"/><PARAM id=\"attack\" "
                       "value=\"12.34\"/>"
                       "<PARAM id=\"release\" value=\"1000\"/></TorrixParameters>"),
          { -80.0f, 12.3f, 500.0f } },
        { "non-finite values keep the current value",
          blobWithXml (
              "<TorrixParameters><PARAM id=\"threshold\" value=\"nan\"/><PARAM id=\"attack\" value=\"inf\"/>"
              "<PARAM id=\"release\" value=\"300\"/></TorrixParameters>"),
          { -50.0f, 10.0f, 300.0f } },
        { "values are read as the number they start with",
          blobWithXml ("<TorrixParameters><PARAM id=\"threshold\" value=\" -31.5 dB\"/><PARAM id=\"attack\" "
                       "value=\"soon\"/>"
                       "<PARAM id=\"release\" value=\"2.5e2x\"/></TorrixParameters>"),
          { -31.5f, 0.1f, 250.0f } },
        { "huge exponents read as infinite (kept) or zero, and the last duplicate wins",
          blobWithXml ("<TorrixParameters><PARAM id=\"threshold\" value=\"-1e999999999999\"/><PARAM "
                       "id=\"release\" value=\"60\"/>"
                       "<PARAM id=\"release\" value=\"1E-99999999999\"/></TorrixParameters>"),
          { -50.0f, 10.0f, 5.0f } },
        { "unknown children are ignored",
          blobWithXml ("<TorrixParameters><PARAM id=\"mix\" value=\"3\"/><PARAM id=\"release\" "
                       "value=\"50\"/></TorrixParameters>"),
          { -50.0f, 10.0f, 50.0f } },
    };

    for (const auto& c : cases)
    {
        TORRIXAudioProcessor p;
        setParameter (p, "threshold", -50.0f);
        setParameter (p, "attack", 10.0f);
        setParameter (p, "release", 100.0f);

        p.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));

        EXPECT_FLOAT_EQ (parameterValue (p, "threshold"), c.expected.threshold) << c.what;
        EXPECT_FLOAT_EQ (parameterValue (p, "attack"), c.expected.attack) << c.what;
        EXPECT_FLOAT_EQ (parameterValue (p, "release"), c.expected.release) << c.what;
    }
}

TEST (State, NullDataIsIgnored)
{
    TORRIXAudioProcessor p;
    p.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (parameterValue (p, "threshold"), -68.0f);
}
} // namespace
