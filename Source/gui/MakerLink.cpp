/*
 * Presents the maker's mark to assistive technology as a titled, described hyperlink. Its press
 * action runs the stored callback, and mouse clicks pass through to the editor beneath.
 */
#include "MakerLink.h"

MakerLink::MakerLink (std::function<void()> openPage)
    : open (std::move (openPage))
{
    setTitle ("Torrix Audio products");
    setDescription ("Opens the maker's product page in the web browser");
    setInterceptsMouseClicks (false, false);
}

std::unique_ptr<juce::AccessibilityHandler> MakerLink::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::hyperlink,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] {
            if (open != nullptr)
                open();
        }));
}
