/*
 * Tests a compressor plugin's editor by calling its timer and mouse callbacks directly with built
 * events, and reads private state through EditorTestAccess. EditorFixture owns one processor for a
 * whole test and recreates the editor with open(). Most tests then run the whole opening sweep so
 * the sliders hold the parameter values. A table of mouse gestures is replayed from fixed starting
 * values and checked against parameters, hover flags and drag flags; the same table drives the
 * gesture-log test. Rendering tests swap the panel pictures for solid colours, snapshot the
 * editor, and then measure where ink lands or which way a pointer faces.
 */
#include "EditorTestAccess.h"
#include "gui/PluginEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Access = EditorTestAccess;
using testing_helpers::parameterValue;
using testing_helpers::setParameter;

struct MouseStep
{
    char kind; // m(ove), p(ress), d(rag), r(elease)
    // Positions are in editor pixels and are turned into events by plugin_driver::mouseEventAt.
    float x, y;
};

/** A gesture from the default values, and what it leaves: the parameters, and the
    read-out (hover) and drag flags of attack, release and threshold. */
struct MouseCase
{
    const char* what;
    std::vector<MouseStep> steps;
    // Expected parameter values after the last step, each compared within 1e-4.
    float threshold, attack, release;
    // Both arrays follow the order of EditorTestAccess::hoverFlags and dragFlags: attack, release,
    // threshold.
    std::array<bool, 3> hover;
    std::array<bool, 3> dragging;
};

const std::vector<MouseCase>& mouseCases()
{
    // Built on the first call and shared by two tests. Each case starts from threshold -68 dB,
    // attack 26 ms and release 200 ms. For the threshold, 25 pixels up moves the ball 14 dB, the
    // same 70 dB per 125 pixels the ball-drawing test shows: a press at y 262 followed by a drag
    // to y 237 gives -68 + 14 = -54.
    static const std::vector<MouseCase> cases = {

        { "hover in the knobs' overlap band shows both read-outs",
          { { 'm', 200, 220 } },
          -68.0f,
          26.0f,
          200.0f,
          { true, true, false },
          { false, false, false } },
        { "press in the overlap band drags attack",
          { { 'p', 200, 220 }, { 'd', 200, 200 } },
          -68.0f,
          31.0f,
          200.0f,
          { true, false, false },
          { true, false, false } },
        { "press inside a knob at x 150..159 drags the knob, not the threshold",
          { { 'p', 152, 280 }, { 'd', 152, 270 } },
          -68.0f,
          26.0f,
          224.8f,
          { false, true, false },
          { false, true, false } },
        { "press far above the ball jumps it to the top",
          { { 'p', 124, 140 } },
          -10.0f,
          26.0f,
          200.0f,
          { false, false, true },
          { false, false, true } },
        { "press below the track end sets the minimum",
          { { 'p', 100, 300 } },
          -80.0f,
          26.0f,
          200.0f,
          { false, false, true },
          { false, false, true } },
        { "press near the ball keeps the value",
          { { 'p', 124, 262 } },
          -68.0f,
          26.0f,
          200.0f,
          { false, false, true },
          { false, false, true } },
        { "drag after a near press moves the ball with the pointer",
          { { 'p', 124, 262 }, { 'd', 124, 237 } },
          -54.0f,
          26.0f,
          200.0f,
          { false, false, true },
          { false, false, true } },
        { "knob drag past the top sticks at the maximum, then comes straight back",
          { { 'p', 200, 182 }, { 'd', 200, 0 }, { 'd', 200, 10 } },
          -68.0f,
          47.5f,
          200.0f,
          { true, false, false },
          { true, false, false } },
        { "horizontal movement changes nothing",
          { { 'p', 200, 182 }, { 'd', 240, 182 }, { 'd', 160, 182 } },
          -68.0f,
          26.0f,
          200.0f,
          { true, false, false },
          { true, false, false } },
        { "a tiny knob step is lost",
          { { 'p', 200, 182 }, { 'd', 200, 181.9f }, { 'd', 200, 181.8f } },
          -68.0f,
          26.0f,
          200.0f,
          { true, false, false },
          { true, false, false } },
        { "a drag that starts outside every area changes nothing",
          { { 'p', 350, 40 }, { 'd', 200, 180 }, { 'd', 124, 200 } },
          -68.0f,
          26.0f,
          200.0f,
          { false, false, false },
          { false, false, false } },
        { "release clears every flag, even over a knob",
          { { 'p', 200, 182 }, { 'd', 200, 172 }, { 'r', 200, 172 } },
          -68.0f,
          28.5f,
          200.0f,
          { false, false, false },
          { false, false, false } },
    };
    return cases;
}

