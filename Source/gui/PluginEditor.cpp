/*
 * Draws the whole panel itself and turns mouse, wheel, keyboard and menu input into parameter
 * changes. Three sliders, each bound to its parameter by a SliderAttachment, hold the values that
 * paint() shows as the threshold ball and the two knob pointers. Mouse drags set those sliders
 * synchronously inside a begin/end gesture tracked in gestureParameter. PanelControl children
 * carry keyboard focus, accessibility and the menu's target. A repeating timer feeds the
 * gain-reduction meter and the glow overlay, closes idle wheel gestures, places hover read-outs
 * and runs the opening sweep, and repaints are kept to each control's picture box or read-out box.
 */
#include "PluginEditor.h"

#include <BinaryData.h>

#include <utility>

#ifndef TORRIX_MAKER_PRODUCTS_URL
// Used only when the build does not define its own products address.
#define TORRIX_MAKER_PRODUCTS_URL "https://torrix-audio.example/products"
#endif

const char* const TORRIXAudioProcessorEditor::makerProductsUrl = TORRIX_MAKER_PRODUCTS_URL;

namespace
{
// The maker's mark in window units. A click released inside it opens the products page, the
// pointer becomes a hand over it, and the MakerLink sits exactly on it.
const juce::Rectangle<int> makerMarkArea { 180, 31, 40, 65 };

// Loads go through JUCE's ImageCache, so repeated loads of the same data share an image. A failed
// load gives an invalid image, and every drawing path checks for that.
juce::Image loadImage (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

juce::Font readoutFont()
{
#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 builds fonts from FontOptions; older versions take the height directly. Either way
    // the result has the read-out height.
    return juce::Font (juce::FontOptions (TORRIXAudioProcessorEditor::readoutFontHeight));
#else
    return juce::Font (TORRIXAudioProcessorEditor::readoutFontHeight);
#endif
}

int textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 measures text through GlyphArrangement instead of Font::getStringWidth. Either way
    // the result is a whole-pixel width, used to size the read-out boxes.
    return juce::GlyphArrangement::getStringWidthInt (font, text);
#else
    return font.getStringWidth (text);
#endif
}

} // namespace

const ParameterDefinition& TORRIXAudioProcessorEditor::definitionFor (const juce::Slider& slider) const
{
    // Matching is by identity, and any slider that is neither threshold nor attack is treated as
    // release.
    if (&slider == &thresholdSlider)
        return params::threshold;
    return &slider == &attackSlider ? params::attack : params::release;
}

float TORRIXAudioProcessorEditor::parameterValueFor (const juce::Slider& slider) const
{
    // Reads the parameter's stored real value rather than the slider's. The sweep aims at the
    // parameter while the slider still shows a swept value.
    return audioProcessor.parameters.getRawParameterValue (definitionFor (slider).id)->load();
}

