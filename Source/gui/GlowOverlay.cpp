#include "GlowOverlay.h"

#include "GlowMask.h"
#include "GlowMath.h"

#include <vector>

namespace
{
const juce::Colour white (0xffffffff);
} // namespace

GlowOverlay::GlowOverlay()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (frameRateHz);
}

GlowOverlay::~GlowOverlay()
{
    stopTimer();
    shapeImage = {};
    glowImage = {};
    maskImage = {};
}

void GlowOverlay::setShapeImage (const juce::Image& image)
{
    shapeImage = image;
    maskValid = false;
    glowBufferValid = false;
    pointerLayerValid = false;
}

void GlowOverlay::triggerPulse()
{
    pulseActive = true;
    pulsePhase = 0.0f;
}

void GlowOverlay::setAudioActive (bool isActive) { audioActive = isActive; }

void GlowOverlay::setPointerPosition (float x, float y)
{
    if (std::abs (x - pointerPosition.x) > pointerDeadZone ||
        std::abs (y - pointerPosition.y) > pointerDeadZone)
        pointerPosition = { x, y };
}

void GlowOverlay::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        glowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
    glowBufferValid = false;
}

void GlowOverlay::timerCallback()
{
    const auto pulse = glow::advancedPulse ({ pulseActive, pulsePhase }, pulseStep);
    pulseActive = pulse.active;
    pulsePhase = pulse.phase;
    breathPhase = glow::advancedBreath (breathPhase, breathStep, audioActive);

    const float target = glow::centreTarget (pulse, audioActive, breathPhase, floorLevel, peakLevel);
    centreLevel = glow::followed (centreLevel, target, riseCoefficient, fallCoefficient);
    pointerLevel += riseCoefficient * (ambientLevel - pointerLevel);

    if (! wouldLookDifferent())
        return;

    commitDrawnState();

    if (shapeImage.isValid() && glowImage.isValid())
        updateMask(); // knows where light can fall before the first paint

    if (lightArea.isEmpty())
        repaint();
    else
        for (const auto& area : lightArea)
            repaint (area);
}

namespace
{
bool shows (float level) { return level > GlowOverlay::visibleLevel; }

bool movedVisibly (float level, float drawnLevel)
{
    return shows (level) != shows (drawnLevel) ||
           (shows (level) && std::abs (level - drawnLevel) >= GlowOverlay::drawnLevelStep);
}
} // namespace

bool GlowOverlay::centreWouldLookDifferent() const { return movedVisibly (centreLevel, drawn.centreLevel); }

bool GlowOverlay::pointerWouldLookDifferent() const
{
    return movedVisibly (pointerLevel, drawn.pointerLevel) ||
           (shows (pointerLevel) && pointerPosition != drawn.pointerPosition);
}

bool GlowOverlay::wouldLookDifferent() const
{
    return centreWouldLookDifferent() || pointerWouldLookDifferent();
}

void GlowOverlay::commitDrawnState()
{
    // Each glow takes its new state only when it would look different, so a glow
    // that has settled keeps its layer while the other one moves.
    if (centreWouldLookDifferent())
        drawn.centreLevel = centreLevel;

    if (pointerWouldLookDifferent())
    {
        drawn.pointerLevel = pointerLevel;
        drawn.pointerPosition = pointerPosition;
        pointerLayerValid = false;
    }

    glowBufferValid = false;
}

//==============================================================================
void GlowOverlay::paint (juce::Graphics& g)
{
    if (drawn.centreLevel < visibleLevel && drawn.pointerLevel < visibleLevel)
        return;

    if (! glowImage.isValid())
        return;

    if (! glowBufferValid)
        renderGlowBuffer();

    g.setOpacity (1.0f);

    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (pixelScale == 2.0f && rendererShortcuts && RendererMatch::isSoftwareRenderer (g) &&
        BilinearDoubler::canDouble (glowImage))
    {
        drawDoubledCopy (g);
        return;
    }

    if (pixelScale != std::round (pixelScale))
    {
        // Between whole scales the renderer's resampling depends on where a repainted
        // area starts, so the buffer is scaled once onto the screen's pixels, whole,
        // and that copy is what every repaint draws.
        drawScaledCopy (g, pixelScale);
        return;
    }

    // Two pixels away from any light the buffer is transparent all around, so
    // drawing it there changes nothing: draw only the tiles that hold light.
    const juce::Graphics::ScopedSaveState saved (g);
    if (shapeImage.isValid())
        g.reduceClipRegion (lightArea);

    g.drawImageAt (glowImage, 0, 0);
}

