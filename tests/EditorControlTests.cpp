/*
 * Drives the editor's controls through its mouse, wheel, keyboard, menu and accessibility entry
 * points, and checks the parameter values and host gestures that result. ControlsFixture owns one
 * processor and its editor, and runs the editor timer through the opening sweep before any input.
 * GestureLog renders each parameter's begin, value and end events as a string such as "bve", so
 * one gesture per action can be checked. Cases share the fixture, so each case first sets its
 * parameters with setParameter. MenuHost stands in for a host context and records which host menu
 * items ran.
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

using testing_helpers::GestureLog;

struct ControlsFixture : ::testing::Test
{
    ControlsFixture()
    {
        // Runs the timer sweepLengthTicks times, so every test starts after the opening sweep.
        for (int i = 0; i < TORRIXAudioProcessorEditor::sweepLengthTicks; ++i)
            editor.timerCallback();
    }

    juce::MouseEvent at (float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        return plugin_driver::mouseEventAt (editor, { x, y }, mods, clicks);
    }

    float value (const juce::String& id) { return parameterValue (processor, id); }

    /** The parameter's own rounding of a value: clamped and on the 0.1 step. */
    float snapped (const juce::String& id, float v)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The round trip through the normalised range applies the parameter's own clamping and
        // step, so expected values match what the parameter can store.
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (v));
    }

    TORRIXAudioProcessor processor;
    TORRIXAudioProcessorEditor editor { processor };
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

struct ControlSpot
{
    const char* id;
    float x, y; // inside the control's press area
};

// The points inside each control that the tests press, wheel and double-click on.
const ControlSpot spots[] = { { params::threshold.id, 124.0f, 250.0f },
                              { params::attack.id, 200.0f, 182.0f },
                              { params::release.id, 200.0f, 262.0f } };

const ParameterDefinition& definitionOf (const juce::String& id)
{
    // Any id other than threshold or attack maps to release.
    return id == params::threshold.id ? params::threshold
                                      : (id == params::attack.id ? params::attack : params::release);
}

TEST_F (ControlsFixture, DoubleClickResetsToTheDefaultInOneGesture)
{
    for (const auto& spot : spots)
    {
        const auto& definition = definitionOf (spot.id);
        // One unit above the minimum, so the reset has something to move.
        setParameter (processor, spot.id, definition.minimum + 1.0f);
        GestureLog log (processor);
        editor.mouseDoubleClick (at (spot.x, spot.y, {}, 2));
        EXPECT_FLOAT_EQ (value (spot.id), definition.defaultValue) << spot.id;
        // One begin, one value change and one end: the reset arrives as a single gesture.
        EXPECT_EQ (log.of (spot.id), "bve") << spot.id;
    }
}

TEST_F (ControlsFixture, ShiftDragsAtATenthOfTheSpeed)
{
    struct Case
    {
        const char* what;
        const char* id;
        float pressY, dragY;
        juce::ModifierKeys mods;
        float expected;
    };

    // For -68 dB this comes to about 272.6, the y of the threshold ball.
    const float ballY = 294.0f - 125.0f * (12.0f / 70.0f); // -68 dB
    // Twenty pixels up moves attack by 20 x 49.9 x 0.005 = 4.99, giving 30.99. With Shift it moves
    // a tenth of that, giving 26.499. On the ball, 25 pixels down lowers the threshold by 14 dB
    // plainly and by 1.4 dB with Shift.
    const Case cases[] = {
        { "attack, twenty units up", params::attack.id, 182.0f, 162.0f, {}, 26.0f + 20.0f * 49.9f * 0.005f },
        { "attack, fine", params::attack.id, 182.0f, 162.0f, shift, 26.0f + 20.0f * 49.9f * 0.0005f },
        { "release, fine and down", params::release.id, 262.0f, 282.0f, shift,
          200.0f - 20.0f * 495.0f * 0.0005f },
        { "ball, fine", params::threshold.id, ballY, ballY + 25.0f, shift, -68.0f - 1.4f },
        { "ball, plain", params::threshold.id, ballY, ballY + 25.0f, {}, -68.0f - 14.0f },
    };

    for (const auto& c : cases)
    {
        setParameter (processor, params::threshold.id, -68.0f);
        setParameter (processor, params::attack.id, 26.0f);
        setParameter (processor, params::release.id, 200.0f);

        const float x = juce::String (c.id) == params::threshold.id ? 124.0f : 200.0f;
        editor.mouseDown (at (x, c.pressY));
        for (int step = 1; step <= 10; ++step) // fine steps add up although each is below 0.1
            editor.mouseDrag (at (x, c.pressY + (c.dragY - c.pressY) * (float) step / 10.0f, c.mods));
        editor.mouseUp (at (x, c.dragY));

        // The result is compared with the snapped expectation. The 0.051 tolerance allows for the
        // half step lost to rounding to 0.1.
        EXPECT_NEAR (value (c.id), snapped (c.id, c.expected), 0.051f) << c.what;
    }

    // Shift pressed mid-drag changes the speed from there on: no jump.
    setParameter (processor, params::threshold.id, -68.0f);
    editor.mouseDown (at (124.0f, ballY));
    editor.mouseDrag (at (124.0f, ballY + 10.0f));
    const float plainPart = value (params::threshold.id);
    editor.mouseDrag (at (124.0f, ballY + 20.0f, shift));
    editor.mouseUp (at (124.0f, ballY + 20.0f));
    // The first 10 pixels without Shift lower the threshold by 5.6 dB.
    EXPECT_NEAR (plainPart, -68.0f - 5.6f, 0.051f);
    // The next 10 pixels with Shift add only 0.56 dB, measured from where the plain part ended, so
    // the value doesn't jump.
    EXPECT_NEAR (value (params::threshold.id), plainPart - 0.56f, 0.051f);
}

