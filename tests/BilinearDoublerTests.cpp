/*
 * Checks BilinearDoubler against the software renderer's own 2x scaled drawImageAt. For random
 * premultiplied noise, drawing the source area by area must give byte-identical pixels to one
 * scaled draw. The doubler must also leave every pixel outside twice the area, clipped to the
 * source, untouched. canDouble must accept a plain ARGB image and refuse the other kinds shown.
 */
#include "gui/pixels/BilinearDoubler.h"

#include <gtest/gtest.h>

namespace
{
/** Premultiplied pixels of every kind: clear, solid and in between, in no order. */
juce::Image noiseImage (int width, int height)
{
    // Created cleared, so every pixel starts transparent.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    // A fixed seed makes every run build the same image.
    juce::Random random (1234);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // One pixel in four is fully clear or fully opaque, and the rest get a random alpha,
            // so both extremes and blends occur.
            const auto alpha = static_cast<juce::uint8> (random.nextInt (4) == 0 ? 255 * random.nextInt (2)
                                                                                 : random.nextInt (256));
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (random.nextInt (256)),
                                            static_cast<juce::uint8> (random.nextInt (256)),
                                            static_cast<juce::uint8> (random.nextInt (256)), alpha));
        }
    return image;
}

juce::Image drawnByTheRenderer (const juce::Image& source)
{
    juce::Image screen (juce::Image::ARGB, 2 * source.getWidth(), 2 * source.getHeight(), true,
                        juce::SoftwareImageType());
    juce::Graphics g (screen);
    // A scale of 2 sends drawImageAt through the renderer's own resampling, which serves as the
    // reference.
    g.addTransform (juce::AffineTransform::scale (2.0f));
    g.drawImageAt (source, 0, 0);
    return screen;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differences = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differences += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), 4) != 0;
    return differences;
}

TEST (BilinearDoubler, DrawsTheRenderersPixelsForAnySplitIntoAreas)
{
    // Odd width and height exercise both edges of the doubler's edge handling.
    const auto source = noiseImage (37, 23);
    const auto expected = drawnByTheRenderer (source);

    // Areas touching every edge and corner, one pixel wide or high, odd and even origins.
    const std::vector<std::vector<juce::Rectangle<int>>> splits {
        { { 0, 0, 37, 23 } },
        { { 0, 0, 1, 1 },
          { 1, 0, 36, 1 },
          { 0, 1, 1, 22 },
          { 1, 1, 35, 21 },
          { 36, 1, 1, 22 },
          { 1, 22, 35, 1 } },
        { { 0, 0, 5, 23 }, { 5, 0, 1, 23 }, { 6, 0, 16, 7 }, { 6, 7, 16, 16 }, { 22, 0, 15, 23 } },
    };

    for (size_t i = 0; i < splits.size(); ++i)
    {
        // Each split draws into a fresh cleared target, 74x46, twice the source size.
        juce::Image actual (juce::Image::ARGB, 74, 46, true, juce::SoftwareImageType());
        BilinearDoubler doubler;
        for (const auto& area : splits[i])
            doubler.draw (source, actual, area);
        // Every split must match the single reference exactly, so areas have to join with no seams
        // at their edges.
        EXPECT_EQ (differingPixels (actual, expected, actual.getBounds()), 0) << "split " << i;
    }
}

TEST (BilinearDoubler, WritesOnlyOverItsArea)
{
    const auto source = noiseImage (20, 16);
    const auto expected = drawnByTheRenderer (source);
    const auto marker = juce::Colour (0xff123456);

    for (const auto area : { juce::Rectangle<int> (3, 5, 7, 4), juce::Rectangle<int> (0, 0, 1, 16),
                             juce::Rectangle<int> (12, 14, 30, 30) })
    {
        // Not cleared; filled with a marker colour instead, so any pixel the doubler touches shows
        // as changed.
        juce::Image actual (juce::Image::ARGB, 40, 32, false, juce::SoftwareImageType());
        actual.clear (actual.getBounds(), marker);
        BilinearDoubler().draw (source, actual, area);

        // For example, (12, 14, 30, 30) clipped to the 20x16 source is (12, 14, 8, 2), which
        // doubles to (24, 28, 16, 4).
        const auto drawn = (area.getIntersection (source.getBounds()) * 2);
        EXPECT_EQ (differingPixels (actual, expected, drawn), 0) << area.toString();

        int changedOutside = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
                changedOutside += ! drawn.contains (x, y) && actual.getPixelAt (x, y) != marker;
        EXPECT_EQ (changedOutside, 0) << area.toString();
    }
}

TEST (BilinearDoubler, DoublesOnlyWhatItCanDoubleExactly)
{
    EXPECT_TRUE (BilinearDoubler::canDouble (juce::Image (juce::Image::ARGB, 2, 2, true)));
    // A single-column image, a non-ARGB image and a null image are all refused.
    EXPECT_FALSE (BilinearDoubler::canDouble (juce::Image (juce::Image::ARGB, 1, 5, true)));
    EXPECT_FALSE (BilinearDoubler::canDouble (juce::Image (juce::Image::RGB, 5, 5, true)));
    EXPECT_FALSE (BilinearDoubler::canDouble ({}));
}
} // namespace
