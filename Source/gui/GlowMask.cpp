/*
 * Turns a silhouette image into a single-channel cut-out mask and applies it in place to an ARGB
 * glow buffer. buildMask sets silhouette pixels to 0 and feathers their surroundings by Euclidean
 * distance, built from per-row distances. areaNear turns the chosen mask values into tall
 * rectangles, and coverWithTiles widens such an area to whole tiles. applyMask and blendLayer
 * touch only the rows of a given area. cut scales alpha without divisions, using a reciprocal
 * table built once.
 */
#include "GlowMask.h"

#include <vector>

namespace
{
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
    // Band index b stands for column b - radius. R + 1 marks a column with nothing within the
    // radius.
    distances.assign ((size_t) bandWidth, none);

    auto isSolid = [&] (int x) { return x >= 0 && x < width && solid[(size_t) (row * width + x)]; };

    // A far sentinel keeps b - lastSolid large until the first solid column, so the min leaves
    // none there. nextSolid mirrors this on the right.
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
        // With width 3, radius 2 and only column 1 solid (band index 3), the two passes give 3, 2,
        // 1, 0, 1, 2, 3.
        distances[(size_t) b] = std::min (distances[(size_t) b], nextSolid - b);
    }
}
} // namespace

juce::RectangleList<int> GlowMask::coverWithTiles (const juce::RectangleList<int>& area,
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

            // A run closes at the first untouched tile, ending at that tile's left edge, or at the
            // row's last tile, ending at the clipped right edge. With bounds 100 wide and tiles of
            // 32, touched tiles at 32 and 96 give runs 32 to 64 and 96 to 100.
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

juce::RectangleList<int> GlowMask::areaNear (const juce::Image& mask, int grow, bool (*counts) (juce::uint8))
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
        // Gathers, per column, whether any row within grow counts. The horizontal pass below
        // widens this by grow columns, so the neighbourhood is a square.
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
            // The previous runs end at this row, each becoming a rectangle from the row where they
            // began. On the first row nothing is added.
            flushRuns (y);
            previousRuns = runs;
            previousStartY = y;
        }
    }

    flushRuns (height);
    return area;
}

juce::Image GlowMask::buildMask (const juce::Image& shape, juce::Point<int> shapeOffset, int width,
                                 int height, int featherRadius)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    // Clearing the single-channel image with opaque white sets every value to 255, so without a
    // silhouette the glow is kept everywhere.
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

    // Distances are compared squared, so (R + 1)^2 means nothing within the radius. Its root fails
    // the d <= R test and leaves 255.
    const int none = (radius + 1) * (radius + 1);

    // Only the silhouette's area widened by the radius can be feathered.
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

            // With radius 4, a pixel 2 columns away in the same row gets d = 2 and value 127. A
            // pixel 3 across and 3 down gets d of about 4.24 and stays 255.
            if (d <= static_cast<float> (radius))
                *pixel =
                    static_cast<juce::uint8> (static_cast<int> ((d / static_cast<float> (radius)) * 255.0f));
        }
    }

    return mask;
}

void GlowMask::applyMask (juce::Image& glow, const juce::Image& mask)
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
        // The product is taken in 64 bits. For 65025 / 255, 65025 * 16843010 is 255 * 2^32 +
        // 64770, which shifts down to 255.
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
    // An already transparent pixel is cleared before alpha could become a divisor.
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
        // Stored components are premultiplied. Dividing by alpha recovers the colour, clamped to
        // 255.
        const auto colour = alpha == 255 ? c : std::min (255u, smallDivisions.divide (c * 255, alpha));
        // Alpha 255, red 200 and m 128 give newAlpha 128 and (200 * 128 + 127) >> 8 = 100.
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

void GlowMask::applyMask (juce::Image& glow, const juce::Image& mask, const juce::RectangleList<int>& area)
{
    const juce::Image::BitmapData glowData (glow, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readOnly);

    // Rows are clipped to what both images cover, so area may reach past either.
    forEachRow (area, glow.getBounds().getIntersection (mask.getBounds()), [&] (int x, int y, int width) {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (glowData.getPixelPointer (x, y));
        const auto* m = maskData.getPixelPointer (x, y);
        // The mask pointer advances by its pixel stride and reads the first byte, while the glow
        // row is addressed as consecutive ARGB pixels.
        for (int i = 0; i < width; ++i, m += maskData.pixelStride)
            cut (pixel[i], *m);
    });
}

void GlowMask::blendLayer (juce::Image& glow, const juce::Image& layer, const juce::RectangleList<int>& area)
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
