#pragma once

#include <juce_graphics/juce_graphics.h>

/** A picture drawn through a transform (turned or scaled), kept on the screen's
    pixels between paints.

    A window system repaints a dirty area on a picture whose origin is the area's
    corner, and the renderer's resampling of a transformed image rounds a little
    differently for each origin: drawn straight into a partial repaint, a turned
    picture can differ in its last bit from the same picture in a full repaint.
    Drawn once from the window's own origin and then copied pixel for pixel, it is
    the same in every repaint.
*/
class PictureOnScreen
{
public:
    /** Draws the picture through the transform, as drawImageTransformed would onto a
        window of the given size repainted whole. */
    void draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform,
               juce::Rectangle<int> window);

private:
    void render (const juce::Image& picture, const juce::AffineTransform& transform,
                 juce::Rectangle<int> windowPixels, float pixelScale);

    juce::Image pixels;        // the drawn picture over `area`
    juce::Rectangle<int> area; // in the window's pixels
    juce::Image source;
    juce::AffineTransform drawnWith;
    float drawnAtPixelScale = 0.0f;
};
