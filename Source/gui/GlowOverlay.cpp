#include "GlowOverlay.h"

#include <vector>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

const juce::Colour white (0xffffffff);

/** Which pixels of the silhouette are solid (alpha above 0), row by row. */
std::vector<bool> solidPixelsOf (const juce::Image& shape)
{
    const juce::Image::BitmapData data (shape, juce::Image::BitmapData::readOnly);
    std::vector<bool> solid ((size_t) (shape.getWidth() * shape.getHeight()));

    for (int y = 0; y < shape.getHeight(); ++y)
        for (int x = 0; x < shape.getWidth(); ++x)
            solid[(size_t) (y * shape.getWidth() + x)] = data.getPixelColour (x, y).getAlpha() > 0;

    return solid;
}

/** For each column of the band [-R, width + R) of one silhouette row, the distance
    to the nearest solid pixel in that row, or R + 1 where none is within R. */
void rowDistances (const std::vector<bool>& solid, int width, int row, int radius,
                   std::vector<int>& distances)
{
    const int bandWidth = width + 2 * radius;
    const int none = radius + 1;
    distances.assign ((size_t) bandWidth, none);

    auto isSolid = [&] (int x) { return x >= 0 && x < width && solid[(size_t) (row * width + x)]; };

    int lastSolid = -(1 << 20);
    for (int b = 0; b < bandWidth; ++b)
    {
        if (isSolid (b - radius))
            lastSolid = b;
        distances[(size_t) b] = std::min (none, b - lastSolid);
    }

    int nextSolid = 1 << 20;
    for (int b = bandWidth - 1; b >= 0; --b)
    {
        if (isSolid (b - radius))
            nextSolid = b;
        distances[(size_t) b] = std::min (distances[(size_t) b], nextSolid - b);
    }
}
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
    if (pulseActive)
    {
        pulsePhase += pulseStep;

        if (pulsePhase >= pi)
        {
            pulseActive = false;
            pulsePhase = 0.0f;
        }
    }

    if (audioActive)
    {
        breathPhase += breathStep;

        if (breathPhase >= twoPi)
            breathPhase -= twoPi;
    }

    // The opening pulse overrides breathing; breathing's phase still moves on.
    float target = 0.0f;

    if (pulseActive)
        target = std::sin (pulsePhase) * peakLevel;
    else if (audioActive)
        target = floorLevel + (peakLevel - floorLevel) * (std::sin (breathPhase) + 1.0f) * 0.5f;

    const float k = centreLevel > target ? fallCoefficient : riseCoefficient;
    centreLevel += k * (target - centreLevel);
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

        applyMask (glowImage, maskImage, featherPixels);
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
        blendLayer (glowImage, layer, underPointerGlow);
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
    maskImage = buildMask (shapeImage, offset, glowImage.getWidth(), glowImage.getHeight(), featherRadius);
    // Light of an earlier shape must not linger outside the new tiles.
    glowImage.clear (glowImage.getBounds());
    const auto lets = [] (juce::uint8 m) { return m != 0; };
    const auto feathers = [] (juce::uint8 m) { return m != 0 && m != 255; };
    unmaskedPixels = areaNear (maskImage, 0, lets);
    featherPixels = areaNear (maskImage, 0, feathers);
    lightArea = coverWithTiles (areaNear (maskImage, 2, lets), getLocalBounds(), lightTileSize);
    centreGlowMap = RadialGradientMap (centreGlow (glowImage.getBounds(), 1.0f), unmaskedPixels);
    maskValid = true;
    glowBufferValid = false;
    pointerLayerValid = false;
}

juce::RectangleList<int> GlowOverlay::coverWithTiles (const juce::RectangleList<int>& area,
                                                      juce::Rectangle<int> bounds, int tileSize)
{
    juce::RectangleList<int> tiles;

    for (int y = bounds.getY(); y < bounds.getBottom(); y += tileSize)
    {
        // Runs of touched tiles along the row, each one rectangle.
        int runStart = -1;
        for (int x = bounds.getX(); x < bounds.getRight(); x += tileSize)
        {
            const auto tile = juce::Rectangle<int> (x, y, tileSize, tileSize).getIntersection (bounds);
            const bool touched = area.intersectsRectangle (tile);

            if (touched && runStart < 0)
                runStart = x;

            const bool lastInRow = x + tileSize >= bounds.getRight();
            if (runStart >= 0 && (! touched || lastInRow))
            {
                const int runEnd = touched ? tile.getRight() : x;
                tiles.add (juce::Rectangle<int> (runStart, y, runEnd - runStart, tile.getHeight()));
                runStart = -1;
            }
        }
    }

    tiles.consolidate();
    return tiles;
}

