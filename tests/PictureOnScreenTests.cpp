/*
 * Checks that PictureOnScreen::draw produces, pixel for pixel, what drawImageTransformed gives
 * when drawn straight onto the window, at scales 1, 2 and 1.5. The repaint may cover the whole
 * screen at once or arrive in pieces at other origins. Helpers build a seeded random picture, a
 * transform like the one used for the knobs' pointers and a background-filled screen. A software
 * renderer works on a clipped sub-image with an offset origin, as a window system repaints a dirty
 * area.
 */
#include "gui/pixels/PictureOnScreen.h"

#include <gtest/gtest.h>

namespace
{
// The window in logical units, before any scaling.
const juce::Rectangle<int> window (0, 0, 120, 100);

juce::Image noisePicture()
{
    // A cleared picture whose every pixel is then set from seed 7, so each run draws the same
    // picture. Random alpha makes blending show in the result.
    juce::Image picture (juce::Image::ARGB, 41, 29, true, juce::SoftwareImageType());
    juce::Random random (7);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            auto byte = [&] { return static_cast<juce::uint8> (random.nextInt (256)); };
            picture.setPixelAt (x, y, juce::Colour (byte(), byte(), byte(), byte()));
        }
    return picture;
}

/** A turned, shrunk picture somewhere inside the window, as the knobs' pointers are drawn. */
juce::AffineTransform turned (float angle)
{
    // Moves the 41 × 29 picture's centre to the origin, halves it, turns it about that centre and
    // places it at (61, 47) in the window.
    return juce::AffineTransform::translation (-20.5f, -14.5f)
        .scaled (0.5f)
        .rotated (angle)
        .translated (61.0f, 47.0f);
}

juce::Image screenOf (float scale)
{
    // The screen is the window times the scale, rounded, so at scale 1.5 it is 180 by 150.
    juce::Image screen (juce::Image::ARGB, juce::roundToInt (120 * scale), juce::roundToInt (100 * scale),
                        false, juce::SoftwareImageType());
    screen.clear (screen.getBounds(), juce::Colour (0xff402818));
    return screen;
}

/** Paints into part of the screen as a window system repaints a dirty area: on a
    picture whose origin is the area's corner. */
template <typename Paint>
void repaintArea (juce::Image& screen, juce::Rectangle<int> area, float scale, Paint&& paint)
{
    auto region = screen.getClippedImage (area);
    // The negative origin and a clip over the whole region in its own coordinates let the painter
    // work in whole-screen coordinates while writing into the sub-image.
    juce::LowLevelGraphicsSoftwareRenderer context (region, -area.getPosition(),
                                                    juce::RectangleList<int> (area - area.getPosition()));
    // The scale is added after the origin offset, so the painter works in logical window units.
    context.addTransform (juce::AffineTransform::scale (scale));
    juce::Graphics g (context);
    paint (g);
}

// Counts pixels whose colours differ at all; b must be at least as large as a.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differences = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differences += a.getPixelAt (x, y) != b.getPixelAt (x, y);
    return differences;
}

TEST (PictureOnScreen, DrawsTheSamePixelsInEveryRepaint)
{
    const auto picture = noisePicture();

    for (const float scale : { 1.0f, 2.0f, 1.5f })
        for (const float angle : { 0.3f, -2.2f })
        {
            // A fresh instance for each case, so nothing from an earlier scale or angle carries
            // over.
            PictureOnScreen onScreen;

            // A whole repaint: the picture drawn straight onto the window, from its origin.
            auto expected = screenOf (scale);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.drawImageTransformed (picture, turned (angle));
            }

            auto whole = screenOf (scale);
            repaintArea (whole, whole.getBounds(), scale,
                         [&] (juce::Graphics& g) { onScreen.draw (g, picture, turned (angle), window); });
            EXPECT_EQ (differingPixels (whole, expected), 0) << "whole, scale " << scale;

            // Dirty areas at other origins, covering the picture in pieces.
            auto pieces = screenOf (scale);
            // In screen pixels the three areas tile a 180 by 150 screen, the size at scale 1.5; at
            // scale 1 the intersection trims them to the screen.
            for (const auto area :
                 { juce::Rectangle<int> (0, 0, 71, 57), juce::Rectangle<int> (71, 0, 109, 57),
                   juce::Rectangle<int> (0, 57, 180, 93) })
                repaintArea (pieces, area.getIntersection (pieces.getBounds()), scale,
                             [&] (juce::Graphics& g) { onScreen.draw (g, picture, turned (angle), window); });
            EXPECT_EQ (differingPixels (pieces, expected), 0) << "in pieces, scale " << scale;
        }
}

TEST (PictureOnScreen, FollowsANewTransformAndDrawsNothingOutsideTheWindow)
{
    const auto picture = noisePicture();
    PictureOnScreen onScreen;
    auto screen = screenOf (2.0f);

    auto drawWith = [&] (const juce::AffineTransform& transform) {
        screen.clear (screen.getBounds(), juce::Colour (0xff402818));
        repaintArea (screen, screen.getBounds(), 2.0f,
                     [&] (juce::Graphics& g) { onScreen.draw (g, picture, transform, window); });
    };

    drawWith (turned (0.3f));
    const auto first = screen.createCopy();
    drawWith (turned (1.3f));
    // A new angle must change more than 100 pixels, so a changed transform shows in the output.
    EXPECT_GT (differingPixels (screen, first), 100);

    drawWith (juce::AffineTransform::translation (500.0f, 500.0f)); // entirely off the window
    // Drawing far off the window must leave the screen exactly as a freshly cleared background.
    EXPECT_EQ (differingPixels (screen, screenOf (2.0f)), 0);
}
} // namespace