TEST_F (ControlsFixture, TheWheelMovesOneNotchOrOneStepAndABurstIsOneGesture)
{
    juce::MouseWheelDetails notchUp {};
    notchUp.deltaY = TORRIXAudioProcessorEditor::wheelNotch;

    for (const auto& spot : spots)
    {
        const auto& definition = definitionOf (spot.id);
        for (const bool fine : { false, true })
        {
            setParameter (processor, spot.id, definition.defaultValue);
            // A plain notch moves the value by one hundredth of its range, and a fine notch by
            // 0.1. Either is then rounded as the parameter rounds.
            const float expected =
                snapped (spot.id, definition.defaultValue +
                                      (fine ? 0.1f : 0.01f * (definition.maximum - definition.minimum)));
            editor.mouseWheelMove (at (spot.x, spot.y, fine ? shift : juce::ModifierKeys()), notchUp);
            EXPECT_NEAR (value (spot.id), expected, 1.0e-4f) << spot.id << (fine ? ", fine" : "");
        }
    }

    // Waits past the gesture-end timeout, so the gesture left open by the notches above closes
    // before the log starts.
    juce::Thread::sleep (static_cast<int> (TORRIXAudioProcessorEditor::wheelGestureEndMs) + 50);
    editor.timerCallback(); // the notches above were a burst of their own
    setParameter (processor, params::release.id, 200.0f);
    GestureLog log (processor);
    for (int notch = 0; notch < 3; ++notch)
        editor.mouseWheelMove (at (200.0f, 262.0f), notchUp);
    // The timer runs while the burst is still inside the timeout, so the gesture stays open.
    editor.timerCallback();
    EXPECT_EQ (log.of (params::release.id), "bvvv"); // still open during the burst

    juce::Thread::sleep (static_cast<int> (TORRIXAudioProcessorEditor::wheelGestureEndMs) + 50);
    // Past the timeout, the timer ends the gesture: one begin, three values and one end.
    editor.timerCallback();
    EXPECT_EQ (log.of (params::release.id), "bvvve");
    // Three notches up from 200 land on 215 within one rounding step.
    EXPECT_NEAR (value (params::release.id), 215.0f, 0.051f);
}

