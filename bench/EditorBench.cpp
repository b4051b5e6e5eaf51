// What an open TORRIX window costs: one full frame (the editor and all its
// children, as the 33 ms repaint draws it) at normal and HiDPI scale, and the
// time from opening the window to its first frame with the glow (mask build included).
#include "PluginDriver.h"
#include "PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
/** An open window in its steady state: sweep over, audio passing, both glows lit. */
struct OpenWindow
{
    OpenWindow()
    {
        processor.outputActive.store (true);
        for (int i = 0; i < 40; ++i)
        {
            audioArrives();
            editor.timerCallback();
            if (auto* overlay = findOverlay())
                overlay->timerCallback();
        }
    }

    /** What a host's audio callback leaves behind for the editor: a fresh block. */
    void audioArrives() { processor.lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes()); }

    GlowOverlay* findOverlay() { return plugin_driver::findGlowOverlay (editor); }

    juce::ScopedJuceInitialiser_GUI juce;
    TORRIXAudioProcessor processor;
    TORRIXAudioProcessorEditor editor { processor };
};

void BM_EditorFrame (benchmark::State& state)
{
    OpenWindow window;
    const auto scale = static_cast<float> (state.range (0));
    juce::Image screen (juce::Image::ARGB, juce::roundToInt (400 * scale), juce::roundToInt (400 * scale),
                        true, juce::SoftwareImageType());
    juce::Graphics g (screen);
    g.addTransform (juce::AffineTransform::scale (scale));
    window.editor.paintEntireComponent (g, true);

    for (auto _ : state)
    {
        window.audioArrives();
        window.editor.timerCallback();
        window.findOverlay()->timerCallback();
        window.editor.paintEntireComponent (g, true);
    }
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
} // namespace

BENCHMARK (BM_EditorFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorOpenToFirstGlowFrame)->Unit (benchmark::kMillisecond);
