#pragma once

#include <juce_graphics/juce_graphics.h>

/** The glow's cut-out around the panel's silhouette, as plain operations on
    images and areas: building the feathered mask, applying it, blending the
    pointer glow's layer, and the areas (tall runs, whole tiles) that say where
    light can fall and what a change repaints. */
class GlowMask
{
public:
    /** Builds the cut-out mask for a glow buffer of the given size: 0 on the
        silhouette, rising over featherRadius pixels to 255 away from it. */
    static juce::Image buildMask (const juce::Image& shape, juce::Point<int> shapeOffset, int width,
                                  int height, int featherRadius);

    /** Applies the mask to the glow: kept where it is 255, cleared where 0, alpha scaled in between. */
    static void applyMask (juce::Image& glow, const juce::Image& mask);
    static void applyMask (juce::Image& glow, const juce::Image& mask, const juce::RectangleList<int>& area);

    /** Blends the layer onto the glow over `area`, as drawing it there would. */
    static void blendLayer (juce::Image& glow, const juce::Image& layer,
                            const juce::RectangleList<int>& area);

    /** Every pixel within `grow` of a mask value that counts, as a few tall runs. */
    static juce::RectangleList<int> areaNear (const juce::Image& mask, int grow,
                                              bool (*counts) (juce::uint8));

    /** Whole tiles of tileSize (cut at the bounds) covering every pixel of area,
        merged into runs: a handful of rectangles for an outline of hundreds. */
    static juce::RectangleList<int> coverWithTiles (const juce::RectangleList<int>& area,
                                                    juce::Rectangle<int> bounds, int tileSize);
};
