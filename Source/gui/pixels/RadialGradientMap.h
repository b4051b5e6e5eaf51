#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Paints a radial gradient into part of an image with the very pixels the
    framework's software renderer gives an untransformed fill of transparent pixels
    there (its colour table, its distance rounding), but with each pixel's place in
    the colour table worked out once. A glow whose shape stays while its colours
    breathe then costs one table look-up a pixel.
*/
class RadialGradientMap
{
public:
    RadialGradientMap() = default;

    /** Maps the pixels of `area` for gradients shaped like `shape` (its two points
        and its number of colours; its colours do not matter). */
    RadialGradientMap (const juce::ColourGradient& shape, const juce::RectangleList<int>& area);

    /** Sets the area's pixels to the gradient's, which must have the mapped shape:
        what a fill gives on transparent pixels, without clearing them first. */
    void paint (juce::Image& target, const juce::ColourGradient& gradient) const;

    bool isEmpty() const noexcept { return indices.empty(); }

private:
    static juce::ColourGradient asRendered (const juce::ColourGradient& gradient);

    juce::RectangleList<int> area;
    std::vector<std::uint16_t> indices; // row by row, rectangle by rectangle
};
