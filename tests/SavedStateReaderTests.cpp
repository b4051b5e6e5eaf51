/*
 * Tests how the plugin reads saved state, from single strings up to whole restores.
 * SavedStateReader's number parser and plain-XML check are probed directly with tables of input
 * strings and expected results. Whole blobs then go through
 * TORRIXAudioProcessor::setStateInformation. The blobs come either from copyXmlToBinary or from
 * hand-built bytes whose header can disagree with the text after it. Each restore starts from
 * known parameter values, so a rejected blob shows up as nothing changed, and an accepted one as
 * values set, clamped or kept.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/SavedStateReader.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::parameterValue;
using testing_helpers::setParameter;

// Only the leading number counts and any trailing text is dropped, so "12.34 ms" reads as 12.34.
// Input with no digits to start, such as "soon", "" or "-", reads as 0. An exponent with no digits
// is ignored, so "3e" and "3e+" read as 3.
TEST (SavedStateReader, ReadsTheNumberAStoredValueStartsWith)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    // Leading zeros in the exponent add nothing: "2.5e0000002" is 2.5 × 10^2 = 250, and
    // "1e000000000000000000001" is 10 even though its exponent digits overflow any integer. An
    // exponent too large in size gives 0 or infinity.
    const Case cases[] = {
        { "-68.0", -68.0 },
        { "12.34 ms", 12.34 },
        { "  +5", 5.0 },
        { ".5", 0.5 },
        { "soon", 0.0 },
        { "", 0.0 },
        { "-", 0.0 },
        { "2.5e2x", 250.0 },
        { "2.5e0000002", 250.0 },
        { "2.5E-0000002", 0.025 },
        { "1e000000000000000000001", 10.0 },
        { "3e", 3.0 },
        { "3e+", 3.0 },
        { "1E-99999999999", 0.0 },
        { "-1e999999999999", -HUGE_VAL },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SavedStateReader::leadingNumberOf (c.text), c.expected) << c.text;

    // Spelled-out non-numbers give NaN, not infinity, so an overflowing exponent
    // ("-1e999999999999" gives -HUGE_VAL) can still be told apart from the word "-Infinity".
    for (const auto* nonNumber : { "nan", "NaN", "inf", "-Infinity" })
        EXPECT_TRUE (std::isnan (SavedStateReader::leadingNumberOf (nonNumber))) << nonNumber;
}

// Opens then closes depth elements, so nested (2) is "<a><a></a></a>"; it probes exactly maxDepth
// and one past it.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// The accepted subset is a declaration, quoted attributes in either quote style, &amp;, numeric
// references, CDATA and comments. Each rejected case breaks one rule: unquoted attributes, several
// roots, unknown named entities, reference 0 or a surrogate, processing instructions inside
// elements, DOCTYPE, bytes that are not UTF-8, or too much depth.
TEST (SavedStateReader, PlainXmlOnly)
{
    struct Case
    {
        std::string text;
        bool plain;
    };

    const Case cases[] = {
        { "<a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a b=\"1\" c='2'>t&amp;&#65;<![CDATA[<]]><!--x--></a>",
          true },
        { "", false },
        { "<a>", false },
        { "<a></b>", false },
        { "<a/><b/>", false },
        { "<a b=1/>", false },
        { "<a>&nbsp;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xd800;</a>", false },
        { "<a><?pi?></a>", false },
        { "<!DOCTYPE a><a/>", false },
        { "<a>\xff</a>", false },
        { nested (SavedStateReader::maxDepth), true },
        { nested (SavedStateReader::maxDepth + 1), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SavedStateReader::isPlainXml (c.text), c.plain) << c.text;
}

juce::MemoryBlock saveState (TORRIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A blob that names only attack must change only attack, and the next save must still write every
// parameter. Without that, a later restore would lose the values that were left out.
TEST (SavedStateReader, AParameterLeftOutKeepsItsValueThroughTheNextSaveAndRestore)
{
    TORRIXAudioProcessor p;
    setParameter (p, params::threshold.id, -40.0f);
    setParameter (p, params::release.id, 300.0f);

    juce::MemoryBlock onlyAttack;
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML ("<TorrixParameters><PARAM id=\"attack\" value=\"10\"/></TorrixParameters>"),
        onlyAttack);
    p.setStateInformation (onlyAttack.getData(), (int) onlyAttack.getSize());
    // Threshold keeps the -40 set before the restore rather than going back to its default.
    EXPECT_FLOAT_EQ (parameterValue (p, params::threshold.id), -40.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, params::attack.id), 10.0f);

    const auto saved = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // Every definition in params::all must come back as a child with its id and a value attribute,
    // including the two that were missing from the restored blob.
    for (const auto& definition : params::all)
    {
        const auto* child = xml->getChildByAttribute ("id", definition.id);
        ASSERT_NE (child, nullptr) << definition.id;
        EXPECT_TRUE (child->hasAttribute ("value")) << definition.id;
    }

    // A fresh processor, so all three values can only come from the saved blob.
    TORRIXAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (parameterValue (restored, params::threshold.id), -40.0f);
    EXPECT_FLOAT_EQ (parameterValue (restored, params::attack.id), 10.0f);
    EXPECT_FLOAT_EQ (parameterValue (restored, params::release.id), 300.0f);
}

juce::MemoryBlock blobWithXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

// Byte layout: four magic bytes, a 32-bit little-endian length, the UTF-8 text, then one zero
// byte. The length is passed in apart from the text, so cases can make it zero, negative or larger
// than the data.
juce::MemoryBlock rawBlob (const char* magic, juce::int32 length, const juce::String& text)
{
    juce::MemoryBlock block;
    block.append (magic, 4);
    // swapIfBigEndian stores the length little-endian on any host.
    const auto littleLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    block.append (&littleLength, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.append ("", 1);
    return block;
}

/** A header whose encoding name runs into bytes that are not UTF-8. */
juce::MemoryBlock invalidUtf8Blob()
{
    // Sixty 0xff bytes follow "UTF-", and the text has no root close and no zero byte after it.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-" + std::string (60, '\xff') + "\"?> <TorrixParameters>";

    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    // Here the length field matches the text size exactly, so the only fault in the blob is the
    // bad bytes.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    block.append (text.data(), text.size());
    return block;
}