TEST_F (ControlsFixture, KeysMoveTheFocusedControl)
{
    struct Case
    {
        juce::KeyPress key;
        float threshold; // from -68 dB each time
    };

    // From -68 dB, an arrow key moves 0.7 dB, Shift with an arrow 0.1 dB, and Page Up or Down 7
    // dB. Home and End go to -80 and -10.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), -67.3f },
        { juce::KeyPress (juce::KeyPress::rightKey), -67.3f },
        { juce::KeyPress (juce::KeyPress::downKey), -68.7f },
        { juce::KeyPress (juce::KeyPress::leftKey), -68.7f },
        { juce::KeyPress (juce::KeyPress::upKey, shift, 0), -67.9f },
        { juce::KeyPress (juce::KeyPress::downKey, shift, 0), -68.1f },
        { juce::KeyPress (juce::KeyPress::pageUpKey), -61.0f },
        { juce::KeyPress (juce::KeyPress::pageDownKey), -75.0f },
        { juce::KeyPress (juce::KeyPress::homeKey), -80.0f },
        { juce::KeyPress (juce::KeyPress::endKey), -10.0f },
    };

    auto& control = Access::control (editor, params::threshold.id);
    for (const auto& c : cases)
    {
        setParameter (processor, params::threshold.id, -68.0f);
        GestureLog log (processor);
        EXPECT_TRUE (control.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_NEAR (value (params::threshold.id), c.threshold, 1.0e-4f) << c.key.getTextDescription();
        EXPECT_EQ (log.of (params::threshold.id), "bve") << c.key.getTextDescription();
    }

    EXPECT_FALSE (control.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); // the host's transport
}

TEST_F (ControlsFixture, TabVisitsThresholdAttackRelease)
{
    // The editor is the focus container, so its traverser gives the order of the controls.
    EXPECT_TRUE (editor.isKeyboardFocusContainer());
    const auto order = editor.createKeyboardFocusTraverser()->getAllComponents (&editor);
    const std::vector<juce::Component*> expected { &Access::control (editor, params::threshold.id),
                                                   &Access::control (editor, params::attack.id),
                                                   &Access::control (editor, params::release.id) };
    EXPECT_EQ (order, expected);

    // Tab and Shift+Tab go round the three.
    struct Step
    {
        const char* from;
        bool forward;
        const char* to;
    };
    // Both directions wrap: Tab from release reaches threshold, and Shift+Tab from threshold
    // reaches release.
    for (const auto& step : { Step { params::threshold.id, true, params::attack.id },
                              Step { params::attack.id, true, params::release.id },
                              Step { params::release.id, true, params::threshold.id },
                              Step { params::threshold.id, false, params::release.id },
                              Step { params::attack.id, false, params::threshold.id } })
        EXPECT_EQ (&Access::neighbourOf (editor, step.from, step.forward), &Access::control (editor, step.to))
            << step.from << (step.forward ? " Tab" : " Shift+Tab");

    bool tabbed = false;
    // Replacing onTab lets the test see the Tab key being handed on with forward set to true.
    Access::control (editor, params::attack.id).onTab = [&] (bool forward) { tabbed = forward; };
    EXPECT_TRUE (
        Access::control (editor, params::attack.id).keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (tabbed);
}

/** A host that offers a menu for each parameter, with the given item texts (none:
    an empty menu, as some VST3 hosts give), or no menu at all. */
struct MenuHost : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu menu;
            for (const auto& text : items)
                menu.addItem (text, [&chosen = host.chosen, text] { chosen.add (text); });
            return menu;
        }
        void showNativeMenu (juce::Point<int>) const override { host.chosen.add ("native"); }

        Menu (juce::StringArray i, const MenuHost& h)
            : items (std::move (i))
            , host (h)
        {}

        juce::StringArray items;
        // A reference, so the menu must not outlive the MenuHost that made it.
        const MenuHost& host;
    };

    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        // An empty pointer stands for a host that offers no menu.
        if (! offersMenus)
            return {};
        return std::make_unique<Menu> (items, *this);
    }

    bool offersMenus = true;
    juce::StringArray items;
    mutable juce::StringArray chosen;
};