//==============================================================================
TORRIXAudioProcessorEditor::TORRIXAudioProcessorEditor (TORRIXAudioProcessor& p)
    : AudioProcessorEditor (p)
    , audioProcessor (p)
{
    backgroundImage = loadImage (BinaryData::panel_png, BinaryData::panel_pngSize);
    attackPointerImage = loadImage (BinaryData::attack_pointer_png, BinaryData::attack_pointer_pngSize);
    releasePointerImage = loadImage (BinaryData::release_pointer_png, BinaryData::release_pointer_pngSize);
    thresholdThumbImage = loadImage (BinaryData::ball_png, BinaryData::ball_pngSize);

    // setSize calls resized() at once, before the overlay exists, which is why resized() checks
    // for it.
    setSize (editorSize, editorSize);

    // All geometry is in window units. Each knob's 100-unit square is both its hover area and its
    // press area. The ball runs along x 124 from y 169 at the maximum to y 294 at the minimum.
    attackKnobBounds = { 150.0f, 132.0f, 100.0f, 100.0f };
    releaseKnobBounds = { 150.0f, 212.0f, 100.0f, 100.0f };
    thresholdTrackX = 124.0f;
    thresholdTrackTop = 169.0f;
    thresholdTrackBottom = 294.0f;

    grMeter.setNumDots (20);
    grMeter.setBounds (272, 158, 20, 140);
    addAndMakeVisible (grMeter);

    for (auto* slider : { &thresholdSlider, &attackSlider, &releaseSlider })
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // addChildComponent leaves each slider hidden until resized() shows it. The controls'
        // pictures come from paint(), not from the sliders.
        addChildComponent (*slider);
    }
    thresholdSlider.setSliderStyle (juce::Slider::LinearVertical);
    for (auto* knob : { &attackSlider, &releaseSlider })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // These rotary settings cover a full turn. paint() computes the pointer's angle from
        // proportionOf and the knob angle constants instead.
        knob->setRotaryParameters (0.0f, 6.2831855f, false);
    }

    auto& parameters = audioProcessor.parameters;
    // Each attachment keeps its slider and parameter in step both ways. A slider value set with
    // sendNotificationSync reaches the parameter immediately.
    thresholdAttachment =
        std::make_unique<SliderAttachment> (parameters, params::threshold.id, thresholdSlider);
    attackAttachment = std::make_unique<SliderAttachment> (parameters, params::attack.id, attackSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (parameters, params::release.id, releaseSlider);

    // A value that moves (a drag, automation, a restored state) redraws its control.
    for (auto* slider : { &thresholdSlider, &attackSlider, &releaseSlider })
        slider->onValueChange = [this, slider] { repaint (pictureBoxOf (*slider)); };

    // The labels only carry the read-out texts and boxes; paint() draws them.
    for (auto* label : { &attackValueLabel, &releaseValueLabel, &thresholdValueLabel })
    {
        label->setFont (readoutFont());
        label->setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
        // Added, then hidden: placeReadouts shows a label only while its control is hovered, and
        // drawReadout skips hidden labels.
        label->setVisible (false);
        label->toFront (false);
    }

    // The controls for the keyboard and assistive technology, over their pictures,
    // in Tab order; the maker's link over its mark.
    auto makeControl = [&] (juce::Slider& slider, const ParameterDefinition& definition, int order) {
        auto control = std::make_unique<PanelControl> (*parameters.getParameter (definition.id), definition);
        // Placed over the slider's picture box, so the focus mark outlines the ball's whole track
        // or the knob's full reach.
        control->setBounds (pictureBoxOf (slider));
        // Orders 1, 2, 3 give threshold, attack, release. neighbourOf follows the same cycle once
        // a control has the focus.
        control->setExplicitFocusOrder (order);
        // Repaints only the control's box, enough to show or remove the focus mark.
        control->onFocusChange = [this, c = control.get()] { repaint (c->getBounds()); };
        control->onTab = [this, c = control.get()] (bool forward) {
            neighbourOf (*c, forward).grabKeyboardFocus();
        };
        addAndMakeVisible (*control);
        return control;
    };
    thresholdControl = makeControl (thresholdSlider, params::threshold, 1);
    attackControl = makeControl (attackSlider, params::attack, 2);
    releaseControl = makeControl (releaseSlider, params::release, 3);

    // The accessibility press and a mouse release over the mark both go through openWebPage. With
    // no opener set, neither does anything.
    makerLink = std::make_unique<MakerLink> ([this] {
        if (openWebPage != nullptr)
            openWebPage (juce::URL (makerProductsUrl));
    });
    makerLink->setBounds (makerMarkArea);
    addAndMakeVisible (*makerLink);

    // As a keyboard focus container the editor passes focus among the controls in explicit order.
    // Wanting focus itself lets keyPressed catch the first Tab before any control has it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true); // for the first Tab

    glowShapeImage = loadImage (BinaryData::silhouette_png, BinaryData::silhouette_pngSize);

    glowOverlay = std::make_unique<GlowOverlay>();
    // The overlay's mask is built from this silhouette at its next paint, so setting it before the
    // bounds is fine.
    glowOverlay->setShapeImage (glowShapeImage);
    glowOverlay->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*glowOverlay);
    glowOverlay->setBounds (0, 0, editorSize, editorSize);
    // Raised above the controls and read-outs so the glow covers everything. Because it ignores
    // clicks, input still reaches the editor.
    glowOverlay->toFront (false);
    // Starts the one-off swell as the window opens.
    glowOverlay->triggerPulse();

    // Opening sweep: start each control below its value without telling the
    // parameters; the timer eases the controls back onto the parameters' values.
    thresholdSlider.setValue (parameterValueFor (thresholdSlider) - thresholdSweepOffsetDb,
                              juce::dontSendNotification);
    // Each slider starts below its parameter's value by its own offset. advanceSweep eases it back
    // over sweepLengthTicks ticks.
    attackSlider.setValue (parameterValueFor (attackSlider) - attackSweepOffsetMs,
                           juce::dontSendNotification);
    releaseSlider.setValue (parameterValueFor (releaseSlider) - releaseSweepOffsetMs,
                            juce::dontSendNotification);

    // One timer drives the meter, wheel-gesture timeout, read-outs, sweep and glow. Each tick runs
    // them in timerCallback's fixed order.
    startTimer (timerIntervalMs);
}

TORRIXAudioProcessorEditor::~TORRIXAudioProcessorEditor()
{
    // A menu or dialog of this window goes with it (the dialog as Cancel): the
    // framework leaves a menu whose target has gone open, answering nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    // getComponent() is null once the dialog has already closed, and deleting null does nothing.
    delete valueDialog.getComponent();

    // The timer stops first so no tick runs during teardown. Ending any open gesture means the
    // host never sees a begin without an end.
    stopTimer();
    endGesture();
    glowOverlay.reset();

    // The sliders are declared after the attachments, so they would be destroyed
    // first; an attachment must let go of its slider while the slider still exists.
    thresholdAttachment.reset();
    attackAttachment.reset();
    releaseAttachment.reset();

    // Runs after this editor's images are no longer needed here, so cache entries nobody holds are
    // freed.
    juce::ImageCache::releaseUnusedImages();
}

void TORRIXAudioProcessorEditor::resized()
{
    for (juce::Component* child :
         { static_cast<juce::Component*> (&grMeter), static_cast<juce::Component*> (&thresholdSlider),
           static_cast<juce::Component*> (&attackSlider), static_cast<juce::Component*> (&releaseSlider) })
        child->setVisible (true);

    // Null during the constructor's setSize, which calls resized() before the overlay is made.
    if (glowOverlay != nullptr)
    {
        glowOverlay->setBounds (getLocalBounds());
        glowOverlay->setVisible (true);
        // Re-raised on every resize so the overlay stays above any child shown since.
        glowOverlay->toFront (false);
    }
}

