#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The maker's mark on the panel as assistive technology meets it: a link that
    opens the maker's product page. The editor draws the mark and handles the
    mouse, so this component lets every click through and draws nothing. */
class MakerLink final : public juce::Component
{
public:
    explicit MakerLink (std::function<void()> openPage);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::function<void()> open;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakerLink)
};