/** A processor with its editor open, as a host has them. */
struct EditorFixture : ::testing::Test
{
    // Replaces any earlier editor, so an editor from the previous case is destroyed first.
    void open() { editor = std::make_unique<TORRIXAudioProcessorEditor> (processor); }

    void finishSweep()
    {
        // Ticks through the whole opening sweep so the sliders end on the parameter values.
        for (int i = 0; i < TORRIXAudioProcessorEditor::sweepLengthTicks; ++i)
            editor->timerCallback();
    }

    juce::MouseEvent event (float x, float y) { return plugin_driver::mouseEventAt (*editor, { x, y }); }

    // The processor outlives each case in a test, so values left by an earlier case are reset here
    // before the new editor opens.
    void openAtDefaultsAfterTheSweep()
    {
        setParameter (processor, params::threshold.id, -68.0f);
        setParameter (processor, params::attack.id, 26.0f);
        setParameter (processor, params::release.id, 200.0f);
        open();
        finishSweep();
    }

    void play (const MouseStep& step)
    {
        // A kind outside m, p, d and r matches no case and does nothing.
        switch (step.kind)
        {
        case 'm':
            return move (step.x, step.y);
        case 'p':
            return press (step.x, step.y);
        case 'd':
            return drag (step.x, step.y);
        case 'r':
            return release (step.x, step.y);
        }
    }

    void move (float x, float y) { editor->mouseMove (event (x, y)); }
    void press (float x, float y) { editor->mouseDown (event (x, y)); }
    void drag (float x, float y) { editor->mouseDrag (event (x, y)); }
    void release (float x, float y) { editor->mouseUp (event (x, y)); }

    // Reads the processor's parameter, not the editor's slider.
    float value (const char* id) { return parameterValue (processor, id); }

    TORRIXAudioProcessor processor;
    std::unique_ptr<TORRIXAudioProcessorEditor> editor;
};