//==============================================================================
float TORRIXAudioProcessorEditor::proportionOf (const juce::Slider& slider) const
{
    // Uses the slider's value, not the parameter's, so during the sweep the pictures follow the
    // swept values.
    return panel::proportionOf (static_cast<float> (slider.getValue()), slider.getMinimum(),
                                slider.getMaximum());
}

panel::ThresholdTrack TORRIXAudioProcessorEditor::thresholdTrack() const
{
    return { thresholdTrackTop, thresholdTrackBottom };
}

float TORRIXAudioProcessorEditor::thumbCentreY() const
{
    // Example: on the 169..294 track, a value 40 % of the way up its range puts the centre at 294
    // − 125 × 0.4 = 244.
    return thresholdTrack().centreY (proportionOf (thresholdSlider));
}

float TORRIXAudioProcessorEditor::thumbCentreYForHover() const
{
    // Computed in float throughout for the hover test, while paint() uses thumbCentreY.
    return thresholdTrack().centreYForHover (static_cast<float> (thresholdSlider.getValue()),
                                             static_cast<float> (thresholdSlider.getMinimum()),
                                             static_cast<float> (thresholdSlider.getMaximum()));
}

double TORRIXAudioProcessorEditor::thresholdForHeight (float y) const
{
    // valueAt clamps first, so heights above the top give the maximum and heights below the bottom
    // give the minimum.
    return thresholdTrack().valueAt (y, thresholdSlider.getMinimum(), thresholdSlider.getMaximum());
}

juce::Rectangle<float> TORRIXAudioProcessorEditor::thumbArea (float centreY) const
{
    // The ball is drawn at half size, so its hit box is half the image's width and height, centred
    // on the track at centreY. A 40 × 40 image gives a 20 × 20 box.
    const float w = 0.5f * static_cast<float> (thresholdThumbImage.getWidth());
    const float h = 0.5f * static_cast<float> (thresholdThumbImage.getHeight());
    return { thresholdTrackX - 0.5f * w, centreY - 0.5f * h, w, h };
}

juce::Rectangle<float> TORRIXAudioProcessorEditor::thresholdGrabZone() const
{
    // The grab zone is 35 units either side of the track and runs from 40 above its top to 10
    // below its bottom: 175 tall for the default 125-unit track.
    return { thresholdTrackX - 35.0f, thresholdTrackTop - 40.0f, 70.0f,
             thresholdTrackBottom - thresholdTrackTop + 50.0f };
}

juce::Point<float> TORRIXAudioProcessorEditor::pointerFractionFor (juce::Point<float> position) const
{
    // Rounded to whole units, divided by the window size and held to 0..1. x = 200 in a 400-wide
    // window gives 0.5, and a mouse at x = −12 is pinned to 0.
    const auto x = static_cast<float> (juce::roundToInt (position.x)) / static_cast<float> (getWidth());
    const auto y = static_cast<float> (juce::roundToInt (position.y)) / static_cast<float> (getHeight());
    return { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
}

//==============================================================================
void TORRIXAudioProcessorEditor::paint (juce::Graphics& g)
{
    drawPanel (g);

    if (thresholdThumbImage.isValid())
    {
        const int w = thresholdThumbImage.getWidth();
        const int h = thresholdThumbImage.getHeight();
        // The ball is drawn at half size. Its corner sits a quarter of the image size left of and
        // above the centre, truncated to whole units, and the scale maps the full image onto the
        // truncated size. A 45-wide image shows 22 wide, scaled by 22/45.
        const auto x = static_cast<int> (thresholdTrackX - 0.25f * static_cast<float> (w));
        const auto y = static_cast<int> (thumbCentreY() - 0.25f * static_cast<float> (h));
        const auto shownWidth = static_cast<int> (0.5f * static_cast<float> (w));
        const auto shownHeight = static_cast<int> (0.5f * static_cast<float> (h));
        ballOnScreen.draw (
            g, thresholdThumbImage,
            juce::AffineTransform::scale (static_cast<float> (shownWidth) / static_cast<float> (w),
                                          static_cast<float> (shownHeight) / static_cast<float> (h))
                .translated (static_cast<float> (x), static_cast<float> (y)),
            getLocalBounds());
    }

    drawPointer (g, attackPointerImage, attackSlider, attackKnobBounds, attackPointerOnScreen);
    drawPointer (g, releasePointerImage, releaseSlider, releaseKnobBounds, releasePointerOnScreen);

    // Read-outs are drawn last, over the ball and pointers.
    if (hoverAttack)
        drawReadout (g, attackValueLabel);
    if (hoverRelease)
        drawReadout (g, releaseValueLabel);
    if (hoverThreshold)
        drawReadout (g, thresholdValueLabel);
}

void TORRIXAudioProcessorEditor::drawPanel (juce::Graphics& g)
{
    if (! backgroundImage.isValid())
    {
        g.fillAll (juce::Colour (fallbackGroundArgb));
        g.setColour (juce::Colours::red);
        g.drawFittedText ("BACKGROUND PNG NOT FOUND", getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    // The physical pixel scale, for example 1.5 on a 150 % display.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::roundToInt (static_cast<float> (getWidth()) * pixelScale);
    const auto pixelHeight = juce::roundToInt (static_cast<float> (getHeight()) * pixelScale);

    // The cached copy lands exactly on the screen's pixels when the window is a whole
    // number of pixels wide and high at this scale (so at 1.5 too).
    const bool wholePixels =
        std::abs (static_cast<float> (getWidth()) * pixelScale - static_cast<float> (pixelWidth)) < 0.001f &&
        std::abs (static_cast<float> (getHeight()) * pixelScale - static_cast<float> (pixelHeight)) < 0.001f;
    // When the window is not a whole number of pixels at this scale (400 × 1.333 = 533.2), the
    // panel is drawn from the source image on every paint instead of from the cached copy.
    if (! wholePixels || pixelWidth <= 0 || pixelHeight <= 0)
    {
        g.fillAll (juce::Colours::white);
        g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0, backgroundImage.getWidth(),
                     backgroundImage.getHeight());
        return;
    }

    // The copy is rebuilt only when the scale or pixel size changes; otherwise every paint reuses
    // it.
    if (! scaledPanel.isValid() || scaledPanelPixelScale != pixelScale ||
        scaledPanel.getWidth() != pixelWidth || scaledPanel.getHeight() != pixelHeight)
    {
        // The panel on its white ground is opaque, so the copy keeps no alpha: drawing
        // it is then a plain copy of pixels rather than a blend, with the same result.
        juce::Image panelOnGround (juce::Image::ARGB, pixelWidth, pixelHeight, false,
                                   juce::SoftwareImageType());
        {
            juce::Graphics panelGraphics (panelOnGround);
            panelGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
            panelGraphics.fillAll (juce::Colours::white);
            panelGraphics.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), 0, 0,
                                     backgroundImage.getWidth(), backgroundImage.getHeight());
        }
        scaledPanel = panelOnGround.convertedToFormat (juce::Image::RGB);
        scaledPanelPixelScale = pixelScale;
    }

    // Scaling by 1/pixelScale puts each of the copy's pixels on exactly one screen pixel.
    g.drawImageTransformed (scaledPanel, juce::AffineTransform::scale (1.0f / pixelScale));
}

