/*
 * Paints a radial gradient by table look-up: the constructor works out each pixel's colour-table
 * index once, using the renderer's distance arithmetic for the mapped shape. paint then builds a
 * fresh colour table from the current gradient and copies one entry per pixel. Both walk the
 * stored RectangleList in the same order, rectangle by rectangle and row by row, so paint's
 * running index pointer meets each pixel's entry only because the two loops step alike.
 */
#include "RadialGradientMap.h"

juce::ColourGradient RadialGradientMap::asRendered (const juce::ColourGradient& gradient)
{
    // The renderer samples at pixel centres by moving the gradient half a pixel.
    auto shifted = gradient;
    // Both points move by the same offset, so the radius, the distance between them, is unchanged;
    // only the centre shifts.
    shifted.point1 += juce::Point<float> (-0.5f, -0.5f);
    shifted.point2 += juce::Point<float> (-0.5f, -0.5f);
    return shifted;
}

RadialGradientMap::RadialGradientMap (const juce::ColourGradient& shape,
                                      const juce::RectangleList<int>& pixels)
    : area (pixels)
{
    const auto gradient = asRendered (shape);
    juce::HeapBlock<juce::PixelARGB> table;
    // createLookupTable returns the number of entries, so lastEntry is the highest valid index and
    // the colour at the gradient's outer edge.
    const int lastEntry = gradient.createLookupTable ({}, table) - 1;

    // The distance arithmetic of the renderer's radial pixel iterator, to the letter.
    const double centreX = gradient.point1.x, centreY = gradient.point1.y;
    const auto diff = gradient.point1 - gradient.point2;
    const double maxDist = diff.x * diff.x + diff.y * diff.y;
    // Scales a distance from 0 to the radius onto 0 to lastEntry: with a radius of 100 and
    // lastEntry 255, invScale is 2.55, and a pixel 40 from the centre gets round(102) = 102.
    const double invScale = lastEntry / std::sqrt (maxDist);

    for (const auto& rectangle : area)
        for (int y = rectangle.getY(); y < rectangle.getBottom(); ++y)
        {
            // The squared vertical distance is the same for the whole row, so it is worked out
            // once per row.
            const double dy = (y - centreY) * (y - centreY);
            for (int x = rectangle.getX(); x < rectangle.getRight(); ++x)
            {
                const double dx = x - centreX;
                const double squared = dx * dx + dy;
                // Comparing squared distances sends every pixel at or past the radius to the last
                // entry without taking a square root.
                indices.push_back (static_cast<std::uint16_t> (
                    squared >= maxDist ? lastEntry : juce::roundToInt (std::sqrt (squared) * invScale)));
            }
        }
}

void RadialGradientMap::paint (juce::Image& target, const juce::ColourGradient& gradient) const
{
    juce::HeapBlock<juce::PixelARGB> table;
    // The table must have as many entries as the mapped shape's did, or the stored indices would
    // point at other colours.
    asRendered (gradient).createLookupTable ({}, table);

    const juce::Image::BitmapData data (target, juce::Image::BitmapData::readWrite);
    const auto bounds = target.getBounds();
    const auto* index = indices.data();

    for (const auto& rectangle : area)
    {
        // Rows and columns outside the target are skipped, but their indices stay in the stored
        // sequence.
        const auto visible = rectangle.getIntersection (bounds);
        // The index pointer advances by the rectangle's full width on every row, skipped or
        // clipped, to stay aligned with the order the constructor stored.
        for (int y = rectangle.getY(); y < rectangle.getBottom(); ++y, index += rectangle.getWidth())
        {
            if (y < visible.getY() || y >= visible.getBottom())
                continue;

            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (visible.getX(), y));
            // Skips the clipped left part of the row: a rectangle starting at x = -3 with the
            // target starting at 0 begins 3 entries in.
            const auto* rowIndex = index + (visible.getX() - rectangle.getX());
            for (int i = 0; i < visible.getWidth(); ++i)
                pixel[i] = table[rowIndex[i]];
        }
    }
}