juce::Image renderEditor (juce::Component& editor, float scale = 1.0f)
{
    // Includes child components; at scale 2 the image is 800 by 800 pixels.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

//==============================================================================
TEST_F (EditorFixture, OpensAtFixedSizeWithSlidersBelowTheirValues)
{
    // The sliders start below their parameters (attack 18.5 against 26, release 125 against 200)
    // and move only when the sweep's timer ticks. The parameters themselves stay put.
    open();

    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());

    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::threshold.id).getValue(), -78.5f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::attack.id).getValue(), 18.5f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::release.id).getValue(), 125.0f);
    EXPECT_FLOAT_EQ (value (params::threshold.id), -68.0f);
    EXPECT_FLOAT_EQ (value (params::attack.id), 26.0f);
    EXPECT_FLOAT_EQ (value (params::release.id), 200.0f);

    for (const auto* id : { params::attack.id, params::release.id, params::threshold.id })
    {
        EXPECT_FALSE (Access::label (*editor, id).isVisible()) << id;
        EXPECT_TRUE (Access::label (*editor, id).getText().isEmpty()) << id;
        // The sliders hold values but take up no area; the editor itself handles the mouse.
        EXPECT_TRUE (Access::slider (*editor, id).getBounds().isEmpty()) << id;
    }

    // Back to front: meter, sliders, labels, the controls' focus and accessibility
    // layers with the maker's link, glow.
    const juce::Component* expectedOrder[] = {
        &Access::meter (*editor),
        &Access::slider (*editor, params::threshold.id),
        &Access::slider (*editor, params::attack.id),
        &Access::slider (*editor, params::release.id),
        &Access::label (*editor, params::attack.id),
        &Access::label (*editor, params::release.id),
        &Access::label (*editor, params::threshold.id),
        &Access::control (*editor, params::threshold.id),
        &Access::control (*editor, params::attack.id),
        &Access::control (*editor, params::release.id),
        &Access::makerLink (*editor),
        Access::overlay (*editor),
    };
    // An assert, so the loop never reads past the 12 expected children.
    ASSERT_EQ (editor->getNumChildComponents(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (editor->getChildComponent (i), expectedOrder[i]) << i;

    EXPECT_EQ (Access::meter (*editor).getBounds(), juce::Rectangle<int> (272, 158, 20, 140));
    EXPECT_EQ (Access::overlay (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
}

TEST_F (EditorFixture, OpeningAndClosingNeverChangesAParameter)
{
    struct Case
    {
        float threshold, attack, release;
    };

    for (const auto& c : { Case { -68.0f, 26.0f, 200.0f }, Case { -80.0f, 0.1f, 5.0f },
                           Case { -10.0f, 50.0f, 500.0f }, Case { -75.3f, 3.3f, 60.1f } })
    {
        setParameter (processor, params::threshold.id, c.threshold);
        setParameter (processor, params::attack.id, c.attack);
        setParameter (processor, params::release.id, c.release);

        // Closes the editor before the sweep, partway through it at tick 7, and long after it
        // ends.
        for (const int ticks : { 0, 7, 40 })
        {
            open();
            for (int i = 0; i < ticks; ++i)
                editor->timerCallback();
            editor.reset();

            EXPECT_FLOAT_EQ (value (params::threshold.id), c.threshold) << ticks;
            EXPECT_FLOAT_EQ (value (params::attack.id), c.attack) << ticks;
            EXPECT_FLOAT_EQ (value (params::release.id), c.release) << ticks;
        }
    }
}

TEST_F (EditorFixture, SweepEasesOntoTheTargetsOnTheFifteenthTick)
{
    open();
    auto& releaseSlider = Access::slider (*editor, params::release.id);

    for (int tick = 1; tick <= 15; ++tick)
    {
        editor->timerCallback();
        EXPECT_FLOAT_EQ (value (params::release.id), 200.0f) << tick;

        if (tick == 1)
        {
            // Eased-out sweep from 125 to 200: after tick 1 of 15 the fraction is 1 - (14/15)^2 ≈
            // 0.129, so about 134.7.
            EXPECT_NEAR (releaseSlider.getValue(), 125.0 + 75.0 * (1.0 - (14.0 / 15.0) * (14.0 / 15.0)),
                         0.051);
        }
        if (tick == 14)
        {
            EXPECT_LT (releaseSlider.getValue(), 200.0);
        }
    }

    EXPECT_FALSE (Access::introActive (*editor));
    // Exact equality: the last tick lands on the target with no rounding left over.
    EXPECT_EQ (releaseSlider.getValue(), 200.0);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::threshold.id).getValue(), -68.0f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::attack.id).getValue(), 26.0f);
}

TEST_F (EditorFixture, HostAutomationMovesTheControls)
{
    open();
    finishSweep();
    setParameter (processor, params::attack.id, 40.0f);
    // The slider follows without a timer tick.
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::attack.id).getValue(), 40.0f);
}

// A play head that reports a host's transport, or only the time as JUCE's Standalone does.
struct ScriptedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // Without transport, only the playing flag (false by default) is set and no tempo, which
        // is what the "time only" case relies on.
        if (hasTransport)
            info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }

    bool hasTransport = true;
    bool playing = false;
};

