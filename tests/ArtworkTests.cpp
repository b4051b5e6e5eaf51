/*
 * Decodes the embedded PNG artwork through JUCE's image cache and checks its sizes and alpha
 * layout. The silhouette must be opaque in its middle and transparent at its corners. Every
 * visible pixel of both pointer pictures must sit in a ring around the picture's centre, pointing
 * lower left.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::Image load (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

TEST (Artwork, EveryPictureDecodesAtItsExactSize)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        int width, height;
    };

    const Case cases[] = {
        { "panel", BinaryData::panel_png, BinaryData::panel_pngSize, 826, 826 },
        { "attack pointer", BinaryData::attack_pointer_png, BinaryData::attack_pointer_pngSize, 159, 159 },
        { "release pointer", BinaryData::release_pointer_png, BinaryData::release_pointer_pngSize, 159, 159 },
        { "ball", BinaryData::ball_png, BinaryData::ball_pngSize, 87, 79 },
        { "silhouette", BinaryData::silhouette_png, BinaryData::silhouette_pngSize, 326, 326 },
    };

    for (const auto& c : cases)
    {
        const auto image = load (c.data, c.size);
        // ASSERT ends the test at the first picture that fails to decode, since its size would
        // mean nothing.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }
}

TEST (Artwork, SilhouetteCoversTheBodyAndNotTheCorners)
{
    const auto shape = load (BinaryData::silhouette_png, BinaryData::silhouette_pngSize);
    ASSERT_TRUE (shape.hasAlphaChannel());

    EXPECT_EQ (shape.getPixelAt (163, 163).getAlpha(), 255); // window (200, 200)
    EXPECT_GT (shape.getPixelAt (163, 1).getAlpha(), 0);     // top edge, middle
    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (325, 0), juce::Point<int> (0, 325),
                               juce::Point<int> (325, 325) })
        EXPECT_EQ (shape.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
}

TEST (Artwork, PointerMarkPointsLowerLeftBetween26And50Pixels)
{
    for (const auto& picture :
         { load (BinaryData::attack_pointer_png, BinaryData::attack_pointer_pngSize),
           load (BinaryData::release_pointer_png, BinaryData::release_pointer_pngSize) })
    {
        int markPixels = 0;
        // 79.5 is the centre of a 159-pixel square. Each pixel is measured from its own centre, x
        // + 0.5.
        const juce::Point<float> centre (79.5f, 79.5f);

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                if (picture.getPixelAt (x, y).getAlpha() == 0)
                    continue;

                ++markPixels;
                const juce::Point<float> offset (static_cast<float> (x) + 0.5f - centre.x,
                                                 static_cast<float> (y) + 0.5f - centre.y);
                const float distance = offset.getDistanceFromOrigin();
                // Clockwise from straight up, in degrees.
                const float bearing = juce::radiansToDegrees (std::atan2 (offset.x, -offset.y));
                // Bearings from atan2 run from -180 to 180; remainder folds the difference into
                // that span, so its absolute value is the angle from 226°. A pixel at bearing -134
                // gives -360, which folds to 0.
                const float fromLowerLeft = std::abs (std::remainder (bearing - 226.0f, 360.0f));

                // Every pixel with any alpha must lie 26 to 50 pixels out and within 20° of lower
                // left. The first stray pixel stops the test and reports its position.
                ASSERT_GE (distance, 26.0f) << x << ", " << y;
                ASSERT_LE (distance, 50.0f) << x << ", " << y;
                ASSERT_LE (fromLowerLeft, 20.0f) << x << ", " << y;
            }

        // Needs more than 50 visible pixels, so an empty picture cannot pass the per-pixel checks
        // vacuously.
        EXPECT_GT (markPixels, 50);
    }
}
} // namespace