TEST_F (ControlsFixture, OurMenuItemsAreAlwaysThereAndTheHostsFollowThem)
{
    // Built from UTF-8 bytes so the text matches the editor's item exactly.
    const juce::String enterValue = juce::String::fromUTF8 ("Enter value\xe2\x80\xa6");
    struct Case
    {
        const char* host;
        bool offersMenus;
        juce::StringArray hostItems;
        juce::StringArray expected; // item texts, "-" for a separator
    };

    // The separator appears only when the host adds items after the editor's own. An empty host
    // menu adds nothing.
    const Case cases[] = {
        { "no host context", false, {}, { "Reset to default", enterValue } },
        { "an empty host menu", true, {}, { "Reset to default", enterValue } },
        { "a host menu with items",
          true,
          { "Show automation", "Learn MIDI" },
          { "Reset to default", enterValue, "-", "Show automation", "Learn MIDI" } },
    };

    for (const auto& c : cases)
    {
        MenuHost host;
        host.offersMenus = c.offersMenus;
        host.items = c.hostItems;
        // The first case removes the host context altogether.
        editor.setHostContext (juce::String (c.host) == "no host context" ? nullptr : &host);

        for (const auto* id : { params::threshold.id, params::release.id })
        {
            auto menu = Access::menuFor (editor, id);
            juce::StringArray texts;
            for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            {
                texts.add (item.getItem().isSeparator ? juce::String ("-") : item.getItem().text);
                // Runs the host's first item once for each of the two parameters visited, which is
                // why chosen later holds it twice.
                if (item.getItem().text == "Show automation")
                    item.getItem().action();
            }
            auto expected = c.expected;
            // Only threshold has the noise-floor item, placed third. With no audio yet, its text
            // says so.
            if (juce::String (id) == params::threshold.id)
                expected.insert (2, "Set from the noise floor (not enough audio yet)");
            EXPECT_EQ (texts, expected) << c.host << ", " << id;
        }
        EXPECT_EQ (host.chosen,
                   juce::StringArray (c.hostItems.isEmpty()
                                          ? juce::StringArray()
                                          : juce::StringArray ("Show automation", "Show automation")))
            << c.host << ": the host's items do what the host says";
    }
    // Clears the context so the editor holds no pointer to the host destroyed at the end of the
    // loop.
    editor.setHostContext (nullptr);
}

TEST_F (ControlsFixture, TheThresholdMenuSetsItFromTheRecentNoiseFloorInOneGesture)
{
    // Gives a default, disabled item when the menu has no noise-floor entry.
    auto noiseFloorItem = [this] {
        auto menu = Access::menuFor (editor, params::threshold.id);
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().text.startsWith ("Set from the noise floor"))
                return item.getItem();
        return juce::PopupMenu::Item();
    };
    auto play = [this] (const juce::AudioBuffer<float>& audio) {
        // processInBlocks writes into the buffer, and the argument is const, so it works on a
        // copy.
        auto copy = audio;
        testing_helpers::processInBlocks (processor, copy, 512);
    };

    processor.prepareToPlay (48000.0, 512);
    // Before any audio has been heard, the item is disabled.
    EXPECT_FALSE (noiseFloorItem().isEnabled);

    // Bursts at -11 dB over a steady floor at -75 dB: the threshold goes about 7 dB
    // over it, where the gate cuts it in full.
    play (testing_helpers::burstsOverNoiseFloor (5 * 48000, 48000.0, 1, 1.0));
    const auto item = noiseFloorItem();
    ASSERT_TRUE (item.isEnabled) << item.text;
    EXPECT_EQ (item.text, "Set from the noise floor (-68.2 dB)");
    GestureLog log (processor);
    item.action();
    EXPECT_FLOAT_EQ (value (params::threshold.id), -68.2f);
    EXPECT_EQ (log.of (params::threshold.id), "bve");

    // Only the last ten seconds count: steady noise since then has no floor to find.
    juce::Random random (5);
    // Eleven seconds of uniform noise within ±0.05 fill the whole ten-second window and push the
    // bursts out of it.
    play (testing_helpers::makeBuffer (2, 11 * 48000,
                                       [&] (int, int) { return 0.1f * random.nextFloat() - 0.05f; }));
    EXPECT_FALSE (noiseFloorItem().isEnabled);
    EXPECT_EQ (noiseFloorItem().text, "Set from the noise floor (no clear noise floor)");

    // A window whose audio runs in another instance (an LV2 host's) offers what that
    // instance learnt, whatever this one has heard.
    processor.showSuggestionLearntElsewhere (NoiseFloorAnalysis::Verdict::suggested, -51.5f);
    ASSERT_TRUE (noiseFloorItem().isEnabled);
    EXPECT_EQ (noiseFloorItem().text, "Set from the noise floor (-51.5 dB)");
    // Choosing the item sets the threshold to the value it shows.
    noiseFloorItem().action();
    EXPECT_FLOAT_EQ (value (params::threshold.id), -51.5f);
    processor.showSuggestionLearntElsewhere (NoiseFloorAnalysis::Verdict::silent, -51.5f);
    EXPECT_EQ (noiseFloorItem().text, "Set from the noise floor (nothing but digital silence)");
}