TEST_F (EditorFixture, MeterAndGlowShowTheAudioOnlyWhileTheHostPlaysIt)
{
    struct Case
    {
        const char* what;
        std::function<void (TORRIXAudioProcessor&, ScriptedPlayHead&)> host;
        bool live;
    };

    juce::MidiBuffer midi;
    auto block = testing_helpers::constantBuffer (2, 64, 0.5f);
    // Normal and bypassed calls both reuse the same 64-sample block of 0.5.
    auto process = [&] (TORRIXAudioProcessor& p) { p.processBlock (block, midi); };

    const Case cases[] = {
        { "transport stopped",
          [&] (auto& p, auto& head) {
              p.setPlayHead (&head);
              process (p);
          },
          false },
        { "transport playing",
          [&] (auto& p, auto& head) {
              head.playing = true;
              p.setPlayHead (&head);
              process (p);
          },
          true },
        { "no play head, blocks arriving", [&] (auto& p, auto&) { process (p); }, true },
        { "a position with the time only",
          [&] (auto& p, auto& head) {
              head.hasTransport = false;
              p.setPlayHead (&head);
              process (p);
          },
          true },
        { "blocks stopped arriving",
          [&] (auto& p, auto&) {
              process (p);
              // Backdates the last-block stamp written by the block to 150 ms ago, so the editor
              // sees audio as no longer arriving.
              p.lastBlockTimeMs.store (juce::Time::getMillisecondCounterHiRes() - 150.0);
          },
          false },
        { "host bypassing",
          [&] (auto& p, auto&) {
              process (p);
              p.processBlockBypassed (block, midi);
          },
          false },
        { "bypass lifted",
          [&] (auto& p, auto&) {
              p.processBlockBypassed (block, midi);
              process (p);
          },
          true },
    };

    for (const auto& c : cases)
    {
        TORRIXAudioProcessor p;
        ScriptedPlayHead head;
        p.prepareToPlay (48000.0, 64);
        c.host (p, head);
        // A stored 30 dB must read as 24 dB after one display step when live, and as 0 otherwise.
        p.gainReductionDb[0].store (30.0f);

        TORRIXAudioProcessorEditor window (p);
        window.timerCallback();
        Access::meter (window).stepDisplay();
        EXPECT_FLOAT_EQ (Access::meter (window).getDisplayDb(), c.live ? 24.0f : 0.0f) << c.what;

        auto* overlay = Access::overlay (window);
        const float phase = overlay->getBreathPhase();
        overlay->timerCallback();
        // The glow's phase moves on a timer tick only in live cases.
        EXPECT_EQ (overlay->getBreathPhase() != phase, c.live) << c.what << ": glow breathing";
        // head is destroyed before p, so p is detached from it first.
        p.setPlayHead (nullptr);
    }
}

TEST_F (EditorFixture, PointerGlowPositionIsHeldInsideTheWindow)
{
    open();
    // Points outside the window are held at the edges, 0 or 1 on each axis.
    EXPECT_EQ (editor->pointerFractionFor ({ -50.0f, -20.0f }), juce::Point<float> (0.0f, 0.0f));
    EXPECT_EQ (editor->pointerFractionFor ({ 900.0f, 500.0f }), juce::Point<float> (1.0f, 1.0f));
    // Fractions come out on whole pixels: 199.6 and 100.2 give exactly 200/400 and 100/400.
    EXPECT_EQ (editor->pointerFractionFor ({ 199.6f, 100.2f }), juce::Point<float> (0.5f, 0.25f));
}

//==============================================================================
/** Pixel bounds of everything in a region that differs from a plain ground. */
juce::Rectangle<int> boundsOfInk (const juce::Image& image, juce::Rectangle<int> region, juce::Colour ground)
{
    // Starts empty; the first differing pixel seeds it and later ones widen it by union. It stays
    // empty if every pixel matches the ground.
    juce::Rectangle<int> ink;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y) != ground)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    // Created without clearing, then filled with the colour over its full bounds.
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

