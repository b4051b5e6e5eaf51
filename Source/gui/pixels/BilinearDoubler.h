#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Draws an ARGB image at twice its size with the very pixels the framework's
    software renderer gives when it draws it through a 2x transform onto a screen
    that ends where the image ends (its bilinear resampling, edges and rounding,
    and the slightly weaker last column it leaves there), but for chosen parts
    only and far faster.

    At 2x every screen pixel samples the source a quarter of a pixel from its
    centre, so the renderer's weights are always 9, 3, 3 and 1 sixteenths (3 and
    1 quarters along an edge): fixed small integers that pair up neatly.
*/
class BilinearDoubler
{
public:
    /** Writes the pixels of `target` that lie over `sourceArea`; the rest of
        `target` is left alone. `target` must be an ARGB image twice the size of
        `source`, which canDouble. */
    void draw (const juce::Image& source, juce::Image& target, juce::Rectangle<int> sourceArea);

    /** An ARGB image of at least 2 x 2 pixels: what the exact doubling covers. */
    static bool canDouble (const juce::Image& source);

private:
    void spreadRow (const juce::uint8* sourceRow, int firstX, int endX,
                    std::vector<std::uint16_t>& out) const;

    std::vector<std::uint16_t> upper, lower; // two source rows spread to screen width, kept for their memory
};
