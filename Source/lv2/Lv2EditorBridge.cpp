/*
 * Runs the plug-in's editor inside an LV2 UI, with a local processor as its model. Host port
 * events either set that processor's parameters or feed its meters and learner display. The
 * processor's own parameter changes and gestures go back as port writes and touches. Construction
 * registers the listener, creates and embeds the editor, reports its size and starts a timer.
 * Destruction stops the timer and removes the listener before the editor is handed back and
 * destroyed, so no callback reaches a half-torn-down bridge. The host must call idle to pump the
 * event loop.
 */
#include "Lv2EditorBridge.h"

#include "Lv2Ports.h"

namespace
{
// About thirty refreshes a second.
constexpr int refreshIntervalMs = 33;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

Lv2EditorBridge::Lv2EditorBridge (const HostFeatures& hostFeatures)
    : host (hostFeatures)
{
    model.addListener (this);

    editor.reset (model.createEditorIfNeeded());
    editor->setOpaque (true);
    editor->addToDesktop (0, host.parentWindow);
    editor->setVisible (true);

    // Resize is optional, so both the feature and its function pointer are checked.
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, editor->getWidth(), editor->getHeight());

    startTimer (refreshIntervalMs);
}

Lv2EditorBridge::~Lv2EditorBridge()
{
    stopTimer();
    model.removeListener (this);
    model.editorBeingDeleted (editor.get());
    editor.reset();
}

// The editor exists from construction to destruction, so this is never called on a null editor.
void* Lv2EditorBridge::getWidget() const { return editor->getWindowHandle(); }

void Lv2EditorBridge::portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format,
                                 const void* buffer)
{
    // Only plain float values are ours (format 0); anything else is ignored.
    if (format != 0 || bufferSize < sizeof (float) || buffer == nullptr)
        return;

    // The size check above guarantees a whole float can be read here.
    const float value = *static_cast<const float*> (buffer);
    if (lv2_ports::isParameter (port))
        setParameterFromHost (port, value);
    else
        showReport (port, value);
}

void Lv2EditorBridge::setParameterFromHost (std::uint32_t port, float value)
{
    // Parameter ports are numbered upward from firstParameter, so port firstParameter + n is
    // parameter n; a non-ranged parameter is ignored.
    const auto index = static_cast<int> (port - lv2_ports::firstParameter);
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (model.getParameters()[index]);
    if (parameter == nullptr)
        return;

    // The host's value is shown, never sent back to it.
    const juce::ScopedValueSetter<bool> fromHost (hostIsSettingParameters, true);
    const auto real = params::legalValue (lv2_ports::parameterAt (port), value);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
}

void Lv2EditorBridge::showReport (std::uint32_t port, float value)
{
    using namespace lv2_ports;

    switch (port)
    {
    case gainReduction:
        // Only the first gain-reduction slot is fed, clamped to 0 to 48 dB.
        model.gainReductionDb[0].store (juce::jlimit (0.0f, 48.0f, value));
        break;
    case outputActive:
        model.outputActive.store (value >= 0.5f);
        break;
    // One port carries three states: 0 means no transport reported, 1 means reported and stopped,
    // 2 means reported and playing.
    case transport:
        model.hostReportsTransport.store (value >= 0.5f);
        model.hostTransportPlaying.store (value >= 1.5f);
        break;
    case blocksRun:
        // The counter changes only when the plug-in has run new blocks, so a repeated value does
        // not refresh the time; starting from -1 makes the first report count.
        if (value != lastBlocksRun)
        {
            lastBlocksRun = value;
            lastBlockSeenMs = nowMs();
            model.lastBlockTimeMs.store (lastBlockSeenMs);
        }
        break;
    case learnerState:
    {
        const auto state = juce::roundToInt (value);
        // An out-of-range or negative state falls back to tooShort. Verdict and threshold arrive
        // on separate ports in either order, so each re-shows the suggestion with the latest of
        // both.
        learnerVerdict = state >= 0 && state <= static_cast<int> (NoiseFloorAnalysis::lastVerdict)
                             ? static_cast<NoiseFloorAnalysis::Verdict> (state)
                             : NoiseFloorAnalysis::Verdict::tooShort;
        model.showSuggestionLearntElsewhere (learnerVerdict, learntThresholdDb);
        break;
    }
    case learntThreshold:
        learntThresholdDb = params::legalValue (params::threshold, value);
        model.showSuggestionLearntElsewhere (learnerVerdict, learntThresholdDb);
        break;
    default:
        break;
    }
}

void Lv2EditorBridge::timerCallback()
{
    // Hosts pass the plug-in's reports on at their own pace, often slower than the
    // meter looks for new blocks: while blocks keep coming, they are live now.
    const auto now = nowMs();
    // With staleAfterMs at 400, a block seen at 1000 ms keeps the time at 1300 ms current; at 1450
    // ms it is no longer refreshed and ages.
    if (now - lastBlockSeenMs <= staleAfterMs)
        model.lastBlockTimeMs.store (now);
}

void Lv2EditorBridge::idle() { eventLoop.processPendingEvents(); }

void Lv2EditorBridge::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Skipped while the host's own value is being applied, so it is not echoed back, and when the
    // host gave no write function.
    if (hostIsSettingParameters || host.write == nullptr)
        return;

    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (model.getParameters()[index]);
    if (parameter == nullptr)
        return;

    // The host is sent the parameter's real-range value as a plain float (format 0), not the
    // normalised one.
    const float real = parameter->convertFrom0to1 (newValue);
    host.write (host.controller, lv2_ports::firstParameter + static_cast<std::uint32_t> (index),
                sizeof (float), 0, &real);
}

void Lv2EditorBridge::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    touch (index, true);
}

void Lv2EditorBridge::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    touch (index, false);
}

void Lv2EditorBridge::touch (int parameterIndex, bool grabbed)
{
    // Touch is optional; without it, gestures are dropped.
    if (host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle,
                           lv2_ports::firstParameter + static_cast<std::uint32_t> (parameterIndex), grabbed);
}