TEST_F (ControlsFixture, TheMenuResetsOrTakesATypedValue)
{
    auto menu = Access::menuFor (editor, params::attack.id);
    juce::StringArray texts;
    std::vector<std::function<void()>> actions;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        texts.add (item.getItem().text);
        actions.push_back (item.getItem().action);
    }
    EXPECT_EQ (texts,
               juce::StringArray ("Reset to default", juce::String::fromUTF8 ("Enter value\xe2\x80\xa6")));

    setParameter (processor, params::attack.id, 3.0f);
    GestureLog log (processor);
    // The first action is the reset, and 26 is attack's default.
    actions[0]();
    EXPECT_FLOAT_EQ (value (params::attack.id), 26.0f);
    EXPECT_EQ (log.of (params::attack.id), "bve");

    struct Typed
    {
        const ParameterDefinition& definition;
        const char* text;
        std::optional<float> value;
    };

    // Accepted: a number with or without the parameter's unit, with or without a space before the
    // unit, with surrounding spaces, or with a leading dot. Refused: letters, an empty string, a
    // double sign, the wrong unit, and two decimal points.
    const Typed typed[] = {
        { params::threshold, "-40", -40.0f },
        { params::threshold, "-40 dB", -40.0f },
        { params::threshold, " -40dB ", -40.0f },
        { params::attack, "12.5 ms", 12.5f },
        { params::attack, ".5", 0.5f },
        { params::threshold, "abc", std::nullopt },
        { params::threshold, "", std::nullopt },
        { params::threshold, "--3", std::nullopt },
        { params::threshold, "-40 ms", std::nullopt },
        { params::release, "1.2.3", std::nullopt },
    };

    for (const auto& t : typed)
        EXPECT_EQ (params::valueFromText (t.definition, t.text), t.value) << t.text;
}

TEST_F (ControlsFixture, AssistiveTechnologyFindsSlidersAMeterAndALink)
{
    for (const auto& spot : spots)
    {
        const auto& definition = definitionOf (spot.id);
        // The handlers the framework asks for once a window is on screen.
        const auto handler = Access::control (editor, spot.id).createAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << spot.id;
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
        EXPECT_EQ (handler->getTitle(), definition.name);

        auto* valueInterface = handler->getValueInterface();
        ASSERT_NE (valueInterface, nullptr);
        EXPECT_FALSE (valueInterface->isReadOnly());
        EXPECT_EQ (valueInterface->getCurrentValueAsString(),
                   params::valueText (definition, definition.defaultValue));
        const auto range = valueInterface->getRange();
        EXPECT_FLOAT_EQ ((float) range.getMinimumValue(), definition.minimum);
        EXPECT_FLOAT_EQ ((float) range.getMaximumValue(), definition.maximum);
        // The same 0.1 step the parameters round to.
        EXPECT_FLOAT_EQ ((float) range.getInterval(), 0.1f);

        GestureLog log (processor);
        valueInterface->setValue (definition.minimum + 2.0); // what increment and decrement use too
        EXPECT_FLOAT_EQ (value (spot.id), definition.minimum + 2.0f);
        EXPECT_EQ (log.of (spot.id), "bve");
    }

    auto& meter = Access::meter (editor);
    // Sixty display steps let the shown value reach the 24 dB set here.
    meter.setGainReduction (24.0f);
    for (int i = 0; i < 60; ++i)
        meter.stepDisplay();
    const auto meterHandler = meter.createAccessibilityHandler();
    ASSERT_NE (meterHandler, nullptr);
    EXPECT_TRUE (meterHandler->getValueInterface()->isReadOnly());
    EXPECT_EQ (meterHandler->getValueInterface()->getCurrentValueAsString(), "24.0 dB");
    EXPECT_EQ (meterHandler->getTitle(), "Gain reduction");

    juce::StringArray opened;
    // Replacing openWebPage keeps a press from opening a browser and records the URL instead.
    editor.openWebPage = [&] (const juce::URL& url) { opened.add (url.toString (false)); };
    const auto link = Access::makerLink (editor).createAccessibilityHandler();
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->getRole(), juce::AccessibilityRole::hyperlink);
    EXPECT_TRUE (link->getActions().invoke (juce::AccessibilityActionType::press));
    // Exactly one press, exactly one URL.
    EXPECT_EQ (opened, juce::StringArray (TORRIXAudioProcessorEditor::makerProductsUrl));
}
} // namespace