void TORRIXAudioProcessorEditor::drawPointer (juce::Graphics& g, const juce::Image& pointer,
                                              const juce::Slider& slider, juce::Rectangle<float> knob,
                                              PictureOnScreen& onScreen)
{
    if (! pointer.isValid())
        return;

    // The angle grows linearly with the slider's proportion, from the minimum angle through the
    // full travel.
    const float angle = proportionOf (slider) * knobTravelRadians + knobMinimumAngleRadians;
    const auto centre = knob.getCentre();
    // The steps act in order: centre the image on the origin, halve it, turn it about its centre,
    // then move it to the knob's centre.
    const auto transform =
        juce::AffineTransform::translation (-static_cast<float> (pointer.getWidth()) / 2.0f,
                                            -static_cast<float> (pointer.getHeight()) / 2.0f)
            .scaled (0.5f)
            .rotated (angle)
            .translated (centre.x, centre.y);
    onScreen.draw (g, pointer, transform, getLocalBounds());
}

void TORRIXAudioProcessorEditor::drawReadout (juce::Graphics& g, const juce::Label& label) const
{
    if (! label.isVisible())
        return;

    const auto box = label.getBounds().toFloat();
    g.setColour (juce::Colour (readoutBoxArgb));
    g.fillRoundedRectangle (box, readoutCornerSize);
    g.setColour (juce::Colours::white);
    g.setFont (readoutFont());
    g.drawText (label.getText(), box, juce::Justification::centred, true);
}

//==============================================================================
void TORRIXAudioProcessorEditor::timerCallback()
{
    // Outside live audio the meter is fed 0 rather than the last stored reduction.
    const bool live = audioProcessor.isShowingLiveAudio (juce::Time::getMillisecondCounterHiRes());
    grMeter.setGainReduction (live ? audioProcessor.gainReductionDb[0].load (std::memory_order_relaxed)
                                   : 0.0f);

    // The text is refreshed before the boxes are placed, so a read-out whose width changed is
    // placed in the same tick.
    endWheelGestureAfterAPause();
    refreshShownReadouts();
    placeReadouts();

    if (introActive)
        advanceSweep();

    // Runs after the sweep so the glow sees this tick's state.
    feedGlow (live);
}

void TORRIXAudioProcessorEditor::refreshShownReadouts()
{
    // A read-out shows its control's value now, whatever moved it (the sweep,
    // automation, a restored state) since the mouse arrived.
    if (hoverAttack)
        updateReadout (attackValueLabel, attackSlider);
    if (hoverRelease)
        updateReadout (releaseValueLabel, releaseSlider);
    if (hoverThreshold)
        updateReadout (thresholdValueLabel, thresholdSlider);
}

