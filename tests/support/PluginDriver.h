#pragma once

#include "gui/GlowOverlay.h"
#include "plugin/PluginProcessor.h"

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

/** The first child of a component of the given type, or nullptr. */
template <typename ChildType>
ChildType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<ChildType*> (child))
            return found;
    return nullptr;
}

/** The glow layer of an open window, or nullptr. */
inline GlowOverlay* findGlowOverlay (juce::Component& editor) { return findChild<GlowOverlay> (editor); }

/** A mouse event at a position in the component's units, now. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now,
                             numberOfClicks, false);
}

/** Stands in for a window's screen: set on a component with
    setCachedComponentImage, it records every area the component and its
    children ask to have repainted, and paints nothing itself. */
struct RepaintRecorder final : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Rectangle<int> bounds)
        : wholeArea (bounds)
    {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (wholeArea);
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::Rectangle<int> wholeArea;
    juce::RectangleList<int> areas;
};

/** Repaints a screen image of the component, at a pixel scale, only where the
    recorder says; then forgets them. It paints as JUCE's Linux window does: all
    dirty areas in one pass, on a picture of their bounds whose origin is the
    bounds' corner, clipped to the areas. */
inline void repaintRecordedAreas (juce::Component& component, RepaintRecorder& recorder, juce::Image& screen,
                                  float scale)
{
    juce::RectangleList<int> pixels;
    for (const auto& area : recorder.areas)
        pixels.add (area * scale);
    recorder.areas.clear();
    pixels.clipTo (screen.getBounds());
    if (pixels.isEmpty())
        return;

    const auto bounds = pixels.getBounds();
    auto clip = pixels;
    clip.offsetAll (-bounds.getX(), -bounds.getY());
    auto region = screen.getClippedImage (bounds); // shares the screen's pixels
    juce::LowLevelGraphicsSoftwareRenderer context (region, -bounds.getPosition(), clip);
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    component.paintEntireComponent (g, true);
}
} // namespace plugin_driver