juce::RectangleList<int> GlowOverlay::areaNear (const juce::Image& mask, int grow,
                                                bool (*counts) (juce::uint8))
{
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    const int width = mask.getWidth();
    const int height = mask.getHeight();
    juce::RectangleList<int> area;

    std::vector<bool> columnLit ((size_t) width), rowLit ((size_t) width);
    std::vector<juce::Range<int>> runs, previousRuns;
    int previousStartY = 0;

    auto flushRuns = [&] (int endY) {
        for (const auto run : previousRuns)
            area.addWithoutMerging (
                { run.getStart(), previousStartY, run.getLength(), endY - previousStartY });
    };

    for (int y = 0; y < height; ++y)
    {
        // A pixel belongs when any mask value within `grow` pixels of it counts.
        std::fill (columnLit.begin(), columnLit.end(), false);
        for (int row = std::max (0, y - grow); row <= std::min (height - 1, y + grow); ++row)
        {
            const auto* line = data.getLinePointer (row);
            for (int x = 0; x < width; ++x)
                if (counts (line[x * data.pixelStride]))
                    columnLit[(size_t) x] = true;
        }

        for (int x = 0; x < width; ++x)
        {
            bool lit = false;
            for (int k = std::max (0, x - grow); k <= std::min (width - 1, x + grow) && ! lit; ++k)
                lit = columnLit[(size_t) k];
            rowLit[(size_t) x] = lit;
        }

        runs.clear();
        for (int x = 0; x < width;)
        {
            if (! rowLit[(size_t) x])
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && rowLit[(size_t) x])
                ++x;
            runs.emplace_back (start, x);
        }

        // Rows with the same runs share tall rectangles.
        if (runs != previousRuns)
        {
            flushRuns (y);
            previousRuns = runs;
            previousStartY = y;
        }
    }

    flushRuns (height);
    return area;
}

//==============================================================================
juce::Image GlowOverlay::buildMask (const juce::Image& shape, juce::Point<int> shapeOffset, int width,
                                    int height, int featherRadius)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    mask.clear (mask.getBounds(), white);

    if (! shape.isValid())
        return mask;

    const int shapeWidth = shape.getWidth();
    const int shapeHeight = shape.getHeight();
    const int radius = featherRadius;
    const auto solid = solidPixelsOf (shape);
    const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readWrite);

    auto maskPixel = [&] (int x, int y) -> juce::uint8* {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return maskData.getPixelPointer (x, y);
    };

    for (int sy = 0; sy < shapeHeight; ++sy)
        for (int sx = 0; sx < shapeWidth; ++sx)
            if (solid[(size_t) (sy * shapeWidth + sx)])
                if (auto* pixel = maskPixel (shapeOffset.x + sx, shapeOffset.y + sy))
                    *pixel = 0;

    // The feather value of a pixel depends only on its distance to the nearest
    // solid pixel within the radius. Each silhouette row's horizontal distances
    // are found once, so a pixel needs one look-up per row of the window instead
    // of a scan of the whole (2R + 1)^2 window.
    std::vector<std::vector<int>> distances ((size_t) shapeHeight);
    for (int row = 0; row < shapeHeight; ++row)
        rowDistances (solid, shapeWidth, row, radius, distances[(size_t) row]);

    const int none = (radius + 1) * (radius + 1);

    for (int dy = -radius; dy < shapeHeight + radius; ++dy)
    {
        for (int dx = -radius; dx < shapeWidth + radius; ++dx)
        {
            auto* pixel = maskPixel (shapeOffset.x + dx, shapeOffset.y + dy);

            if (pixel == nullptr || *pixel == 0)
                continue;

            int nearestSquared = none;

            for (int i = -radius; i <= radius; ++i)
            {
                const int row = dy + i;

                if (row < 0 || row >= shapeHeight)
                    continue;

                const int across = distances[(size_t) row][(size_t) (dx + radius)];

                if (across <= radius)
                    nearestSquared = std::min (nearestSquared, across * across + i * i);
            }

            const float d = std::sqrt (static_cast<float> (nearestSquared));

            if (d <= static_cast<float> (radius))
                *pixel =
                    static_cast<juce::uint8> (static_cast<int> ((d / static_cast<float> (radius)) * 255.0f));
        }
    }

    return mask;
}