void TORRIXAudioProcessorEditor::placeReadouts()
{
    const auto font = readoutFont();

    // A read-out that appears, moves or goes repaints its old and new box.
    auto place = [&] (juce::Label& label, bool wanted, auto&& position) {
        const auto boundsBefore = label.getBounds();
        const bool visibleBefore = label.isVisible();

        if (wanted)
        {
            // The box is the text's width plus readoutPadding by readoutHeight. The position
            // callback receives the width so it can centre the box.
            const int width = textWidth (font, label.getText()) + readoutPadding;
            label.setBounds (juce::Rectangle<int> (width, readoutHeight).withPosition (position (width)));
        }
        label.setVisible (wanted);

        // Nothing is repainted when a read-out stays hidden, or stays shown in the same box.
        if (wanted != visibleBefore || (wanted && label.getBounds() != boundsBefore))
        {
            if (visibleBefore)
                repaint (boundsBefore);
            if (wanted)
                repaint (label.getBounds());
        }
    };

    auto besideKnob = [] (juce::Rectangle<float> knob, const juce::Image& pointer) {
        return [knob, pointerHeight = static_cast<float> (pointer.getHeight())] (int width) {
            const auto centre = knob.getCentre();
            // The box is centred on the knob horizontally, with its top a quarter of the pointer
            // image's height plus 9 units (−20 − 5 + 16) above the knob's centre.
            return juce::Point<int> (
                static_cast<int> (centre.x - static_cast<float> (width) / 2.0f),
                static_cast<int> (centre.y - pointerHeight / 4.0f - 20.0f - 5.0f + 16.0f));
        };
    };

    place (attackValueLabel, hoverAttack, besideKnob (attackKnobBounds, attackPointerImage));
    place (releaseValueLabel, hoverRelease, besideKnob (releaseKnobBounds, releasePointerImage));
    place (thresholdValueLabel, hoverThreshold, [this] (int) {
        const auto ballWidth = static_cast<float> (thresholdThumbImage.getWidth());
        const auto ballHeight = static_cast<float> (thresholdThumbImage.getHeight());
        // The box follows the ball's drawn centre, to the ball's right and above it.
        return juce::Point<int> (static_cast<int> (thresholdTrackX + ballWidth / 4.0f - 15.0f),
                                 static_cast<int> (thumbCentreY() - ballHeight / 4.0f - 13.0f));
    });
}

void TORRIXAudioProcessorEditor::advanceSweep()
{
    ++introFrame;
    // Example: with a length of 30, tick 15 leaves remaining = 0.5 and gives progress 0.75, and
    // tick 30 gives 1.
    const float progress = panel::sweepProgress (introFrame, sweepLengthTicks);

    // The targets are read anew on every tick, so automation or a restored state
    // during the sweep is where it ends.
    auto sweep = [this, progress] (juce::Slider& slider, float offset) {
        // dontSendNotification keeps the attachments from writing swept values to the parameters,
        // and onValueChange does not run, so the loop below does the repaint.
        slider.setValue (panel::sweptValue (parameterValueFor (slider), offset, progress),
                         juce::dontSendNotification);
    };
    sweep (thresholdSlider, thresholdSweepOffsetDb);
    sweep (attackSlider, attackSweepOffsetMs);
    sweep (releaseSlider, releaseSweepOffsetMs);

    for (auto* slider : { &thresholdSlider, &attackSlider, &releaseSlider })
        repaint (pictureBoxOf (*slider));

    if (introFrame >= sweepLengthTicks)
        endSweep();
}

void TORRIXAudioProcessorEditor::endSweep()
{
    introActive = false;

    for (auto* slider : { &thresholdSlider, &attackSlider, &releaseSlider })
    {
        // Snaps each slider exactly onto its parameter, so a sweep cut short by a press leaves no
        // offset behind.
        slider->setValue (parameterValueFor (*slider), juce::dontSendNotification);
        repaint (pictureBoxOf (*slider));
    }
}

void TORRIXAudioProcessorEditor::feedGlow (bool audioIsLive)
{
    if (glowOverlay == nullptr)
        return;

    // The glow breathes only while audio is live and the processor reports output.
    glowOverlay->setAudioActive (audioIsLive && audioProcessor.outputActive.load (std::memory_order_relaxed));

    // The mouse is read from the desktop each tick, not from mouse events, so the glow follows it
    // even outside the window.
    const auto screenMouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto mouse = getLocalPoint (nullptr, screenMouse);
    const auto fraction = pointerFractionFor (mouse);
    glowOverlay->setPointerPosition (fraction.x, fraction.y);
}

//==============================================================================
void TORRIXAudioProcessorEditor::updateReadout (juce::Label& label, const juce::Slider& slider)
{
    // Formatted from the slider's value, so during the sweep the read-out shows the swept value.
    const auto text = params::valueText (definitionFor (slider), static_cast<float> (slider.getValue()));
    if (text == label.getText())
        return;

    label.setText (text, juce::dontSendNotification);
    if (label.isVisible())
        repaint (label.getBounds()); // a wider text is placed, and repainted, at the next tick
}

void TORRIXAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // Hover uses the whole-unit event position. The ball's hover box is placed by
    // thumbCentreYForHover, not by the drawn centre.
    const juce::Point<float> position (static_cast<float> (e.x), static_cast<float> (e.y));
    const auto hoverBefore = hoverFlags();

    hoverAttack = attackKnobBounds.contains (position);
    hoverRelease = releaseKnobBounds.contains (position);
    hoverThreshold = thumbArea (thumbCentreYForHover()).contains (position);
    refreshShownReadouts();

    // The cursor becomes a hand only over the maker's mark.
    setMouseCursor (makerMarkArea.contains (e.x, e.y)
                        ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor)
                        : juce::MouseCursor());
    repaintReadoutsLeft (hoverBefore);
}

void TORRIXAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    // Leaving the window straight from a control takes its read-out along.
    const auto hoverBefore = hoverFlags();
    hoverAttack = hoverRelease = hoverThreshold = false;
    repaintReadoutsLeft (hoverBefore);
}

void TORRIXAudioProcessorEditor::beginGesture (const juce::Slider& slider)
{
    beginGesture (*audioProcessor.parameters.getParameter (definitionFor (slider).id));
}

