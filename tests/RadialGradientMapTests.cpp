/*
 * Checks that RadialGradientMap, built once for a gradient and a set of rectangles, paints exactly
 * the pixels that the framework's own clipped gradient fill would paint. The map is built at level
 * 1 and then painted with gradients scaled to other levels. It must therefore follow changed
 * alphas without being rebuilt, and it must overwrite what is already in the image.
 */
#include "gui/pixels/RadialGradientMap.h"

#include <gtest/gtest.h>

namespace
{
TEST (RadialGradientMap, PaintsTheFrameworksOwnPixels)
{
    juce::RectangleList<int> ring;
    // The four rectangles form a frame 48 pixels wide around the 400 by 400 image, so the map must
    // cope with several separate areas.
    ring.add ({ 0, 0, 400, 48 });
    ring.add ({ 0, 352, 400, 48 });
    ring.add ({ 0, 48, 48, 304 });
    ring.add ({ 352, 48, 48, 304 });
    ring.add ({ 190, 190, 7, 3 }); // and a patch near the centre

    auto gradientAt = [] (float level) {
        juce::ColourGradient gradient (juce::Colours::white.withAlpha (level), { 200.0f, 200.0f },
                                       juce::Colours::white.withAlpha (0.0f), { 580.0f, 200.0f }, true);
        gradient.addColour (0.1, juce::Colours::white.withAlpha (0.85f * level));
        gradient.addColour (0.4, juce::Colour (0xfffff5ee).withAlpha (0.35f * level));
        gradient.addColour (1.0, juce::Colours::white.withAlpha (0.05f * level));
        return gradient;
    };

    const RadialGradientMap map (gradientAt (1.0f), ring);

    // Three levels, from nearly transparent to mostly opaque, all painted with the one map built
    // at level 1.
    for (const float level : { 0.002f, 0.2f, 0.75f })
    {
        juce::Image expected (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());
        {
            juce::Graphics g (expected);
            g.reduceClipRegion (ring);
            g.setGradientFill (gradientAt (level));
            g.fillRect (expected.getBounds());
        }

        juce::Image actual (juce::Image::ARGB, 400, 400, true, juce::SoftwareImageType());
        for (const auto& area : ring)
            actual.clear (area, juce::Colours::red); // painted over, not blended onto
        map.paint (actual, gradientAt (level));

        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
        int differences = 0;
        // Whole rows are compared bit for bit, including pixels outside the ring. Both images
        // start cleared, so any painting outside the ring shows up as a difference.
        for (int y = 0; y < 400; ++y)
            differences +=
                std::memcmp (a.getLinePointer (y), e.getLinePointer (y), (size_t) (400 * a.pixelStride)) != 0;
        EXPECT_EQ (differences, 0) << "level " << level;
    }
}
} // namespace
