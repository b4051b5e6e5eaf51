/*
 * Checks what the processor tells a host, and that its only accepted bus layout is one stereo
 * input and one stereo output. Also checks that it processes before prepareToPlay, what it
 * publishes for the editor about host activity, and that bypassed blocks keep their audio. Each
 * test builds its own processor. The activity test walks one processor through a sequence of
 * play-head states, and each step depends on what the steps before it left behind.
 */
#include "plugin/PluginProcessor.h"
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
    // With only one program, asking for program 3 is ignored and the current program stays 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // An out-of-range index returns the same empty name as index 0.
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

    // Every case except the first must be refused. Two discrete channels have the right count but
    // are not the stereo set, and a disabled bus or a missing bus fails just as a wrong width
    // does.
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

    // A host's request to change the live layout is refused too, and the input stays at two
    // channels.
    EXPECT_FALSE (p.setChannelLayoutOfBus (true, 0, AudioChannelSet::mono()));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (Processor, ProcessesWithoutPrepareAt44100)
{
    TORRIXAudioProcessor p;
    auto buffer = testing_helpers::constantBuffer (2, 256, 0.5f);
    juce::MidiBuffer midi;

    // prepareToPlay is never called, so the processor must fall back to a rate of its own. It must
    // mark its output active and pass the constant 0.5 through to within 1e-6.
    p.processBlock (buffer, midi);

    EXPECT_TRUE (p.outputActive.load());
    EXPECT_NEAR (buffer.getSample (1, 255), 0.5f, 1.0e-6f);
}

// A play head that says what the test tells it to.
struct FakePlayHead final : juce::AudioPlayHead
{
    // An empty optional stands for a host that gives no position for this block. The tempo is
    // fixed at 120 and is never changed by the tests.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    bool recording = false;
};

TEST (Processor, PublishesWhatTheHostSaysOfItsActivityForTheEditor)
{
    TORRIXAudioProcessor p;
    FakePlayHead head;
    juce::MidiBuffer midi;
    auto buffer = testing_helpers::constantBuffer (2, 32, 0.0f);

    // Runs one block and then asks, at the current time, whether the editor should show live
    // audio, so the answer reflects that block.
    auto liveAfter = [&] (auto&& processOneBlock) {
        processOneBlock();
        return p.isShowingLiveAudio (juce::Time::getMillisecondCounterHiRes());
    };
    auto block = [&] { p.processBlock (buffer, midi); };
    auto bypassedBlock = [&] { p.processBlockBypassed (buffer, midi); };

    EXPECT_FALSE (p.isShowingLiveAudio (juce::Time::getMillisecondCounterHiRes())); // nothing processed yet
    EXPECT_TRUE (liveAfter (block));                                                // no play head
    EXPECT_FALSE (p.hostReportsTransport.load());

    // Once a play head is set and reports a position, being live follows its playing and recording
    // flags rather than the mere arrival of blocks.
    p.setPlayHead (&head);
    EXPECT_FALSE (liveAfter (block)); // stopped
    EXPECT_TRUE (p.hostReportsTransport.load());
    head.playing = true;
    EXPECT_TRUE (liveAfter (block));
    head.playing = false;
    head.recording = true;
    EXPECT_TRUE (liveAfter (block));
    head.hasPosition = false; // keeps the last report
    EXPECT_TRUE (liveAfter (block));
    // The recording report from before the position went missing still counts as the transport
    // playing.
    EXPECT_TRUE (p.hostTransportPlaying.load());

    // A bypassed block counts as not live even while the transport runs, and the next normal block
    // makes the processor live again.
    EXPECT_FALSE (liveAfter (bypassedBlock));
    EXPECT_TRUE (liveAfter (block));
    // Being live expires: 150 ms after the last block's time, the editor no longer shows live
    // audio.
    EXPECT_FALSE (p.isShowingLiveAudio (p.lastBlockTimeMs.load() + 150.0));

    p.prepareToPlay (48000.0, 32); // a new start forgets the transport
    EXPECT_FALSE (p.hostReportsTransport.load());
    // The processor keeps the raw pointer, so it is cleared before `head` goes out of scope.
    p.setPlayHead (nullptr);
}

TEST (Processor, BypassedBlocksPassTheAudioThroughUntouched)
{
    TORRIXAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    // 1e-4 is -80 dB. Because the test checks exact equality, it shows that bypass applies no gain
    // at all, not even a gain close to 1.
    auto quiet = testing_helpers::constantBuffer (2, 64, 1.0e-4f);
    p.processBlockBypassed (quiet, midi);
    EXPECT_EQ (quiet.getSample (0, 63), 1.0e-4f);
    EXPECT_EQ (quiet.getSample (1, 0), 1.0e-4f);
    EXPECT_FALSE (p.outputActive.load());
}
} // namespace
