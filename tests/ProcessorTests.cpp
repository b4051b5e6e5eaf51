#include "PluginProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using juce::AudioChannelSet;

TEST (Processor, AnswersTheHostsFixedQuestions)
{
    TORRIXAudioProcessor p;

    EXPECT_EQ (p.getName(), "TORRIX");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getProgramName (5), "");
}

TEST (Processor, HasOneStereoInputAndOutputBus)
{
    TORRIXAudioProcessor p;

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
}

TEST (Processor, AcceptsOnlyStereoInAndStereoOut)
{
    struct Case
    {
        const char* what;
        juce::Array<AudioChannelSet> inputs;
        juce::Array<AudioChannelSet> outputs;
        bool supported;
    };

    const Case cases[] = {
        { "stereo / stereo", { AudioChannelSet::stereo() }, { AudioChannelSet::stereo() }, true },
        { "mono / stereo", { AudioChannelSet::mono() }, { AudioChannelSet::stereo() }, false },
        { "stereo / mono", { AudioChannelSet::stereo() }, { AudioChannelSet::mono() }, false },
        { "discrete two channels",
          { AudioChannelSet::discreteChannels (2) },
          { AudioChannelSet::discreteChannels (2) },
          false },
        { "disabled input", { AudioChannelSet::disabled() }, { AudioChannelSet::stereo() }, false },
        { "no input bus", {}, { AudioChannelSet::stereo() }, false },
        { "no output bus", { AudioChannelSet::stereo() }, {}, false },
        { "5.1 / stereo", { AudioChannelSet::create5point1() }, { AudioChannelSet::stereo() }, false },
    };

    TORRIXAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.what;
    }

    EXPECT_FALSE (p.setChannelLayoutOfBus (true, 0, AudioChannelSet::mono()));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (Processor, ProcessesWithoutPrepareAt44100)
{
    TORRIXAudioProcessor p;
    auto buffer = testing_helpers::constantBuffer (2, 256, 0.5f);
    juce::MidiBuffer midi;

    p.processBlock (buffer, midi);

    EXPECT_TRUE (p.outputActive.load());
    EXPECT_NEAR (buffer.getSample (1, 255), 0.5f, 1.0e-6f);
}

// A play head that says what the test tells it to.
struct FakePlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    bool recording = false;
};

TEST (Processor, PublishesTheHostTransportForTheEditor)
{
    TORRIXAudioProcessor p;
    FakePlayHead head;
    juce::MidiBuffer midi;
    auto buffer = testing_helpers::constantBuffer (2, 32, 0.0f);

    auto transportAfterBlock = [&] {
        p.processBlock (buffer, midi);
        return p.hostTransportPlaying.load();
    };

    EXPECT_FALSE (transportAfterBlock()); // no play head

    p.setPlayHead (&head);
    head.playing = true;
    EXPECT_TRUE (transportAfterBlock());
    head.playing = false;
    EXPECT_FALSE (transportAfterBlock());
    head.recording = true;
    EXPECT_TRUE (transportAfterBlock());
    head.hasPosition = false;
    EXPECT_FALSE (transportAfterBlock());

    p.setPlayHead (nullptr);
}
} // namespace