void GlowOverlay::applyMask (juce::Image& glow, const juce::Image& mask)
{
    applyMask (glow, mask, glow.getBounds());
}

namespace
{
/** n / d for n < 2^16 and 0 < d < 256, as a multiplication by a rounded-up reciprocal. */
struct SmallDivisions
{
    SmallDivisions()
    {
        for (std::uint64_t d = 1; d < 256; ++d)
            reciprocals[d] = ((std::uint64_t (1) << 32) + d - 1) / d;
    }

    std::uint32_t divide (std::uint32_t n, std::uint32_t d) const
    {
        return static_cast<std::uint32_t> ((n * reciprocals[d]) >> 32);
    }

    std::uint64_t reciprocals[256] {};
};

const SmallDivisions smallDivisions;

/** Scales a pixel's alpha by the mask value m, keeping its colour: the integer
    arithmetic of reading the unpremultiplied colour and writing it back with the
    new alpha, without its divisions. */
void cut (juce::PixelARGB& pixel, std::uint32_t m)
{
    if (m == 255)
        return;

    const std::uint32_t alpha = pixel.getAlpha();
    if (m == 0 || alpha == 0)
    {
        pixel.setARGB (0, 0, 0, 0);
        return;
    }

    const auto newAlpha = smallDivisions.divide (m * alpha, 255);
    auto component = [&] (std::uint32_t c) {
        const auto colour = alpha == 255 ? c : std::min (255u, smallDivisions.divide (c * 255, alpha));
        return static_cast<juce::uint8> (newAlpha == 0 ? 0 : (colour * newAlpha + 0x7f) >> 8);
    };
    pixel.setARGB (static_cast<juce::uint8> (newAlpha), component (pixel.getRed()),
                   component (pixel.getGreen()), component (pixel.getBlue()));
}

/** Calls rowFunction (x, y, width) for each row of each rectangle of area inside bounds. */
template <typename RowFunction>
void forEachRow (const juce::RectangleList<int>& area, juce::Rectangle<int> bounds, RowFunction&& rowFunction)
{
    for (const auto& rectangle : area)
    {
        const auto run = rectangle.getIntersection (bounds);
        for (int y = run.getY(); y < run.getBottom(); ++y)
            rowFunction (run.getX(), y, run.getWidth());
    }
}
} // namespace

void GlowOverlay::applyMask (juce::Image& glow, const juce::Image& mask, const juce::RectangleList<int>& area)
{
    const juce::Image::BitmapData glowData (glow, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readOnly);

    forEachRow (area, glow.getBounds().getIntersection (mask.getBounds()), [&] (int x, int y, int width) {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (glowData.getPixelPointer (x, y));
        const auto* m = maskData.getPixelPointer (x, y);
        for (int i = 0; i < width; ++i, m += maskData.pixelStride)
            cut (pixel[i], *m);
    });
}

void GlowOverlay::blendLayer (juce::Image& glow, const juce::Image& layer,
                              const juce::RectangleList<int>& area)
{
    const juce::Image::BitmapData glowData (glow, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData layerData (layer, juce::Image::BitmapData::readOnly);

    // The blend an untransformed image draw makes, pixel for pixel.
    forEachRow (area, glow.getBounds().getIntersection (layer.getBounds()), [&] (int x, int y, int width) {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (glowData.getPixelPointer (x, y));
        const auto* over = reinterpret_cast<const juce::PixelARGB*> (layerData.getPixelPointer (x, y));
        for (int i = 0; i < width; ++i)
            pixel[i].blend (over[i]);
    });
}