void GlowOverlay::drawScaledCopy (juce::Graphics& g, float pixelScale)
{
    const auto width = juce::roundToInt (static_cast<float> (glowImage.getWidth()) * pixelScale);
    const auto height = juce::roundToInt (static_cast<float> (glowImage.getHeight()) * pixelScale);

    if (! scaledGlowValid || scaledGlowPixelScale != pixelScale || scaledGlow.getWidth() != width ||
        scaledGlow.getHeight() != height)
    {
        scaledGlow = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics scaled (scaledGlow);
        scaled.addTransform (juce::AffineTransform::scale (pixelScale));
        scaled.drawImageAt (glowImage, 0, 0);
        scaledGlowPixelScale = pixelScale;
        scaledGlowValid = true;
    }

    g.drawImageTransformed (scaledGlow, juce::AffineTransform::scale (1.0f / pixelScale));
}

void GlowOverlay::drawDoubledCopy (juce::Graphics& g)
{
    // At twice the size the renderer's resampling can be reproduced exactly and
    // cheaply, so the copy on the screen's pixels is redrawn over the light's tiles only.
    if (scaledGlowPixelScale != 2.0f || scaledGlow.getWidth() != 2 * glowImage.getWidth() ||
        scaledGlow.getHeight() != 2 * glowImage.getHeight())
    {
        scaledGlow = juce::Image (juce::Image::ARGB, 2 * glowImage.getWidth(), 2 * glowImage.getHeight(),
                                  true, juce::SoftwareImageType());
        scaledGlowPixelScale = 2.0f;
        scaledGlowValid = false;
    }

    const auto lit = litArea();
    if (! scaledGlowValid)
    {
        for (const auto& tile : lit)
            doubler.draw (glowImage, scaledGlow, tile);
        scaledGlowValid = true;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lit);
    g.drawImageTransformed (scaledGlow, juce::AffineTransform::scale (0.5f));
}

juce::RectangleList<int> GlowOverlay::litArea() const
{
    return shapeImage.isValid() ? lightArea : juce::RectangleList<int> (glowImage.getBounds());
}

void GlowOverlay::renderGlowBuffer()
{
    if (shapeImage.isValid())
    {
        // Only the pixels the mask lets through are ever painted: the rest of the
        // buffer stays transparent, as the mask would leave it.
        updateMask();

        if (rendererShortcuts)
            paintGlowWithShortcuts();
        else
            fillGlow (unmaskedPixels);

        GlowMask::applyMask (glowImage, maskImage, featherPixels);
    }
    else
    {
        fillGlow (glowImage.getBounds());
    }

    glowBufferValid = true;
    scaledGlowValid = false;
}

void GlowOverlay::paintGlowWithShortcuts()
{
    if (drawn.centreLevel > visibleLevel)
        centreGlowMap.paint (glowImage, centreGlow (glowImage.getBounds(), drawn.centreLevel));
    else
        for (const auto& run : unmaskedPixels)
            glowImage.clear (run);

    if (drawn.pointerLevel > visibleLevel)
    {
        // The pointer glow's layer is transparent beyond its radius: blending it there changes nothing.
        const auto& layer = updatedPointerLayer();
        auto underPointerGlow = unmaskedPixels;
        underPointerGlow.clipTo (pointerLayerArea);
        GlowMask::blendLayer (glowImage, layer, underPointerGlow);
    }
}

void GlowOverlay::fillGlow (const juce::RectangleList<int>& area)
{
    for (const auto& run : area)
        glowImage.clear (run);

    juce::Graphics g (glowImage);
    g.reduceClipRegion (area);
    if (drawn.centreLevel > visibleLevel)
    {
        g.setGradientFill (centreGlow (glowImage.getBounds(), drawn.centreLevel));
        g.fillRect (glowImage.getBounds());
    }
    if (drawn.pointerLevel > visibleLevel)
        fillPointerGlow (g, glowImage.getBounds());
}

void GlowOverlay::setRendererShortcuts (bool allowed)
{
    rendererShortcuts = allowed && RendererMatch::isTestedJuceVersion();
    glowBufferValid = false;
    scaledGlowValid = false;
    repaint();
}

