// TORRIX's built VST3 and LV2 bundles, loaded through JUCE's own plug-in hosting
// as a DAW would load them, checked against the processor run in-process.
#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_helpers::burstsOverNoiseFloor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String fileOrIdentifier;
    juce::String searchPath;
};

std::vector<Format> formats()
{
    return {
        { "VST3",
          [] { return std::make_unique<juce::VST3PluginFormat>(); },
          // The packaging test points these at the installed bundles.
          juce::File (juce::SystemStats::getEnvironmentVariable ("TORRIX_TEST_VST3_BUNDLE", TORRIX_VST3_PATH))
              .getFullPathName(),
          {} },
        { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, TORRIX_LV2_URI,
          juce::File (
              juce::SystemStats::getEnvironmentVariable ("TORRIX_TEST_LV2_PATH", TORRIX_LV2_SEARCH_PATH))
              .getFullPathName() },
    };
}

std::unique_ptr<juce::AudioPluginInstance> load (const Format& format)
{
    auto pluginFormat = format.create();

    if (format.searchPath.isNotEmpty())
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (format.searchPath), false, false);

    juce::OwnedArray<juce::PluginDescription> types;
    pluginFormat->findAllTypesForFile (types, format.fileOrIdentifier);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

/** Sets a parameter by its real value through the host-side parameter object. */
void setReal (juce::AudioProcessor& processor, const juce::String& name, float value, float minimum,
              float maximum)
{
    auto* parameter = findParameter (processor, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
}

void setAll (juce::AudioProcessor& processor, float threshold, float attack, float release)
{
    setReal (processor, "Threshold", threshold, -80.0f, -10.0f);
    setReal (processor, "Attack", attack, 0.1f, 50.0f);
    setReal (processor, "Release", release, 5.0f, 500.0f);
}

juce::AudioBuffer<float> processed (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                    int blockLength = blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockLength)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                        std::min (blockLength, output.getNumSamples() - start));
        processor.processBlock (block, midi);
    }

    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

struct HostedPlugin : ::testing::TestWithParam<Format>
{};

TEST_P (HostedPlugin, PresentsItselfAsAStereoGateWithThreeParameters)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "TORRIX");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    struct Expected
    {
        const char* name;
        float defaultNormalised;
    };

    for (const auto& e : { Expected { "Threshold", 12.0f / 70.0f }, Expected { "Attack", 25.9f / 49.9f },
                           Expected { "Release", 195.0f / 495.0f } })
    {
        auto* parameter = findParameter (*plugin, e.name);
        ASSERT_NE (parameter, nullptr) << e.name;
        EXPECT_NEAR (parameter->getValue(), e.defaultNormalised, 1.0e-5f) << e.name;
        EXPECT_TRUE (parameter->isAutomatable()) << e.name;
    }
}

TEST_P (HostedPlugin, GatesExactlyLikeTheProcessorInProcess)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    TORRIXAudioProcessor reference;

    for (auto* processor : { static_cast<juce::AudioProcessor*> (plugin.get()),
                             static_cast<juce::AudioProcessor*> (&reference) })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    const auto input = burstsOverNoiseFloor (48000, sampleRate);

    // At the defaults, then at other settings.
    EXPECT_EQ (largestDifference (processed (*plugin, input), processed (reference, input)), 0.0f);

    setAll (*plugin, -40.0f, 1.0f, 20.0f);
    setAll (reference, -40.0f, 1.0f, 20.0f);
    const auto hostedOutput = processed (*plugin, input);
    const auto referenceOutput = processed (reference, input);
    EXPECT_EQ (largestDifference (hostedOutput, referenceOutput), 0.0f);
    // Between bursts (each 4000 samples in a 12000-sample period) the gate has closed.
    EXPECT_LT (hostedOutput.getMagnitude (0, 46500, 1400), input.getMagnitude (0, 46500, 1400) * 0.1f);

    plugin->releaseResources();
}

TEST_P (HostedPlugin, GatesLikeTheProcessorInBlocksOfAnySize)
{
    // Hosts change the block size between calls, up to the size they prepared for.
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    TORRIXAudioProcessor reference;
    const auto input = burstsOverNoiseFloor (30000, sampleRate, 7);

    for (const int length : { 1, 7, 333, 4096 })
    {
        // Each length starts afresh; a hosted plug-in is prepared again only once released.
        for (auto* processor : { static_cast<juce::AudioProcessor*> (plugin.get()),
                                 static_cast<juce::AudioProcessor*> (&reference) })
        {
            processor->releaseResources();
            processor->setRateAndBufferSizeDetails (sampleRate, 4096);
            processor->prepareToPlay (sampleRate, 4096);
        }
        setAll (*plugin, -45.0f, 2.0f, 50.0f);
        setAll (reference, -45.0f, 2.0f, 50.0f);
        EXPECT_EQ (
            largestDifference (processed (*plugin, input, length), processed (reference, input, length)),
            0.0f)
            << "blocks of " << length;
    }
    plugin->releaseResources();
}

