#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A click-through layer over the whole editor that paints a soft light around
    the device panel: a centre glow that swells once when the window opens and
    breathes while audio passes, and a smaller glow that follows the mouse.
    Both are cut away where the panel's silhouette lies, with an 8-pixel soft
    edge, so the light seems to come from behind the panel.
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

    /** Builds the cut-out mask for a glow buffer of the given size: 0 on the
        silhouette, rising over featherRadius pixels to 255 away from it. */
    static juce::Image buildMask (const juce::Image& shape, juce::Point<int> shapeOffset, int width,
                                  int height, int featherRadius);

    /** Applies the mask to the glow: kept where it is 255, cleared where 0, alpha scaled in between. */
    static void applyMask (juce::Image& glow, const juce::Image& mask);

    float getCentreLevel() const noexcept { return centreLevel; }
    float getPointerLevel() const noexcept { return pointerLevel; }
    float getBreathPhase() const noexcept { return breathPhase; }
    bool isPulseActive() const noexcept { return pulseActive; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    juce::Point<float> getPointerPosition() const noexcept { return pointerPosition; }
    const juce::Image& getGlowImage() const noexcept { return glowImage; }
    const juce::Image& getMaskImage() const noexcept { return maskImage; }

    static constexpr float visibleLevel = 0.001f;
    static constexpr float pointerDeadZone = 0.01f;

private:
    struct GlowStop
    {
        double position;
        juce::Colour colour;
        float alphaScale; // of the glow's level
    };

    void paintGlowInto (juce::Image& target, const juce::RectangleList<int>* clip) const;
    void fillRadialGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> centre,
                         float radius, float level, std::initializer_list<GlowStop> stops) const;
    void updateMask();
    static juce::RectangleList<int> areaNearLight (const juce::Image& mask, int grow);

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
    juce::RectangleList<int> visibleArea; // where the mask is above 0, found with the mask
    juce::RectangleList<int> drawnArea;   // the same grown by two pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};