TEST_F (EditorFixture, BallIsDrawnAtItsThresholdHeight)
{
    struct Case
    {
        float thresholdDb;
        int y;
    };

    // The ball's top edge moves 125 pixels for 70 dB. For -68 dB that is 274 - 12 × 125 / 70 ≈
    // 252.6, drawn at 252.
    for (const auto& c : { Case { -80.0f, 274 }, Case { -10.0f, 149 }, Case { -68.0f, 252 } })
    {
        setParameter (processor, params::threshold.id, c.thresholdDb);
        open();
        finishSweep();
        // A black panel at the picture's 826-pixel size, with the cached scaled copy dropped and
        // both pointers removed. That leaves the yellow ball as the only ink in the checked
        // region.
        Access::background (*editor) = solidImage (826, 826, juce::Colours::black);
        Access::forgetScaledPanel (*editor);
        Access::ball (*editor) = solidImage (87, 79, juce::Colours::yellow);
        Access::attackPointer (*editor) = {};
        Access::releasePointer (*editor) = {};
        Access::overlay (*editor)->setVisible (false);

        const auto image = renderEditor (*editor);
        EXPECT_EQ (boundsOfInk (image, { 60, 100, 120, 250 }, juce::Colours::black),
                   juce::Rectangle<int> (102, c.y, 43, 39))
            << c.thresholdDb;
    }
}

/** Bearing of the pointer mark around a knob centre, in degrees clockwise from up. */
float pointerBearing (const juce::Image& image, juce::Point<int> centre)
{
    // Brightness-weighted centroid of a 61 by 61 square around the centre, measured from pixel
    // centres.
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = centre.y - 30; y <= centre.y + 30; ++y)
        for (int x = centre.x - 30; x <= centre.x + 30; ++x)
        {
            const float w = image.getPixelAt (x, y).getBrightness();
            sumX += w * (x + 0.5 - centre.x);
            sumY += w * (y + 0.5 - centre.y);
            weight += w;
        }
    // atan2 of x against negated y, because image y grows downward; this makes 0° point up with
    // angles growing clockwise.
    const auto bearing = juce::radiansToDegrees (std::atan2 (sumX / weight, -(sumY / weight)));
    return static_cast<float> (bearing < 0 ? bearing + 360.0 : bearing);
}

TEST_F (EditorFixture, PointersTurnWithTheirValues)
{
    struct Case
    {
        float attack, release;
        float attackTurnDeg, releaseTurnDeg;
    };

    // Turn grows linearly from 1° at the minimum to 261° at the maximum. Attack 26 gives 1 + 260 ×
    // 25.9 / 49.9 ≈ 136°, release 200 gives 1 + 260 × 195 / 495 ≈ 103.4°.
    for (const auto& c :
         { Case { 0.1f, 5.0f, 1.0f, 1.0f }, Case { 50.0f, 500.0f, 261.0f, 261.0f },
           Case { 26.0f, 200.0f, 1.0f + 260.0f * 25.9f / 49.9f, 1.0f + 260.0f * 195.0f / 495.0f } })
    {
        setParameter (processor, params::attack.id, c.attack);
        setParameter (processor, params::release.id, c.release);
        open();
        finishSweep();
        Access::background (*editor) = solidImage (826, 826, juce::Colours::black);
        Access::forgetScaledPanel (*editor);
        Access::overlay (*editor)->setVisible (false);

        const auto image = renderEditor (*editor);
        // Turns are measured from 226°, so 136° of attack lands at 362 - 360 ≈ 2°.
        const auto expected = [] (float turn) { return std::fmod (226.0f + turn, 360.0f); };
        EXPECT_NEAR (pointerBearing (image, { 200, 182 }), expected (c.attackTurnDeg), 2.0f) << c.attack;
        EXPECT_NEAR (pointerBearing (image, { 200, 262 }), expected (c.releaseTurnDeg), 2.0f) << c.release;
    }
}

TEST_F (EditorFixture, MissingPanelShowsTheFallbackGroundAndText)
{
    open();
    finishSweep();
    // An empty background picture makes the editor draw its fallback ground and text.
    Access::background (*editor) = {};
    Access::overlay (*editor)->setVisible (false);

    const auto image = renderEditor (*editor);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xfff0ebe5));
    EXPECT_EQ (image.getPixelAt (395, 120), juce::Colour (0xfff0ebe5));

    int redPixels = 0;
    for (int x = 100; x < 300; ++x)
        for (int y = 190; y < 210; ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Counts strongly red pixels in the band where the fallback text is expected.
            redPixels += pixel.getRed() > 200 && pixel.getGreen() < 80 && pixel.getBlue() < 80;
        }
    EXPECT_GT (redPixels, 20);
    EXPECT_NE (boundsOfInk (image, { 95, 240, 55, 50 }, juce::Colour (0xfff0ebe5)),
               juce::Rectangle<int>()); // ball still drawn
}