// The LV2 plug-in's state is its control ports, which the host keeps; JUCE 7's LV2
// host restores them into the ports but then runs with its own parameter objects'
// old values, so the LV2 case is checked with lilv's state in the LV2 tests.
TEST (HostedVST3, StateSavedByTheHostRestoresIntoANewInstance)
{
    auto first = load (formats()[0]);
    ASSERT_NE (first, nullptr);
    setAll (*first, -33.3f, 4.4f, 321.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load (formats()[0]);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // The restored instance gates as the saved one was set, and shows the values.
    TORRIXAudioProcessor reference;
    setAll (reference, -33.3f, 4.4f, 321.0f);
    for (auto* processor : { static_cast<juce::AudioProcessor*> (second.get()),
                             static_cast<juce::AudioProcessor*> (&reference) })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }
    const auto input = burstsOverNoiseFloor (24000, sampleRate, 4);
    EXPECT_EQ (largestDifference (processed (*second, input), processed (reference, input)), 0.0f);

    for (const auto* name : { "Threshold", "Attack", "Release" })
        EXPECT_NEAR (findParameter (*second, name)->getValue(), findParameter (*first, name)->getValue(),
                     1.0e-6f)
            << name;
}

/** Opens the hosted plug-in's editor (on the desktop, where a window system
    needs one to embed into) and checks its fixed size. */
void expectFixedSizeEditor (const Format& format, bool onDesktop)
{
    auto plugin = load (format);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    if (onDesktop)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 400);

    editor.reset();
    plugin->editorBeingDeleted (nullptr);
}

// JUCE's LV2 host embeds plug-in windows through X11 and needs a window manager's
// atoms, which a headless test run lacks; the VST3 editor needs no display.
TEST (HostedVST3, OpensItsOwnFixedSizeEditor) { expectFixedSizeEditor (formats()[0], false); }

#if JUCE_WINDOWS
// The LV2 window as a Windows host embeds it: without access to the plug-in
// instance, through its ports. (On Linux the window is checked in an X11 host.)
TEST (HostedLV2, OpensItsFixedSizeWindowThroughItsPorts) { expectFixedSizeEditor (formats()[1], true); }
#endif

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (formats()),
                          [] (const auto& format) { return std::string (format.param.name); });

/** A state saved by one platform's build restores in the other's: the check that
    runs the Linux and the Windows host tests one after the other names the file. */
TEST (HostedVST3, StateFromAnotherPlatformRestores)
{
    const auto writeTo = juce::SystemStats::getEnvironmentVariable ("TORRIX_TEST_STATE_OUT", {});
    const auto readFrom = juce::SystemStats::getEnvironmentVariable ("TORRIX_TEST_STATE_IN", {});
    if (writeTo.isEmpty() && readFrom.isEmpty())
        GTEST_SKIP() << "run with TORRIX_TEST_STATE_OUT or _IN by the cross-platform check";

    auto plugin = load (formats()[0]);
    ASSERT_NE (plugin, nullptr);
    struct Setting
    {
        const char* name;
        float value, minimum, maximum;
    };
    const Setting settings[] = { { "Threshold", -41.5f, -80.0f, -10.0f },
                                 { "Attack", 7.5f, 0.1f, 50.0f },
                                 { "Release", 123.0f, 5.0f, 500.0f } };

    if (writeTo.isNotEmpty())
    {
        for (const auto& setting : settings)
            setReal (*plugin, setting.name, setting.value, setting.minimum, setting.maximum);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        ASSERT_TRUE (juce::File (writeTo).replaceWithData (state.getData(), state.getSize()));
        return;
    }

    juce::MemoryBlock state;
    ASSERT_TRUE (juce::File (readFrom).loadFileAsData (state));
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& setting : settings)
        EXPECT_NEAR (findParameter (*plugin, setting.name)->getValue(),
                     (setting.value - setting.minimum) / (setting.maximum - setting.minimum), 1.0e-5f)
            << setting.name;
}

TEST (HostedVST3, ShowsValueTextsFromThePlugin)
{
    auto plugin = load (formats()[0]);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (findParameter (*plugin, "Threshold")->getCurrentValueAsText(), "-68.0 dB");
    EXPECT_EQ (findParameter (*plugin, "Attack")->getCurrentValueAsText(), "26.0 ms");
    EXPECT_EQ (findParameter (*plugin, "Release")->getCurrentValueAsText(), "200.0 ms");
}
} // namespace
