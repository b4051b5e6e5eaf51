#pragma once

#include "GlowOverlay.h"
#include "PluginProcessor.h"

// Drives the real plug-in from outside as a host and a user would: parameters set
// through the parameter objects, the window's glow found among its children, mouse
// events built for a component. Tests, tools and benchmarks share it.
namespace plugin_driver
{
/** Sets a parameter by its real value, as a host or the editor would. */
inline void setParameter (TORRIXAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (const TORRIXAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** The glow layer of an open window, or nullptr. */
inline GlowOverlay* findGlowOverlay (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* overlay = dynamic_cast<GlowOverlay*> (child))
            return overlay;
    return nullptr;
}

/** A mouse event at a position in the component's units, now. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now,
                             numberOfClicks, false);
}
} // namespace plugin_driver
