#pragma once

#include "gui/pixels/BilinearDoubler.h"
#include "gui/pixels/RadialGradientMap.h"
#include "gui/pixels/RendererMatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A click-through layer over the whole editor that paints a soft light around
    the device panel: a centre glow that swells once when the window opens and
    breathes while audio passes, and a smaller glow that follows the mouse.
    Both are cut away where the panel's silhouette lies, with an 8-pixel soft
    edge, so the light seems to come from behind the panel.

    It draws what it last committed to: a tick whose levels and pointer would not
    change the picture repaints nothing, and a tick that does repaints only where
    light can fall (outside the silhouette and its feather band). The glow buffer
    is kept between paints, so repainting something else beneath it costs a copy.
*/
class GlowOverlay final : public juce::Component, public juce::Timer
{
public:
    GlowOverlay();
    ~GlowOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** The silhouette whose non-transparent pixels cut the glow out; the mask is rebuilt at the next paint.
     */
    void setShapeImage (const juce::Image& image);
    void triggerPulse();
    void setAudioActive (bool isActive);
    /** Pointer position as fractions (0..1) of the overlay's size; moves under 1 % are ignored. */
    void setPointerPosition (float x, float y);

    /** Whether the glow is drawn with the shortcuts that reproduce the software
        renderer's pixels (see RendererMatch), where they match it; otherwise the
        renderer draws it all. On by default with a tested JUCE version. */
    void setRendererShortcuts (bool allowed);
    bool usesRendererShortcuts() const noexcept { return rendererShortcuts; }

    /** Where light can fall, in the overlay's coordinates: what a changed glow
        repaints. Whole tiles, so a handful of rectangles; empty before the mask. */
    const juce::RectangleList<int>& getLightArea() const noexcept { return lightArea; }

    float getCentreLevel() const noexcept { return centreLevel; }
    float getPointerLevel() const noexcept { return pointerLevel; }
    float getBreathPhase() const noexcept { return breathPhase; }
    bool isPulseActive() const noexcept { return pulseActive; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    juce::Point<float> getPointerPosition() const noexcept { return pointerPosition; }
    const juce::Image& getGlowImage() const noexcept { return glowImage; }
    const juce::Image& getMaskImage() const noexcept { return maskImage; }

    static constexpr float visibleLevel = 0.001f;
    static constexpr float drawnLevelStep = 1.0f / 512.0f; // a change smaller than this is not drawn
    static constexpr int lightTileSize = 8;
    static constexpr float pointerDeadZone = 0.01f;

private:
    struct GlowStop
    {
        double position;
        juce::Colour colour;
        float alphaScale; // of the glow's level
    };

    /** The levels and pointer position the picture shows. */
    struct DrawnState
    {
        float centreLevel = 0.0f;
        float pointerLevel = 0.0f;
        juce::Point<float> pointerPosition { 0.5f, 0.5f };
    };

    bool centreWouldLookDifferent() const;
    bool pointerWouldLookDifferent() const;
    bool wouldLookDifferent() const;
    void commitDrawnState();
    void renderGlowBuffer();
    void paintGlowWithShortcuts();
    /** Lets the renderer fill the glow over `area` (the rest of the buffer untouched). */
    void fillGlow (const juce::RectangleList<int>& area);
    void drawScaledCopy (juce::Graphics& g, float pixelScale);
    void drawDoubledCopy (juce::Graphics& g);
    juce::RectangleList<int> litArea() const;
    const juce::Image& updatedPointerLayer();
    juce::ColourGradient centreGlow (juce::Rectangle<int> bounds, float level) const;
    juce::ColourGradient radialGlow (juce::Point<float> centre, float radius, float level,
                                     std::initializer_list<GlowStop> stops) const;
    void fillPointerGlow (juce::Graphics& g, juce::Rectangle<int> bounds) const;
    void fillRadialGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> centre,
                         float radius, float level, std::initializer_list<GlowStop> stops) const;
    void updateMask();
    juce::Rectangle<int> pointerGlowBounds() const;

    juce::Point<float> shapeOffset { 37.0f, 37.0f };
    juce::Colour edgeColour { 0xffffffff };
    juce::Colour midColour { 0xfffff5ee };
    float breathStep = 0.14f;
    float pulseStep = 0.12f;
    float riseCoefficient = 0.05f;
    float fallCoefficient = 0.25f;
    float ambientLevel = 0.2f;
    float pointerGlowRadius = 0.25f;
    float peakLevel = 0.75f;
    float floorLevel = 0.0f;
    int featherRadius = 8;
    int frameRateHz = 30;

    juce::Image shapeImage;
    juce::Image glowImage;
    float breathPhase = 0.0f;
    float centreLevel = 0.0f;
    float pointerLevel = 0.0f;
    juce::Point<float> pointerPosition { 0.5f, 0.5f };
    bool pulseActive = false;
    float pulsePhase = 0.0f;
    bool audioActive = false;
    juce::Image maskImage;
    bool maskValid = false;
    juce::RectangleList<int> lightArea;      // whole tiles covering every pixel within two of light
    juce::RectangleList<int> unmaskedPixels; // exactly the pixels the mask does not clear
    juce::RectangleList<int> featherPixels;  // exactly the pixels the mask dims
    DrawnState drawn;
    bool glowBufferValid = false;
    RadialGradientMap centreGlowMap;       // the centre glow's colour-table places over the unmasked pixels
    juce::Image pointerLayer;              // the pointer glow alone, blended over the centre glow
    juce::Rectangle<int> pointerLayerArea; // beyond it the layer is transparent
    bool pointerLayerValid = false;
    juce::Image scaledGlow; // the buffer on the screen's pixels, at 2x and between whole scales
    float scaledGlowPixelScale = 0.0f;
    bool scaledGlowValid = false;
    BilinearDoubler doubler;
    bool rendererShortcuts = RendererMatch::isTestedJuceVersion();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};