void TORRIXAudioProcessorEditor::beginGesture (juce::RangedAudioParameter& parameter)
{
    // Closing any earlier gesture first means at most one parameter is ever mid-gesture. Clearing
    // wheel mode makes the next wheel move open its own gesture.
    endGesture();
    wheelGestureActive = false;
    gestureParameter = &parameter;
    gestureParameter->beginChangeGesture();
}

void TORRIXAudioProcessorEditor::endGesture()
{
    if (gestureParameter != nullptr)
        std::exchange (gestureParameter, nullptr)->endChangeGesture();
}

void TORRIXAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.position;

    // A press during the opening sweep ends it, so a drag starts from the real value.
    if (introActive)
        endSweep();

    if (e.mods.isPopupMenu())
    {
        // A popup click opens the control's menu and starts no drag or gesture.
        if (auto* control = controlAt (position))
            showMenuFor (*control, e.getPosition());
        return;
    }

    fineDrag = false;
    previousDragY = position.y;
    // A press on a control also gives it keyboard focus, so arrow keys then act on what was
    // clicked.
    if (auto* control = controlAt (position))
        control->grabKeyboardFocus();

    if (attackKnobBounds.contains (position))
    {
        beginGesture (attackSlider);
        draggingAttack = hoverAttack = true;
        lastDragY = position.y;
        updateReadout (attackValueLabel, attackSlider);
    }
    else if (releaseKnobBounds.contains (position))
    {
        beginGesture (releaseSlider);
        draggingRelease = hoverRelease = true;
        lastDragY = position.y;
        updateReadout (releaseValueLabel, releaseSlider);
    }
    else if (thresholdGrabZone().contains (position))
    {
        beginGesture (thresholdSlider);
        draggingThreshold = hoverThreshold = true;
        const float centreY = thumbCentreY();
        lastDragY = position.y;

        // Far from the ball, the ball jumps to the pointer; near it, the drag grabs it where it is.
        if (std::abs (position.y - centreY) > thumbJumpDistance)
        {
            const float trackY = thresholdTrack().clamp (position.y);
            thresholdSlider.setValue (thresholdForHeight (trackY), juce::sendNotificationSync);
            // In mouseDrag, the ball's height is this start height plus the pointer's movement
            // since lastDragY.
            dragStartThumbY = trackY;
        }
        else
        {
            dragStartThumbY = centreY;
        }

        updateReadout (thresholdValueLabel, thresholdSlider);
    }
}

void TORRIXAudioProcessorEditor::dragKnob (juce::Slider& slider, juce::Label& label, float y)
{
    const auto span = static_cast<float> (slider.getMaximum() - slider.getMinimum());
    // Moving up raises the value. At 0.005 per unit, 20 units up on a 0..100 range adds 10.
    // lastDragY advances every event, so each step is relative and the slider keeps the value
    // within its range.
    slider.setValue (panel::knobValueAfterDrag (static_cast<float> (slider.getValue()), lastDragY - y, span,
                                                knobDragPerUnit),
                     juce::sendNotificationSync);
    lastDragY = y;
    updateReadout (label, slider);
}

void TORRIXAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    const float y = e.position.y;

    const bool fine = e.mods.isShiftDown();

    if (draggingAttack || draggingRelease)
    {
        auto& slider = draggingAttack ? attackSlider : releaseSlider;
        auto& label = draggingAttack ? attackValueLabel : releaseValueLabel;

        if (! fine)
        {
            // Leaving fine mode makes the next fine drag start again from the slider's current
            // value.
            fineDrag = false;
            dragKnob (slider, label, y);
            return;
        }

        // A fine drag keeps its own value, so steps smaller than the parameter's add up.
        if (! fineDrag)
            fineDragValue = static_cast<float> (slider.getValue());
        fineDrag = true;
        const auto span = static_cast<float> (slider.getMaximum() - slider.getMinimum());
        // Clamped here because fineDragValue carries over between events: an unclamped total could
        // run past the range and take as long to come back.
        fineDragValue = juce::jlimit (
            static_cast<float> (slider.getMinimum()), static_cast<float> (slider.getMaximum()),
            panel::knobValueAfterDrag (fineDragValue, lastDragY - y, span, knobDragPerUnit * fineDragFactor));
        slider.setValue (fineDragValue, juce::sendNotificationSync);
        lastDragY = y;
        updateReadout (label, slider);
    }
    else if (draggingThreshold)
    {
        // Switching speed mid-drag starts again from where the ball and the pointer
        // were at the last event, so the ball never jumps.
        if (fine != fineDrag)
        {
            fineDrag = fine;
            // Restarting from the ball's current centre and the previous event's height keeps the
            // ball from jumping when the speed changes.
            dragStartThumbY = thumbCentreY();
            lastDragY = previousDragY;
        }

        // The ball keeps the offset from the pointer that it had at the press.
        const float targetY = (y - lastDragY) * (fineDrag ? fineDragFactor : 1.0f) + dragStartThumbY;
        // Recorded so a later switch of speed restarts from this event's height.
        previousDragY = y;
        // thresholdForHeight clamps to the track, so dragging past either end holds the extreme
        // value.
        thresholdSlider.setValue (thresholdForHeight (targetY), juce::sendNotificationSync);
        updateReadout (thresholdValueLabel, thresholdSlider);
    }
}

void TORRIXAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // A release over the mark opens the page whether or not the press began there.
    if (makerMarkArea.contains (e.x, e.y) && openWebPage != nullptr)
        openWebPage (juce::URL (makerProductsUrl));

    // Every release ends the open gesture and clears hover, so read-outs disappear until the mouse
    // moves again.
    endGesture();
    const auto hoverBefore = hoverFlags();
    draggingAttack = draggingRelease = draggingThreshold = false;
    hoverAttack = hoverRelease = hoverThreshold = false;
    repaintReadoutsLeft (hoverBefore);
}

void TORRIXAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Right-button double-clicks are ignored. On a control, a double-click restores the default as
    // one gesture.
    if (e.mods.isPopupMenu())
        return;

    if (auto* control = controlAt (e.position))
        control->setValueAsGesture (control->getDefinition().defaultValue);
}

void TORRIXAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e,
                                                 const juce::MouseWheelDetails& wheel)
{
    auto* control = controlAt (e.position);
    if (control == nullptr)
        return;

    // Whole notches, however finely the wheel or trackpad reports them.
    const float delta = (std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX) *
                        (wheel.isReversed ? -1.0f : 1.0f);
    // Fractional deltas add up until they make a whole notch. With a notch of 0.25, three deltas
    // of 0.1 give 1.2 steps: one notch moves and 0.2 is kept. The int cast truncates toward zero,
    // so downward motion counts the same way.
    wheelSteps += delta / wheelNotch;
    const auto notches = static_cast<int> (wheelSteps);
    if (notches == 0)
        return;
    wheelSteps -= static_cast<float> (notches);

    // An open wheel gesture is reused while it stays on the same parameter. Moving to another
    // control, or a click ending it, opens a new one.
    if (! wheelGestureActive || gestureParameter != &control->getParameter())
    {
        beginGesture (control->getParameter());
        wheelGestureActive = true;
    }

    const auto& definition = control->getDefinition();
    const float value = juce::jlimit (definition.minimum, definition.maximum,
                                      control->valueMovedBy (notches, e.mods.isShiftDown()));
    // Sets the parameter directly inside the open gesture; the attachment then moves the slider.
    gestureParameter->setValueNotifyingHost (gestureParameter->convertTo0to1 (value));
    lastWheelMs = juce::Time::getMillisecondCounterHiRes();
}

void TORRIXAudioProcessorEditor::endWheelGestureAfterAPause()
{
    // After wheelGestureEndMs without wheel movement, the timer closes the gesture and drops any
    // leftover fraction.
    if (wheelGestureActive && juce::Time::getMillisecondCounterHiRes() - lastWheelMs > wheelGestureEndMs)
    {
        wheelGestureActive = false;
        wheelSteps = 0.0f;
        endGesture();
    }
}

bool TORRIXAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The first Tab into the window: the first control (Shift+Tab: the last). A
    // control with the focus takes Tab itself and moves it on.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        (key.getModifiers().isShiftDown() ? releaseControl : thresholdControl)->grabKeyboardFocus();
        return true;
    }
    return false;
}

PanelControl& TORRIXAudioProcessorEditor::neighbourOf (const PanelControl& control, bool forward)
{
    // Tab goes round the three controls: threshold, attack, release, threshold.
    PanelControl* order[] = { thresholdControl.get(), attackControl.get(), releaseControl.get() };
    const auto index =
        static_cast<int> (std::find (std::begin (order), std::end (order), &control) - std::begin (order));
    // Adding 2 modulo 3 steps back one, so Shift+Tab from threshold (0) lands on release (2).
    return *order[(index + (forward ? 1 : 2)) % 3];
}

PanelControl* TORRIXAudioProcessorEditor::controlAt (juce::Point<float> position)
{
    // The areas a press grabs, in the same order.
    if (attackKnobBounds.contains (position))
        return attackControl.get();
    if (releaseKnobBounds.contains (position))
        return releaseControl.get();
    // Checked in the same order as mouseDown, so the knobs win over the threshold's wider grab
    // zone where they overlap.
    if (thresholdGrabZone().contains (position))
        return thresholdControl.get();
    return nullptr;
}

void TORRIXAudioProcessorEditor::showMenuFor (PanelControl& control, juce::Point<int> position)
{
    // The menu targets the control and is anchored at the click's screen point through a 1 × 1
    // area.
    createMenuFor (control).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&control).withTargetScreenArea (
            juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (position))));
}

juce::PopupMenu TORRIXAudioProcessorEditor::createMenuFor (PanelControl& control)
{
    juce::PopupMenu menu;
    // Items run after the menu closes. The SafePointer makes an item chosen after the editor has
    // gone do nothing.
    juce::Component::SafePointer<TORRIXAudioProcessorEditor> editor (this);
    menu.addItem ("Reset to default", [&control, editor] {
        if (editor != nullptr)
            control.setValueAsGesture (control.getDefinition().defaultValue);
    });
    menu.addItem (juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"), [&control, editor] {
        if (editor != nullptr)
            editor->askForValue (control);
    });
    if (&control == thresholdControl.get())
        addNoiseFloorItem (menu, control);

    // The host's items for the parameter (automation and the like) below ours. Some
    // hosts answer with a menu that has no items: ours must still be reachable.
    if (auto* host = getHostContext())
        if (std::shared_ptr<juce::HostProvidedContextMenu> hostMenu =
                host->getContextMenuForParameter (&control.getParameter()))
        {
            const auto hostItems = hostMenu->getEquivalentPopupMenu();
            // The separator is added only when the host has items to separate.
            if (hostItems.getNumItems() > 0)
                menu.addSeparator();

            for (juce::PopupMenu::MenuItemIterator item (hostItems); item.next();)
            {
                // The host's menu lives as long as its items may still be chosen.
                auto copy = item.getItem();
                if (copy.action != nullptr)
                    copy.action = [hostMenu, action = copy.action] { action(); };
                menu.addItem (std::move (copy));
            }
        }

    return menu;
}