TEST_F (EditorFixture, CachedPanelDrawsTheSamePixelsAsScalingEachFrame)
{
    open();
    finishSweep();
    Access::overlay (*editor)->setVisible (false);

    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        // The editor paints from its cached scaled panel; this snapshot is compared against a
        // panel scaled directly on every paint.
        const auto cached = renderEditor (*editor, scale);

        // The straightforward way: the 826-pixel picture scaled onto the window in every paint.
        juce::Image direct (juce::Image::ARGB, cached.getWidth(), cached.getHeight(), true,
                            juce::SoftwareImageType());
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colours::white);
            const auto& panel = Access::background (*editor);
            g.drawImage (panel, 0, 0, 400, 400, 0, 0, panel.getWidth(), panel.getHeight());
        }

        // Compare away from the ball, pointers and meter, which the editor draws on top.
        int differences = 0;
        for (const auto& area :
             { juce::Rectangle<int> (0, 0, 400, 125), juce::Rectangle<int> (0, 340, 400, 60) })
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    // Samples one device pixel per logical pixel; at scale 1.5, logical x 1 reads
                    // device pixel 1 and x 3 reads pixel 4.
                    const auto px = (int) (static_cast<float> (x) * scale),
                               py = (int) (static_cast<float> (y) * scale);
                    differences += cached.getPixelAt (px, py) != direct.getPixelAt (px, py);
                }
        // Pixels must match exactly, not just approximately.
        EXPECT_EQ (differences, 0) << "scale " << scale;
    }
}

//==============================================================================
TEST_F (EditorFixture, ReadoutsAppearBesideTheControlUnderTheMouse)
{
    setParameter (processor, params::threshold.id, -80.0f);
    open();
    finishSweep();

    // At -80 dB the ball's top is at y 274 and it is 39 pixels tall, so y 294 is near its middle.
    move (124.0f, 294.0f); // on the ball at -80 dB
    EXPECT_TRUE (Access::hoverFlags (*editor)[2]);
    editor->timerCallback();

    const auto& label = Access::label (*editor, params::threshold.id);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "-80.0 dB");
    // The label sits 13 pixels above the ball's top, 274 - 13 = 261; at -10 dB it is 149 - 13 =
    // 136.
    EXPECT_EQ (label.getPosition(), juce::Point<int> (130, 261));
    EXPECT_EQ (label.getHeight(), 20);
    // Width is the text's width in a 12-point font plus 12 pixels of padding.
    EXPECT_EQ (label.getWidth(), juce::Font (12.0f).getStringWidth ("-80.0 dB") + 12);

    move (200.0f, 182.0f); // over the attack knob only
    editor->timerCallback();
    // Leaving the ball hides the threshold read-out once the timer ticks.
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (Access::label (*editor, params::attack.id).getText(), "26.0 ms");
    EXPECT_EQ (Access::label (*editor, params::attack.id).getY(), 133);

    release (200.0f, 182.0f);
    // A release clears the hover flags even though the pointer still rests on the knob.
    EXPECT_EQ (Access::hoverFlags (*editor), (std::array<bool, 3> { false, false, false }));
    editor->timerCallback();
    EXPECT_FALSE (Access::label (*editor, params::attack.id).isVisible());
}

TEST_F (EditorFixture, AReadoutGoesWhenThePointerLeavesTheWindowFromItsControl)
{
    open();
    finishSweep();
    const auto& label = Access::label (*editor, params::attack.id);

    move (200.0f, 182.0f); // over the attack knob
    editor->timerCallback();
    ASSERT_TRUE (label.isVisible());

    // Leaving the window clears hover straight away; the label disappears on the next tick.
    editor->mouseExit (event (200.0f, 182.0f));
    EXPECT_EQ (Access::hoverFlags (*editor), (std::array<bool, 3> { false, false, false }));
    editor->timerCallback();
    EXPECT_FALSE (label.isVisible());
}

