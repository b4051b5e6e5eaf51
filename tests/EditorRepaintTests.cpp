/*
 * Checks that the editor asks to repaint only what changed, and that those repaints keep the
 * screen correct. RepaintFixture installs a RepaintRecorder as the editor's cached image, so
 * repaint requests collect in its area list. tick advances the editor, meter and overlay timers
 * together, and audioFlows sets the processor's atomics as the audio thread would while audio
 * runs. The last test keeps its own screen image. After each step it repaints only the recorded
 * areas into that image and compares it with a full snapshot, at several scales.
 */
#include "EditorTestAccess.h"
#include "gui/PluginEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Access = EditorTestAccess;
using testing_helpers::setParameter;

using plugin_driver::RepaintRecorder;

/** An open window with its three timers driven by hand, and a screen that is only
    ever repainted where the window asked, as a real window system does. */
struct RepaintFixture : ::testing::Test
{
    void SetUp() override
    {
        editor = std::make_unique<TORRIXAudioProcessorEditor> (processor);
        editor->setVisible (true); // repaint requests only travel up from visible components
        recorder = new RepaintRecorder (editor->getLocalBounds());
        // The editor takes ownership of the recorder, and every repaint request is added to
        // recorder->areas.
        editor->setCachedComponentImage (recorder);
    }

    // Replacing the cached image with null deletes the recorder.
    void TearDown() override { editor->setCachedComponentImage (nullptr); }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            editor->timerCallback();
            Access::meter (*editor).timerCallback();
            Access::overlay (*editor)->timerCallback();
        }
    }

    void audioFlows (float reductionDb)
    {
        // A timestamp of now makes the editor treat audio as arriving.
        processor.lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes());
        processor.outputActive.store (true);
        // Only the first channel's reduction is set.
        processor.gainReductionDb[0].store (reductionDb);
    }

    juce::Image fullRender (float scale)
    {
        // The true argument includes child components, and scale sets the resolution of the
        // snapshot.
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    void repaintScreen (juce::Image& screen, float scale)
    {
        plugin_driver::repaintRecordedAreas (*editor, *recorder, screen, scale);
    }

    void move (float x, float y) { editor->mouseMove (plugin_driver::mouseEventAt (*editor, { x, y })); }
    void press (float x, float y) { editor->mouseDown (plugin_driver::mouseEventAt (*editor, { x, y })); }
    void drag (float x, float y) { editor->mouseDrag (plugin_driver::mouseEventAt (*editor, { x, y })); }
    void release (float x, float y) { editor->mouseUp (plugin_driver::mouseEventAt (*editor, { x, y })); }

    TORRIXAudioProcessor processor;
    std::unique_ptr<TORRIXAudioProcessorEditor> editor;
    RepaintRecorder* recorder = nullptr; // owned by the editor
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differences = 0;
    // Compares whole rows, so the count is of rows that differ, not pixels. The tests only need it
    // to be zero.
    for (int y = 0; y < a.getHeight(); ++y)
        differences += std::memcmp (da.getLinePointer (y), db.getLinePointer (y),
                                    (size_t) (a.getWidth() * da.pixelStride)) != 0;
    return differences;
}

TEST_F (RepaintFixture, AnIdleWindowRepaintsNothing)
{
    tick (150); // the opening sweep and pulse are over, the pointer glow has settled
    // Discards the settling repaints, so only the next 60 ticks count.
    recorder->areas.clear();

    tick (60);
    EXPECT_TRUE (recorder->areas.isEmpty()) << recorder->areas.getBounds().toString();
}

TEST_F (RepaintFixture, ABreathingFrameRepaintsOnlyTheLightAndTheMeter)
{
    tick (150);
    recorder->areas.clear();

    audioFlows (12.0f);
    tick (3);
    ASSERT_FALSE (recorder->areas.isEmpty());

    // Nothing of the panel's controls is redrawn: the glow falls only outside the silhouette.
    for (const auto point : { juce::Point<int> (200, 182), juce::Point<int> (200, 262),
                              juce::Point<int> (124, 231), juce::Point<int> (200, 60) })
        EXPECT_FALSE (recorder->areas.containsPoint (point)) << point.toString();

    const auto meterColumn = Access::meter (*editor).getBounds();
    EXPECT_TRUE (recorder->areas.intersects (meterColumn));
    // The only places allowed to repaint are the overlay's light area and the meter column.
    const auto lightAndMeter = [&] {
        auto allowed = Access::overlay (*editor)->getLightArea();
        allowed.add (meterColumn);
        return allowed;
    }();
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (lightAndMeter.containsRectangle (area)) << area.toString();
}

TEST_F (RepaintFixture, TheScreenAlwaysEqualsAFullRepaint)
{
    for (const float scale : { 1.0f, 2.0f, 1.5f, 3.0f })
    {
        // A new editor and recorder for each scale. TearDown at the end of the loop detaches that
        // scale's recorder.
        SetUp();
        // The screen starts as a full render, so later partial repaints begin from a correct
        // image.
        auto screen = fullRender (scale);
        recorder->areas.clear();

        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            { "the opening sweep", [&] { tick (8); } },
            { "the sweep ends", [&] { tick (10); } },
            { "hover over attack",
              [&] {
                  move (200.0f, 182.0f);
                  tick();
              } },
            { "automation under the read-out",
              [&] {
                  setParameter (processor, params::attack.id, 33.3f);
                  tick();
              } },
            { "the mouse leaves", [&] { move (330.0f, 360.0f); } },
            { "hover over the ball",
              [&] {
                  move (124.0f, 272.0f);
                  tick();
              } },
            { "the ball's read-out follows automation",
              [&] {
                  setParameter (processor, params::threshold.id, -71.0f);
                  tick();
              } },
            { "a ball drag",
              [&] {
                  press (124.0f, 180.0f);
                  drag (124.0f, 230.0f);
                  tick();
              } },
            { "the release",
              [&] {
                  release (124.0f, 230.0f);
                  tick();
              } },
            { "a knob drag",
              [&] {
                  press (200.0f, 262.0f);
                  drag (200.0f, 240.0f);
                  tick (2);
                  release (200.0f, 240.0f);
              } },
            { "audio and gain reduction",
              [&] {
                  audioFlows (20.0f);
                  tick (6);
              } },
            { "a restored state",
              [&] {
                  setParameter (processor, params::threshold.id, -20.0f);
                  tick();
              } },
            { "audio stops",
              [&] {
                  // A last block time of 0 makes audio look long stopped.
                  processor.lastBlockTimeMs.store (0.0);
                  tick (40);
              } },
            { "settled", [&] { tick (120); } },
        };

        for (const auto& [what, step] : steps)
        {
            step();
            // Paints only the areas recorded since the last step into the kept screen.
            repaintScreen (screen, scale);
            // Any area the editor failed to request shows up as a differing row.
            ASSERT_EQ (differingPixels (screen, fullRender (scale)), 0) << what << " at scale " << scale;
        }
        TearDown();
    }
}
} // namespace