void TORRIXAudioProcessorEditor::addNoiseFloorItem (juce::PopupMenu& menu, PanelControl& control)
{
    // The threshold the recent audio suggests, as one change gesture; greyed out
    // with the reason when it suggests none.
    const auto suggestion = audioProcessor.suggestThreshold();
    // Only a suggested verdict enables the item. Otherwise the label shows the analysis's reason
    // and the item is greyed.
    const bool suggested = suggestion.verdict == NoiseFloorAnalysis::Verdict::suggested;
    const auto detail = suggested ? params::valueText (params::threshold, suggestion.thresholdDb)
                                  : juce::String (NoiseFloorAnalysis::reasonFor (suggestion.verdict));
    juce::Component::SafePointer<TORRIXAudioProcessorEditor> editor (this);
    menu.addItem ("Set from the noise floor (" + detail + ")", suggested, false,
                  [&control, editor, threshold = suggestion.thresholdDb] {
                      if (editor != nullptr)
                          control.setValueAsGesture (threshold);
                  });
}

void TORRIXAudioProcessorEditor::askForValue (PanelControl& control)
{
    const auto& definition = control.getDefinition();
    // The prompt shows the minimum and maximum with one decimal and the definition's unit. The
    // window is owned by no one until enterModalState takes it.
    auto* window = new juce::AlertWindow (definition.name,
                                          "Enter a value (" + juce::String (definition.minimum, 1) + " to " +
                                              juce::String (definition.maximum, 1) + definition.unit + ")",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("value", params::valueText (definition, control.getValue()));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Typing goes into the field from the start, replacing the value shown: the
    // buttons would otherwise come first in the focus order.
    auto* field = window->getTextEditor ("value");
    field->setExplicitFocusOrder (1);

    juce::Component::SafePointer<PanelControl> target (&control);
    juce::Component::SafePointer<juce::AlertWindow> dialog (window);
    // enterModalState returns at once. The callback runs when a button or its key is used, and the
    // final true deletes the window when it is dismissed.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([target, dialog] (int result) {
                                 // A text that is not a number changes nothing.
                                 if (result == 1 && target != nullptr && dialog != nullptr)
                                     if (const auto value =
                                             params::valueFromText (target->getDefinition(),
                                                                    dialog->getTextEditorContents ("value")))
                                         target->setValueAsGesture (*value);
                             }),
                             true);
    // Kept so the destructor can close a dialog that is still open.
    valueDialog = window;
    field->grabKeyboardFocus();
    // The current value is selected, so the first keystroke replaces it.
    field->selectAll();
}

std::array<bool, 3> TORRIXAudioProcessorEditor::hoverFlags() const
{
    return { hoverAttack, hoverRelease, hoverThreshold };
}

void TORRIXAudioProcessorEditor::repaintReadoutsLeft (std::array<bool, 3> hoverBefore)
{
    // A read-out whose control the mouse has left disappears now; one it arrives at
    // shows from the next tick, when the read-out is placed.
    const auto hoverNow = hoverFlags();
    juce::Label* labels[] = { &attackValueLabel, &releaseValueLabel, &thresholdValueLabel };
    // Only read-outs that were shown and have now lost hover are repainted.
    for (size_t i = 0; i < 3; ++i)
        if (hoverBefore[i] && ! hoverNow[i] && labels[i]->isVisible())
            repaint (labels[i]->getBounds());
}

juce::Rectangle<int> TORRIXAudioProcessorEditor::pictureBoxOf (const juce::Slider& slider) const
{
    if (&slider == &thresholdSlider)
    {
        // Every place the ball can be drawn along its track, and a pixel around.
        const auto halfWidth = 0.25f * static_cast<float> (thresholdThumbImage.getWidth());
        const auto halfHeight = 0.25f * static_cast<float> (thresholdThumbImage.getHeight());
        // Covers the ball's half-size box at every height from the top to the bottom of the track.
        return juce::Rectangle<float>::leftTopRightBottom (
                   thresholdTrackX - halfWidth, thresholdTrackTop - halfHeight, thresholdTrackX + halfWidth,
                   thresholdTrackBottom + halfHeight)
            .getSmallestIntegerContainer()
            .expanded (1);
    }

    // The half-size pointer picture turned to any angle, and a pixel around.
    const auto& pointer = &slider == &attackSlider ? attackPointerImage : releasePointerImage;
    // A w × h image shown at half size reaches at most hypot(w, h)/4 from its centre at any angle,
    // so a 60 × 80 pointer needs a reach of 25.
    const auto reach = 0.25f * std::hypot (static_cast<float> (pointer.getWidth()),
                                           static_cast<float> (pointer.getHeight()));
    const auto centre = (&slider == &attackSlider ? attackKnobBounds : releaseKnobBounds).getCentre();
    return juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach)
        .getSmallestIntegerContainer()
        .expanded (1);
}