TEST_F (EditorFixture, ThresholdReadoutFollowsTheBallToTheTop)
{
    setParameter (processor, params::threshold.id, -10.0f);
    open();
    finishSweep();
    move (124.0f, 169.0f);
    editor->timerCallback();
    EXPECT_EQ (Access::label (*editor, params::threshold.id).getPosition(), juce::Point<int> (130, 136));
}

TEST_F (EditorFixture, MouseCasesFromPressToRelease)
{
    for (const auto& c : mouseCases())
    {
        // Each case gets a fresh editor on the shared processor, with its parameters reset first.
        openAtDefaultsAfterTheSweep();

        for (const auto& step : c.steps)
            play (step);

        EXPECT_NEAR (value (params::threshold.id), c.threshold, 1.0e-4f) << c.what;
        EXPECT_NEAR (value (params::attack.id), c.attack, 1.0e-4f) << c.what;
        EXPECT_NEAR (value (params::release.id), c.release, 1.0e-4f) << c.what;
        EXPECT_EQ (Access::hoverFlags (*editor), c.hover) << c.what;
        EXPECT_EQ (Access::dragFlags (*editor), c.dragging) << c.what;
        editor.reset();
    }
}

TEST_F (EditorFixture, MakersMarkOpensThePageOnReleaseOnly)
{
    open();
    finishSweep();
    juce::StringArray opened;
    // Replaces the page opener, so only URLs are collected.
    editor->openWebPage = [&] (const juce::URL& url) { opened.add (url.toString (false)); };

    press (200, 60);
    EXPECT_TRUE (opened.isEmpty());
    release (200, 60);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], TORRIXAudioProcessorEditor::makerProductsUrl);

    press (200, 182); // a knob drag that ends on the mark still opens it
    drag (200, 60);
    // What counts is where the release happens, not where the press began. x 219 is inside the
    // mark and x 220 is outside.
    release (219, 95);
    EXPECT_EQ (opened.size(), 2);

    release (220, 95); // just outside
    EXPECT_EQ (opened.size(), 2);

    move (210, 40);
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (300, 40);
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor());
}

TEST_F (EditorFixture, ClosingTheWindowMidDragKeepsTheLastValue)
{
    open();
    finishSweep();
    press (200, 262);
    drag (200, 242);
    const float during = value (params::release.id);
    // Twenty pixels up from release 200.
    EXPECT_NEAR (during, 249.5f, 1.0e-3f);

    editor.reset();
    // Closing the editor neither moves the value back nor forward.
    EXPECT_EQ (value (params::release.id), during);

    // The attachments are gone: moving the parameter now touches no freed slider.
    setParameter (processor, params::release.id, 300.0f);
    EXPECT_FLOAT_EQ (value (params::release.id), 300.0f);
}

TEST_F (EditorFixture, CreateEditorTwiceGivesIndependentWindowsOnTheSameParameters)
{
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    ASSERT_NE (dynamic_cast<TORRIXAudioProcessorEditor*> (first.get()), nullptr);
    first.reset();
    // Tells the processor its editor has gone before it is asked for another one.
    processor.editorBeingDeleted (nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getWidth(), 400);
}
using ParameterEventLog = testing_helpers::GestureLog;

bool isOneGesture (const std::string& events)
{
    // One begin, then any number of values, then one end: "be" and "bvve" pass, while "bvee" fails
    // because its first character other than v sits before the last position. An empty log fails
    // the size check.
    return events.size() >= 2 && events.front() == 'b' && events.back() == 'e' &&
           events.find_first_not_of ('v', 1) == events.size() - 1;
}

