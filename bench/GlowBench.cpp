// The glow overlay's two costs: building the cut-out mask (once per size and
// silhouette) and drawing one frame (every 33 ms while the window is open:
// divide the frame time by 33.3 ms for its share of one core).
#include "gui/GlowMask.h"
#include "gui/GlowOverlay.h"

#include <BinaryData.h>

#include <benchmark/benchmark.h>

namespace
{
/** The panel body's 326 x 326 silhouette, as the editor hands it to the overlay. */
juce::Image panelSilhouette()
{
    return juce::ImageCache::getFromMemory (BinaryData::silhouette_png, BinaryData::silhouette_pngSize);
}

void BM_GlowMaskBuild (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto shape = panelSilhouette();

    for (auto _ : state)
        benchmark::DoNotOptimize (GlowMask::buildMask (shape, { 37, 37 }, 400, 400, 8));
}

void BM_GlowOverlayFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    GlowOverlay overlay;
    overlay.setBounds (0, 0, 400, 400);
    overlay.setShapeImage (panelSilhouette());
    overlay.setAudioActive (true);
    overlay.setPointerPosition (0.8f, 0.3f);
    for (int i = 0; i < 40; ++i)
        overlay.timerCallback(); // both glows lit, mask built at the first paint below

    juce::Image screen (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());
    juce::Graphics g (screen);
    overlay.paint (g);

    for (auto _ : state)
    {
        overlay.timerCallback();
        overlay.paint (g);
    }
}
} // namespace

BENCHMARK (BM_GlowMaskBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GlowOverlayFrame)->Unit (benchmark::kMillisecond);
