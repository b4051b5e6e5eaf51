#pragma once

#include "Lv2UiEventLoop.h"
#include "plugin/PluginProcessor.h"

#include <lv2/ui/ui.h>

/** TORRIX's window in an LV2 host, speaking to the plug-in only through its ports.

    The window belongs to a processor of its own that never gates audio: the host's
    port values set its parameters, and its parameters' changes and gestures go back
    as port writes and touches. The output ports feed the meter, the glow and the
    learnt threshold. So the window works wherever the host runs the audio: another
    instance, another process, or nowhere yet. Everything runs on the host's UI
    thread.
*/
class Lv2EditorBridge final : private juce::AudioProcessorListener, private juce::Timer
{
public:
    struct HostFeatures
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Touch* touch;   // or nullptr
        const LV2UI_Resize* resize; // or nullptr
        void* parentWindow;
    };

    explicit Lv2EditorBridge (const HostFeatures& host);
    ~Lv2EditorBridge() override;

    /** The window's native handle, for the host to embed. */
    void* getWidget() const;

    /** A value from the host: a parameter (automation, a preset, its own controls)
        or what the plug-in reports. */
    void portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);

    void idle();

    /** Without a new block for this long the host has stopped running the plug-in
        (or bypasses it): longer than a host's slowest window updates. */
    static constexpr double staleAfterMs = 400.0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void timerCallback() override;

    void setParameterFromHost (std::uint32_t port, float value);
    void showReport (std::uint32_t port, float value);
    void touch (int parameterIndex, bool grabbed);

    HostFeatures host;
    Lv2UiEventLoop eventLoop;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TORRIXAudioProcessor model;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    bool hostIsSettingParameters = false;
    float lastBlocksRun = -1.0f;
    double lastBlockSeenMs = host_activity::neverMs;
    NoiseFloorAnalysis::Verdict learnerVerdict = NoiseFloorAnalysis::Verdict::tooShort;
    float learntThresholdDb = params::threshold.defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2EditorBridge)
};