TEST_F (EditorFixture, EveryDragIsOneChangeGestureEndedByReleaseOrClose)
{
    for (const bool closeMidDrag : { false, true })
    {
        for (const auto& c : mouseCases())
        {
            openAtDefaultsAfterTheSweep();
            ParameterEventLog log (processor);
            // Records the drag flags right after each press, so hover-only cases leave every flag
            // false and expect empty logs.
            std::array<bool, 3> pressed {}; // attack, release, threshold: the drag the press began

            for (const auto& step : c.steps)
            {
                play (step);
                if (step.kind == 'p')
                    pressed = Access::dragFlags (*editor);
            }

            if (closeMidDrag)
                editor.reset();
            else
                release (c.steps.back().x, c.steps.back().y);

            // Reorders the flags into the log's order: threshold, attack, release.
            const std::array<bool, 3> gestured { pressed[2], pressed[0], pressed[1] };
            for (size_t i = 0; i < 3; ++i)
            {
                if (gestured[i])
                    EXPECT_TRUE (isOneGesture (log.events[i]))
                        << c.what << ", parameter " << i << ": " << log.events[i];
                else
                    EXPECT_EQ (log.events[i], "") << c.what << ", parameter " << i;
            }
            // In the close case the editor is already gone, and resetting an empty unique_ptr does
            // nothing.
            editor.reset();
        }
    }
}

TEST_F (EditorFixture, AJumpingBallBeginsItsGestureBeforeItsFirstValue)
{
    openAtDefaultsAfterTheSweep();
    ParameterEventLog log (processor);
    press (124.0f, 180.0f); // far above the ball: it jumps
    // The press logs begin before the jumped value, and the end comes only on release.
    EXPECT_EQ (log.events[0], "bv");
    release (124.0f, 180.0f);
    EXPECT_EQ (log.events[0], "bve");
}

TEST_F (EditorFixture, AVisibleReadoutShowsItsControlsValueNow)
{
    open();
    for (int i = 0; i < 5; ++i)
        editor->timerCallback();
    // The hover starts while the sweep is still moving attack; the text must end on the final
    // value, not the one at hover time.
    move (200.0f, 182.0f); // over attack while the sweep still moves it
    finishSweep();
    EXPECT_EQ (Access::label (*editor, params::attack.id).getText(), "26.0 ms");

    setParameter (processor, params::attack.id, 33.0f); // automation under a resting mouse
    // With the mouse at rest, one tick brings the text up to date with the automated value.
    editor->timerCallback();
    EXPECT_EQ (Access::label (*editor, params::attack.id).getText(), "33.0 ms");
}

TEST_F (EditorFixture, SweepEndsOnTheValuesAtItsEnd)
{
    open();
    for (int i = 0; i < 5; ++i)
        editor->timerCallback();

    setParameter (processor, params::threshold.id, -40.0f);
    setParameter (processor, params::attack.id, 40.0f);
    juce::MemoryBlock restored;
    {
        TORRIXAudioProcessor other;
        setParameter (other, params::release.id, 300.0f);
        setParameter (other, params::threshold.id, -40.0f);
        setParameter (other, params::attack.id, 40.0f);
        other.getStateInformation (restored);
    }
    // Restores release 300 from another processor's state in the middle of the sweep. The sweep
    // must end on that value, not on the one it started toward.
    processor.setStateInformation (restored.getData(), (int) restored.getSize());

    finishSweep();
    EXPECT_FALSE (Access::introActive (*editor));
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::threshold.id).getValue(), -40.0f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::attack.id).getValue(), 40.0f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::release.id).getValue(), 300.0f);
}

TEST_F (EditorFixture, APressDuringTheSweepEndsItAndDragsFromTheRealValue)
{
    open();
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();

    press (200.0f, 182.0f);
    // A press ends the sweep at once and puts every slider on its parameter's value.
    EXPECT_FALSE (Access::introActive (*editor));
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::threshold.id).getValue(), -68.0f);
    EXPECT_FLOAT_EQ ((float) Access::slider (*editor, params::release.id).getValue(), 200.0f);

    drag (200.0f, 172.0f); // ten units up: 5 % of the range
    // The drag starts from the real 26 ms, not a swept value, so it matches the 28.5 ms of the
    // same drag from rest in the mouse cases.
    EXPECT_NEAR (value (params::attack.id), 28.5f, 1.0e-4f);
    release (200.0f, 172.0f);
}

} // namespace