// The three values expected after one restore case.
struct Expected
{
    float threshold;
    float attack;
    float release;
};

// Every restore starts from threshold -50, attack 10, release 100.
TEST (State, RestoreKeepsGoodValuesAndIgnoresBadBlobs)
{
    // The values each case sets before restoring; every rejected blob must leave them as they are.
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

    // The eight-byte blob keeps only a header-sized prefix, with no text at all, and cutShort
    // loses its last 40 bytes, so its document has no end.
    auto truncated = blobWithXml (fullState);
    truncated.setSize (8);
    auto cutShort = blobWithXml (fullState);
    cutShort.setSize (cutShort.getSize() - 40);

    // A length field larger than the data still restores, so reading stops at the end of the data.
    // The root name is matched without case, but a different root is refused. The attack written
    // as "soon" reads as 0 and lands on 0.1. A -infinite threshold is kept as it was, and the
    // release of 0 becomes 5. Of the two release entries, the later one wins.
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
        { "leading zeros of an exponent carry no size",
          blobWithXml ("<TorrixParameters><PARAM id=\"release\" value=\"2.5e0000002\"/></TorrixParameters>"),
          { -50.0f, 10.0f, 250.0f } },
        { "unknown children are ignored",
          blobWithXml ("<TorrixParameters><PARAM id=\"mix\" value=\"3\"/><PARAM id=\"release\" "
                       "value=\"50\"/></TorrixParameters>"),
          { -50.0f, 10.0f, 50.0f } },
    };

    // Each case gets its own processor, so what one restore does cannot carry into the next case.
    for (const auto& c : cases)
    {
        TORRIXAudioProcessor p;
        setParameter (p, params::threshold.id, -50.0f);
        setParameter (p, params::attack.id, 10.0f);
        setParameter (p, params::release.id, 100.0f);

        p.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));

        EXPECT_FLOAT_EQ (parameterValue (p, params::threshold.id), c.expected.threshold) << c.what;
        EXPECT_FLOAT_EQ (parameterValue (p, params::attack.id), c.expected.attack) << c.what;
        EXPECT_FLOAT_EQ (parameterValue (p, params::release.id), c.expected.release) << c.what;
    }
}

// A null pointer with a non-zero size must leave the defaults in place; a fresh processor's
// threshold is -68.
TEST (State, NullDataIsIgnored)
{
    TORRIXAudioProcessor p;
    p.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (parameterValue (p, params::threshold.id), -68.0f);
}
} // namespace
