#pragma once

#include "GlowOverlay.h"
#include "GRMeter.h"
#include "gui/pixels/PictureOnScreen.h"
#include "MakerLink.h"
#include "PanelControl.h"
#include "PanelMath.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <functional>

/** TORRIX's window: a fixed 400 x 400 picture of the device panel.

    The editor draws the panel, the threshold ball, the knob pointers and the
    value read-outs itself and interprets the mouse itself. Its three sliders
    are invisible value holders that carry the attachments to the parameters.
    A 33 ms timer places the read-outs, plays the opening sweep, feeds the
    meter and the glow, and repaints.
*/
class TORRIXAudioProcessorEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit TORRIXAudioProcessorEditor (TORRIXAudioProcessor& processor);
    ~TORRIXAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Opens the maker's product page; replaceable so tests never start a browser. */
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& url) {
        url.launchInDefaultBrowser();
    };

    /** Pointer glow position for a point in editor coordinates: fractions of the
        size, rounded to whole units and held inside 0..1. */
    juce::Point<float> pointerFractionFor (juce::Point<float> editorPosition) const;

    static constexpr int editorSize = 400;
    static constexpr int timerIntervalMs = 33;
    static constexpr int sweepLengthTicks = 15;
    static constexpr float thresholdSweepOffsetDb = 10.5f;
    static constexpr float attackSweepOffsetMs = 7.5000005f; // 0.15 * 50 in single precision
    static constexpr float releaseSweepOffsetMs = 75.0f;
    static constexpr float knobTravelRadians = 4.5378561f;         // 260 degrees
    static constexpr float knobMinimumAngleRadians = 0.017453292f; // 1 degree
    static constexpr float knobDragPerUnit = 0.005f;               // of the range: 200 units for all of it
    static constexpr float thumbJumpDistance = 20.0f;
    static constexpr float fineDragFactor = 0.1f;       // of the usual speed, with Shift held
    static constexpr float wheelNotch = 50.0f / 256.0f; // what one click of a mouse wheel reports
    static constexpr double wheelGestureEndMs = 300.0;  // a pause that ends a burst of notches
    static constexpr float readoutFontHeight = 12.0f;
    static constexpr int readoutHeight = 20;
    static constexpr int readoutPadding = 12;
    static constexpr float readoutCornerSize = 4.0f;
    static constexpr juce::uint32 readoutBoxArgb = 0xd95a4632;
    static constexpr juce::uint32 fallbackGroundArgb = 0xfff0ebe5;
    static const char* const makerProductsUrl;

private:
    friend struct EditorTestAccess;

    const ParameterDefinition& definitionFor (const juce::Slider& slider) const;
    float parameterValueFor (const juce::Slider& slider) const;
    float proportionOf (const juce::Slider& slider) const;
    float thumbCentreY() const;
    float thumbCentreYForHover() const;
    panel::ThresholdTrack thresholdTrack() const;
    double thresholdForHeight (float y) const;
    juce::Rectangle<float> thumbArea (float centreY) const;
    juce::Rectangle<float> thresholdGrabZone() const;
    void updateReadout (juce::Label& label, const juce::Slider& slider);
    void placeReadouts();
    void advanceSweep();
    void endSweep();
    void refreshShownReadouts();
    std::array<bool, 3> hoverFlags() const;
    void repaintReadoutsLeft (std::array<bool, 3> hoverBefore);
    juce::Rectangle<int> pictureBoxOf (const juce::Slider& slider) const;
    PanelControl& neighbourOf (const PanelControl& control, bool forward);
    PanelControl* controlAt (juce::Point<float> position);
    void showMenuFor (PanelControl& control, juce::Point<int> position);
    juce::PopupMenu createMenuFor (PanelControl& control);
    void askForValue (PanelControl& control);
    void addNoiseFloorItem (juce::PopupMenu& menu, PanelControl& control);
    void endWheelGestureAfterAPause();
    void beginGesture (const juce::Slider& slider);
    void beginGesture (juce::RangedAudioParameter& parameter);
    void endGesture();
    void feedGlow (bool audioIsLive);
    void drawPanel (juce::Graphics& g);
    void drawPointer (juce::Graphics& g, const juce::Image& pointer, const juce::Slider& slider,
                      juce::Rectangle<float> knob, PictureOnScreen& onScreen);
    void drawReadout (juce::Graphics& g, const juce::Label& label) const;
    void dragKnob (juce::Slider& slider, juce::Label& label, float y);

    TORRIXAudioProcessor& audioProcessor;

    juce::Image backgroundImage;
    juce::Image attackPointerImage;
    juce::Image releasePointerImage;
    juce::Image thresholdThumbImage;

    juce::Rectangle<float> attackKnobBounds;
    juce::Rectangle<float> releaseKnobBounds;
    float thresholdTrackX = 0.0f;
    float thresholdTrackTop = 0.0f;
    float thresholdTrackBottom = 0.0f;

    bool draggingAttack = false;
    bool draggingRelease = false;
    bool draggingThreshold = false;
    bool fineDrag = false;      // the drag moves at fineDragFactor of its speed
    float fineDragValue = 0.0f; // a fine knob drag's value before the parameter's step
    float previousDragY = 0.0f; // the pointer at the last event of a ball drag
    float lastDragY = 0.0f;
    float dragStartThumbY = 0.0f;

    juce::Label attackValueLabel;
    juce::Label releaseValueLabel;
    juce::Label thresholdValueLabel;
    bool hoverAttack = false;
    bool hoverRelease = false;
    bool hoverThreshold = false;

    GRMeter grMeter;

    // Focus, keys and accessibility of the three controls, and the maker's link.
    std::unique_ptr<PanelControl> thresholdControl, attackControl, releaseControl;
    std::unique_ptr<MakerLink> makerLink;

    // A burst of wheel notches is one change gesture, ended by a pause.
    double lastWheelMs = 0.0;
    float wheelSteps = 0.0f;
    bool wheelGestureActive = false;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    std::unique_ptr<SliderAttachment> attackAttachment;
    std::unique_ptr<SliderAttachment> releaseAttachment;

    juce::Slider thresholdSlider;
    juce::Slider attackSlider;
    juce::Slider releaseSlider;

    std::unique_ptr<GlowOverlay> glowOverlay;
    juce::Image glowShapeImage;

    // The parameter whose change gesture a press began; the release ends it.
    juce::RangedAudioParameter* gestureParameter = nullptr;

    // The "Enter value" dialog while it is open: it belongs to this window.
    juce::Component::SafePointer<juce::AlertWindow> valueDialog;

    bool introActive = true;
    int introFrame = 0;

    // The panel scaled to the window at the screen's pixel scale, drawn once and
    // reused on every frame: the same pixels as scaling the 826-pixel picture anew.
    juce::Image scaledPanel;
    float scaledPanelPixelScale = 0.0f;

    // The ball and the turned pointers, each kept on the screen's pixels.
    PictureOnScreen ballOnScreen, attackPointerOnScreen, releasePointerOnScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TORRIXAudioProcessorEditor)
};
