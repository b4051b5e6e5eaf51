#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's parameters and saved state without its audio path or window: the
    same parameter objects, so values given on the command line are rounded and
    clamped exactly as a host's would be, and state files are read and written as
    the plug-in reads and writes them. A parameter tree needs a processor to belong
    to; this one processes nothing. */
class RenderSettings final : public juce::AudioProcessor
{
public:
    RenderSettings();

    juce::AudioProcessorValueTreeState parameters;

    const juce::String getName() const override { return "TORRIX"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
};
