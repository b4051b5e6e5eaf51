// The editor's dialog and menu on a real (virtual) display, as a host shows them:
// they belong to the window, and the dialog takes typing from the start.
#include "EditorTestAccess.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

// The framework's own message dispatch on Linux (what a host's idle call runs).
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
// Declared here so the test can run the framework's own message queue one message at a time. The
// namespace depends on the framework's major version.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::detail::dispatchNextMessageOnSystemQueue;
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::dispatchNextMessageOnSystemQueue;
#endif

namespace
{
using Access = EditorTestAccess;
using testing_helpers::parameterValue;

// Pumps the system queue until the deadline passes. Passing true returns at once when nothing is
// pending, and the 5 ms sleep then keeps the loop from spinning.
void dispatchMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

// Each test gets a new processor and an editor shown as its own desktop window. The 300 ms of
// dispatch lets the window appear before tests look at peers or focus.
struct EditorWindow : ::testing::Test
{
    EditorWindow()
    {
        editor = std::make_unique<TORRIXAudioProcessorEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        dispatchMessagesFor (300);
    }

    // Returns the topmost modal component if it is an `AlertWindow`. It returns nullptr when
    // nothing is modal or something else is.
    juce::AlertWindow* openDialog()
    {
        Access::askForValue (*editor, params::attack.id);
        dispatchMessagesFor (300);
        auto* manager = juce::ModalComponentManager::getInstance();
        return manager->getNumModalComponents() > 0
                   ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0))
                   : nullptr;
    }

    // Declared before `editor`, so the processor is destroyed after the editor.
    TORRIXAudioProcessor processor;
    std::unique_ptr<TORRIXAudioProcessorEditor> editor;
};

// The `SafePointer` goes null once the dialog is deleted. The typed "3" must not reach the
// parameter, which stays at its default.
TEST_F (EditorWindow, TheValueDialogClosesAsCancelWhenTheWindowGoes)
{
    juce::Component::SafePointer<juce::AlertWindow> dialog (openDialog());
    ASSERT_NE (dialog.getComponent(), nullptr);
    dialog->getTextEditor ("value")->setText ("3", false);

    editor.reset();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    dispatchMessagesFor (200);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FLOAT_EQ (parameterValue (processor, params::attack.id), params::attack.defaultValue);
}

TEST_F (EditorWindow, TheMenuClosesWhenTheWindowGoes)
{
    Access::showMenuFor (*editor, params::threshold.id);
    dispatchMessagesFor (300);
    // `dismissAllActiveMenus` returns true only if a menu was open, so this first check proves the
    // menu opens at all.
    ASSERT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu did not open";
    dispatchMessagesFor (300);

    Access::showMenuFor (*editor, params::threshold.id);
    dispatchMessagesFor (300);
    editor.reset();
    dispatchMessagesFor (300);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu outlived the window";
}

TEST_F (EditorWindow, TypingGoesIntoTheDialogsFieldAndReturnTakesIt)
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("value");

    // The whole text must be selected so that the first typed key replaces the old value rather
    // than appending to it.
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));

    // Keys as the window system hands them to the dialog's window.
    auto* peer = dialog->getPeer();
    ASSERT_NE (peer, nullptr);
    // Keys go through the dialog's peer, so the test exercises focus routing instead of writing
    // into the field directly.
    for (const auto character : juce::String ("12.5"))
        peer->handleKeyPress (juce::KeyPress (character, {}, character));
    EXPECT_EQ (field->getText(), "12.5");

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The dispatch gives the confirmed value time to reach the parameter.
    dispatchMessagesFor (300);
    EXPECT_FLOAT_EQ (parameterValue (processor, params::attack.id), 12.5f);
}
} // namespace
