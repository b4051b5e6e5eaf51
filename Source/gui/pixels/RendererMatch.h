#pragma once

#include <juce_graphics/juce_graphics.h>

/** When the pixel-exact shortcuts in this folder may stand in for the framework's
    software renderer.

    They reproduce private arithmetic of JUCE 7.0.5's software renderer
    (juce_RenderingHelpers.h): the bilinear resampling of an image drawn through a
    2x transform, with its weaker last column (BilinearDoubler); the place in the
    colour table of each pixel of a radial gradient fill (RadialGradientMap); and
    the blend of a fill over pixels already there (GlowOverlay::blendLayer). The
    tests compare each with what the renderer itself draws, so the shortcuts are
    taken only with the JUCE versions named here and only where the software
    renderer draws; elsewhere (another JUCE, Direct2D, CoreGraphics, OpenGL) the
    window lets the renderer draw, which may differ by a rounding, never by a seam.
*/
class RendererMatch
{
public:
    /** The JUCE versions the tests have compared the shortcuts with, as JUCE_VERSION. */
    static constexpr int testedJuceVersions[] = { 0x070005 };

    /** The framework this is built with is one of testedJuceVersions. */
    static constexpr bool isTestedJuceVersion()
    {
        for (const int version : testedJuceVersions)
            if (version == JUCE_VERSION)
                return true;
        return false;
    }

    /** The context draws with the framework's software renderer. */
    static bool isSoftwareRenderer (juce::Graphics& g);

    /** The shortcuts give the very pixels the renderer would in this context. */
    static bool shortcutsMatch (juce::Graphics& g) { return isTestedJuceVersion() && isSoftwareRenderer (g); }
};