const juce::Image& GlowOverlay::updatedPointerLayer()
{
    // The pointer glow is kept as a layer of its own: while only the centre glow
    // breathes, it is blended from there instead of being filled again. Blending the
    // layer's pixels is the very blend the fill makes, so the pixels are the same.
    if (pointerLayerValid && pointerLayer.getBounds() == glowImage.getBounds())
        return pointerLayer;

    if (pointerLayer.getBounds() == glowImage.getBounds())
        pointerLayer.clear (pointerLayerArea);
    else
        pointerLayer = juce::Image (juce::Image::ARGB, glowImage.getWidth(), glowImage.getHeight(), true,
                                    juce::SoftwareImageType());

    // Beyond its radius the glow is transparent; whole tiles make a far cheaper clip than the light's
    // outline.
    pointerLayerArea = pointerGlowBounds();
    juce::Graphics layer (pointerLayer);
    layer.reduceClipRegion (lightArea);
    layer.reduceClipRegion (pointerLayerArea);
    fillPointerGlow (layer, glowImage.getBounds());
    pointerLayerValid = true;
    return pointerLayer;
}

juce::ColourGradient GlowOverlay::centreGlow (juce::Rectangle<int> bounds, float level) const
{
    const auto w = static_cast<float> (bounds.getWidth());
    const auto h = static_cast<float> (bounds.getHeight());
    return radialGlow ({ 0.5f * w, 0.5f * h }, 0.95f * std::max (w, h), level,
                       { { 0.10, white, 0.85f },
                         { 0.25, midColour, 0.6f },
                         { 0.40, midColour, 0.35f },
                         { 0.55, edgeColour, 0.2f },
                         { 0.70, edgeColour, 0.1f },
                         { 1.0, edgeColour, 0.05f } });
}

juce::Rectangle<int> GlowOverlay::pointerGlowBounds() const
{
    const auto w = static_cast<float> (glowImage.getWidth());
    const auto h = static_cast<float> (glowImage.getHeight());
    const auto radius = pointerGlowRadius * std::max (w, h);
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius)
        .withCentre ({ drawn.pointerPosition.x * w, drawn.pointerPosition.y * h })
        .expanded (2.0f) // the renderer samples at pixel centres; a margin keeps every touched pixel
        .getSmallestIntegerContainer();
}

void GlowOverlay::fillPointerGlow (juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    const auto w = static_cast<float> (bounds.getWidth());
    const auto h = static_cast<float> (bounds.getHeight());
    fillRadialGlow (g, bounds.toFloat(), { drawn.pointerPosition.x * w, drawn.pointerPosition.y * h },
                    pointerGlowRadius * std::max (w, h), drawn.pointerLevel,
                    { { 0.15, white, 0.75f },
                      { 0.30, midColour, 0.45f },
                      { 0.50, edgeColour, 0.15f },
                      { 0.70, edgeColour, 0.03f } });
}

juce::ColourGradient GlowOverlay::radialGlow (juce::Point<float> centre, float radius, float level,
                                              std::initializer_list<GlowStop> stops) const
{
    juce::ColourGradient gradient (white.withAlpha (level), centre, edgeColour.withAlpha (0.0f),
                                   centre.translated (radius, 0.0f), true);

    // A stop at 1.0 lands after the end colour, as the framework orders equal positions.
    for (const auto& stop : stops)
        gradient.addColour (stop.position, stop.colour.withAlpha (stop.alphaScale * level));

    return gradient;
}

void GlowOverlay::fillRadialGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> centre,
                                  float radius, float level, std::initializer_list<GlowStop> stops) const
{
    g.setGradientFill (radialGlow (centre, radius, level, stops));
    g.fillRect (area);
}

void GlowOverlay::updateMask()
{
    if (maskValid && maskImage.isValid() && maskImage.getBounds() == glowImage.getBounds())
        return;

    const juce::Point<int> offset (static_cast<int> (shapeOffset.x), static_cast<int> (shapeOffset.y));
    maskImage =
        GlowMask::buildMask (shapeImage, offset, glowImage.getWidth(), glowImage.getHeight(), featherRadius);
    // Light of an earlier shape must not linger outside the new tiles.
    glowImage.clear (glowImage.getBounds());
    const auto lets = [] (juce::uint8 m) { return m != 0; };
    const auto feathers = [] (juce::uint8 m) { return m != 0 && m != 255; };
    unmaskedPixels = GlowMask::areaNear (maskImage, 0, lets);
    featherPixels = GlowMask::areaNear (maskImage, 0, feathers);
    lightArea =
        GlowMask::coverWithTiles (GlowMask::areaNear (maskImage, 2, lets), getLocalBounds(), lightTileSize);
    centreGlowMap = RadialGradientMap (centreGlow (glowImage.getBounds(), 1.0f), unmaskedPixels);
    maskValid = true;
    glowBufferValid = false;
    pointerLayerValid = false;
}
