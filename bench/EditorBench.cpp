// What an open TORRIX window costs, drawn the way a window system draws it: after
// the timers tick, only the areas the window asked to have repainted.
//   - a whole frame (everything drawn, as before dirty areas), the baseline;
//   - a breathing frame: audio flowing, the glow and the meter moving, mouse still;
//   - a frame where only the pointer glow moves;
//   - an idle tick: no audio, mouse still, everything settled;
// at normal and HiDPI scale, and the time from opening the window to its first
// frame with the glow (mask build included).
#include "gui/PluginEditor.h"
#include "PluginDriver.h"

#include <benchmark/benchmark.h>

namespace
{
/** An open window with its timers driven by hand, drawn into a screen image. */
struct OpenWindow
{
    explicit OpenWindow (float pixelScale)
        : scale (pixelScale)
        , screen (juce::Image::ARGB, juce::roundToInt (400 * scale), juce::roundToInt (400 * scale), true,
                  juce::SoftwareImageType())
    {
        editor.setVisible (true);
        editor.setCachedComponentImage (recorder =
                                            new plugin_driver::RepaintRecorder (editor.getLocalBounds()));
        tick (150); // sweep and pulse over, pointer glow settled
        drawWhole();
    }

    ~OpenWindow() { editor.setCachedComponentImage (nullptr); }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            editor.timerCallback();
            plugin_driver::findChild<GRMeter> (editor)->timerCallback();
            plugin_driver::findGlowOverlay (editor)->timerCallback();
        }
    }

    /** What a host's audio callback leaves behind for the editor. */
    void audioFlows (float reductionDb)
    {
        processor.lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes());
        processor.outputActive.store (true);
        processor.gainReductionDb[0].store (reductionDb);
    }

    void drawDirtyAreas() { plugin_driver::repaintRecordedAreas (editor, *recorder, screen, scale); }

    void drawWhole()
    {
        recorder->areas.clear();
        juce::Graphics g (screen);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TORRIXAudioProcessor processor;
    TORRIXAudioProcessorEditor editor { processor };
    plugin_driver::RepaintRecorder* recorder = nullptr; // owned by the editor
    float scale;
    juce::Image screen;
};

void BM_EditorFrame (benchmark::State& state)
{
    OpenWindow window (static_cast<float> (state.range (0)));
    int frame = 0;
    for (auto _ : state)
    {
        window.audioFlows (static_cast<float> (frame++ % 24));
        window.tick();
        window.drawWhole();
    }
}

void BM_BreathingFrame (benchmark::State& state)
{
    OpenWindow window (static_cast<float> (state.range (0)));
    int frame = 0;
    for (auto _ : state)
    {
        window.audioFlows (static_cast<float> (frame++ % 24)); // the meter rises and falls
        window.tick();
        window.drawDirtyAreas();
    }
}

void BM_PointerGlowFrame (benchmark::State& state)
{
    OpenWindow window (static_cast<float> (state.range (0)));
    auto* overlay = plugin_driver::findGlowOverlay (window.editor);
    int frame = 0;
    for (auto _ : state)
    {
        // The mouse wanders around the window's edge, where the pointer glow shows.
        const float along = static_cast<float> (frame++ % 50) / 50.0f;
        overlay->setPointerPosition (along, 0.05f);
        overlay->timerCallback();
        window.drawDirtyAreas();
    }
}

void BM_IdleTick (benchmark::State& state)
{
    OpenWindow window (static_cast<float> (state.range (0)));
    for (auto _ : state)
    {
        window.tick();
        window.drawDirtyAreas();
    }
    if (! window.recorder->areas.isEmpty())
        state.SkipWithError ("an idle tick asked for a repaint");
}

void BM_EditorOpenToFirstGlowFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TORRIXAudioProcessor processor;
    juce::Image screen (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        TORRIXAudioProcessorEditor editor (processor);
        editor.timerCallback();
        plugin_driver::findGlowOverlay (editor)
            ->timerCallback(); // lifts the pulse above the drawing threshold

        juce::Graphics g (screen);
        editor.paintEntireComponent (g, true);
    }
}

void scales (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (BM_EditorFrame)->Apply (scales);
BENCHMARK (BM_BreathingFrame)->Apply (scales);
BENCHMARK (BM_PointerGlowFrame)->Apply (scales);
BENCHMARK (BM_IdleTick)->Apply (scales);
BENCHMARK (BM_EditorOpenToFirstGlowFrame)->Unit (benchmark::kMillisecond);
