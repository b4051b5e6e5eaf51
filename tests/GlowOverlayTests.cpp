/*
 * Tests the glow overlay from its animation maths up to the pixels it paints. Each timerCallback,
 * driven here by tick, moves a pulse phase and a breathing phase, and the centre level follows the
 * resulting target: it rises by 0.05 of the gap and falls by 0.25. The breath wraps at two pi and
 * is held while audio is off. Painted frames are compared with plain references: the whole glow
 * cut through GlowMask::applyMask, a pixel-by-pixel mask build and a tile cover of lit areas.
 * Bounds and silhouette are set before ticking, and the mask is read after a render has built it.
 */
#include "gui/GlowMask.h"
#include "gui/GlowMath.h"
#include "gui/GlowOverlay.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// Calls the timer step directly, so the animation moves in fixed steps without a running timer; a
// count of zero or less does nothing.
void tick (GlowOverlay& overlay, int times = 1)
{
    for (int i = 0; i < times; ++i)
        overlay.timerCallback();
}

TEST (GlowMath, OneTickOfTheAnimation)
{
    // Each case gives the pulse and breath before one tick, whether audio is live, and the
    // expected pulse, breath and centre target after it.
    struct Case
    {
        const char* what;
        glow::Pulse pulse;
        bool audio;
        float breathPhase;
        glow::Pulse pulseAfter;
        float breathAfter, target;
    };
    // Steps 0.12 (pulse) and 0.14 (breath); levels 0 (floor) to 0.75 (peak).
    const Case cases[] = {
        { "the pulse rises and overrides breathing",
          { true, 0.0f },
          true,
          1.0f,
          { true, 0.12f },
          1.14f,
          std::sin (0.12f) * 0.75f },
        { "the pulse ends at pi",
          { true, 3.1f },
          true,
          1.0f,
          { false, 0.0f },
          1.14f,
          0.375f * (std::sin (1.14f) + 1.0f) },
        { "breathing wraps at two pi",
          { false, 0.0f },
          true,
          6.2f,
          { false, 0.0f },
          6.34f - glow::twoPi,
          0.375f * (std::sin (6.34f - glow::twoPi) + 1.0f) },
        { "without audio the breath stands and the glow heads for dark",
          { false, 0.0f },
          false,
          2.0f,
          { false, 0.0f },
          2.0f,
          0.0f },
    };
    for (const auto& c : cases)
    {
        // In the second case the pulse phase goes from 3.1 to 3.22, past pi, so the pulse goes
        // inactive at phase 0 and the target returns to breathing: 0.375 × (sin 1.14 + 1). In the
        // third case the breath goes from 6.2 to 6.34, which exceeds two pi and wraps to about
        // 0.057.
        const auto pulse = glow::advancedPulse (c.pulse, 0.12f);
        const auto breath = glow::advancedBreath (c.breathPhase, 0.14f, c.audio);
        EXPECT_EQ (pulse.active, c.pulseAfter.active) << c.what;
        EXPECT_NEAR (pulse.phase, c.pulseAfter.phase, 1.0e-6f) << c.what;
        EXPECT_NEAR (breath, c.breathAfter, 1.0e-5f) << c.what;
        // The floor is 0 here. An active pulse aims at sin(phase) × 0.75. Breathing aims at the
        // midpoint swung by half the span, and with no audio the target is 0.
        EXPECT_NEAR (glow::centreTarget (pulse, c.audio, breath, 0.0f, 0.75f), c.target, 1.0e-5f) << c.what;
    }

    // Up slowly (0.05 of the way), down quickly (0.25).
    EXPECT_FLOAT_EQ (glow::followed (0.0f, 1.0f, 0.05f, 0.25f), 0.05f);
    // Falling uses the faster rate: from 1 toward 0 a quarter of the gap goes, which leaves 0.75.
    EXPECT_FLOAT_EQ (glow::followed (1.0f, 0.0f, 0.05f, 0.25f), 0.75f);
}

TEST (GlowOverlay, PulseRunsTwentySixTicksAndOverridesBreathing)
{
    GlowOverlay overlay;
    overlay.setAudioActive (true);
    overlay.triggerPulse();

    float phase = 0.0f, level = 0.0f, breath = 0.0f;
    // The loop mirrors phase, breath and level with the same steps and follow rates, and checks
    // the overlay at every tick. After 26 ticks the phase is 3.12, still under pi; the 27th tick
    // would reach 3.24.
    for (int n = 1; n <= 26; ++n)
    {
        tick (overlay);
        phase += 0.12f;
        breath += 0.14f;
        const float target = std::sin (phase) * 0.75f;
        // The follow rule, rising at 0.05 of the gap and falling at 0.25. The first tick gives
        // 0.05 × sin(0.12) × 0.75 ≈ 0.0045.
        level += (level > target ? 0.25f : 0.05f) * (target - level);

        ASSERT_TRUE (overlay.isPulseActive()) << n;
        EXPECT_FLOAT_EQ (overlay.getPulsePhase(), phase) << n;
        EXPECT_FLOAT_EQ (overlay.getCentreLevel(), level) << n;
        EXPECT_FLOAT_EQ (overlay.getBreathPhase(), breath) << n; // still advancing underneath
    }

    // The 27th tick ends the pulse and falls back to the breathing target at once.
    tick (overlay);
    breath += 0.14f;
    EXPECT_FALSE (overlay.isPulseActive());
    // The phase is reset to exactly 0 when the pulse ends, not left at its last value.
    EXPECT_EQ (overlay.getPulsePhase(), 0.0f);
    // The breathing target: the midpoint 0.375 swung by half the span. After 27 ticks the breath
    // stands at 27 × 0.14 = 3.78.
    const float target = 0.75f * (std::sin (breath) + 1.0f) * 0.5f;
    EXPECT_FLOAT_EQ (overlay.getCentreLevel(), level + (level > target ? 0.25f : 0.05f) * (target - level));
}

TEST (GlowOverlay, BreathingWrapsItsPhaseAndDecaysWhenAudioStops)
{
    GlowOverlay overlay;
    overlay.setAudioActive (true);
    tick (overlay, 45); // one cycle is 2 pi / 0.14 = 44.9 ticks
    // After 45 steps the phase has gone 6.3, past two pi once, so it wraps to about 0.017, inside
    // the first step.
    EXPECT_GE (overlay.getBreathPhase(), 0.0f);
    EXPECT_LT (overlay.getBreathPhase(), 0.14f);

    overlay.setAudioActive (false);
    const float phase = overlay.getBreathPhase();
    const float before = overlay.getCentreLevel();
    // Guards that the level has risen, so the decay check below does not pass trivially at zero.
    ASSERT_GT (before, 0.0f);
    tick (overlay);
    // With audio off the target is 0, so the level falls at the fast rate of 0.25.
    EXPECT_FLOAT_EQ (overlay.getCentreLevel(), before + 0.25f * (0.0f - before));
    EXPECT_EQ (overlay.getBreathPhase(), phase); // held while audio is off
}

TEST (GlowOverlay, PointerGlowFadesInAndIgnoresSmallMoves)
{
    GlowOverlay overlay;
    tick (overlay);
    // One tick lifts the pointer glow's level to 0.01.
    EXPECT_FLOAT_EQ (overlay.getPointerLevel(), 0.01f);

    overlay.setPointerPosition (0.51f, 0.49f); // exactly 1 %: no move
    // The position starts at the centre (0.5, 0.5). A change must exceed 1 % on at least one axis,
    // and then both coordinates are taken.
    EXPECT_EQ (overlay.getPointerPosition(), juce::Point<float> (0.5f, 0.5f));
    overlay.setPointerPosition (0.505f, 0.52f); // one axis beyond 1 %: both move
    EXPECT_EQ (overlay.getPointerPosition(), juce::Point<float> (0.505f, 0.52f));
}

// Paints the overlay into a software ARGB image of the overlay's size, first filled with the
// background. Pixels the paint leaves alone therefore read back as exactly that colour.
juce::Image render (GlowOverlay& overlay, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true,
                       juce::SoftwareImageType());
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    overlay.paint (g);
    return image;
}

TEST (GlowOverlay, DrawsNothingUntilALevelReachesOneThousandth)
{
    GlowOverlay overlay;
    overlay.setBounds (0, 0, 40, 40);
    const auto background = juce::Colour (0xff336699);
    // With no audio, no pulse and no ticks, every level is under the one-thousandth, so paint must
    // leave the background. The loop samples every seventh pixel in each direction.
    const auto image = render (overlay, background);

    for (int y = 0; y < 40; y += 7)
        for (int x = 0; x < 40; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y), background);
}

/** A 20 x 20 solid square: laid at (37, 37) it covers 37..56 in both directions. */
juce::Image squareSilhouette()
{
    // Opaque black throughout, so every pixel counts as solid for the mask, whose test is alpha
    // above 0.
    juce::Image shape (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    shape.clear (shape.getBounds(), juce::Colours::black);
    return shape;
}

/** A blob with a hole, a notch, a thin spur and scattered single pixels, some off the mask's edge. */
juce::Image irregularSilhouette()
{
    juce::Image shape (juce::Image::ARGB, 70, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (shape);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (5.0f, 5.0f, 50.0f, 45.0f);
        g.setColour (juce::Colours::transparentBlack);
        g.fillRect (25, 20, 8, 8);
    }
    // The fixed seed 3 makes the scattered pixels repeatable. Alpha 1 of 255 still counts as solid
    // under an alpha-above-zero rule, and some of these pixels land outside the ellipse.
    juce::Random random (3);
    juce::Image::BitmapData data (shape, juce::Image::BitmapData::readWrite);
    for (int i = 0; i < 40; ++i)
        data.setPixelColour (random.nextInt (70), random.nextInt (60), juce::Colour (0x01000000));
    // The white row at y 30 from x 50 to 69 is a spur one pixel thick, running to the image's
    // right edge.
    for (int x = 50; x < 70; ++x)
        data.setPixelColour (x, 30, juce::Colours::white);
    return shape;
}

TEST (GlowOverlay, CutsTheGlowOutAroundTheSilhouetteWithAFeather)
{
    // Both overlays get the same pulse and ticks, so the only difference between their renders is
    // the silhouette set on cut.
    GlowOverlay plain, cut;
    for (auto* overlay : { &plain, &cut })
    {
        overlay->setBounds (0, 0, 100, 100);
        overlay->triggerPulse();
        tick (*overlay, 10);
    }
    cut.setShapeImage (squareSilhouette());

    const auto expected = render (plain);
    const auto actual = render (cut);
    const auto& mask = cut.getMaskImage();

    EXPECT_EQ (actual.getPixelAt (45, 45).getAlpha(), 0); // on the silhouette
    // The mask alpha is int(d / 8 × 255), where d is the distance to the nearest solid pixel. At x
    // 57, d = 1 gives 31; at x 61, d = 5 gives 159. At x 65, d = 9 lies beyond the radius, so the
    // value stays 255. At (61, 61) the diagonal is sqrt(5² + 5²) ≈ 7.07, which gives 225.
    EXPECT_EQ (mask.getPixelAt (57, 45).getAlpha(), 31);  // one pixel off its edge
    EXPECT_EQ (mask.getPixelAt (61, 45).getAlpha(), 159); // five pixels
    EXPECT_EQ (mask.getPixelAt (65, 45).getAlpha(), 255); // eight pixels
    EXPECT_EQ (mask.getPixelAt (63, 63).getAlpha(), 255); // sqrt (98) beyond the radius
    EXPECT_EQ (mask.getPixelAt (61, 61).getAlpha(), (int) (std::sqrt (50.0f) / 8.0f * 255.0f)); // diagonal

    // Outside the feather band the gradient colours are exactly those of the uncut glow.
    for (const auto point : { juce::Point<int> (5, 5), juce::Point<int> (90, 20), juce::Point<int> (50, 95) })
        EXPECT_EQ (actual.getPixelAt (point.x, point.y), expected.getPixelAt (point.x, point.y));

    // In the band the alpha is scaled by the mask.
    const auto glowPixel = expected.getPixelAt (61, 45);
    // Inside the band the cut alpha is the plain glow's alpha scaled by the mask value 159, within
    // 1 for rounding.
    EXPECT_NEAR (actual.getPixelAt (61, 45).getAlpha(), 159 * glowPixel.getAlpha() / 255, 1);
}

// Whether renderer shortcuts are requested, and the suffix given to the test instance.
struct ShortcutsCase
{
    bool allowed;
    const char* name;
};

class GlowOverlayFrame : public ::testing::TestWithParam<ShortcutsCase>
{};

// Two instances, named Taken and Off by the lambda from the case's name.
INSTANTIATE_TEST_SUITE_P (RendererShortcuts, GlowOverlayFrame,
                          ::testing::Values (ShortcutsCase { true, "Taken" }, ShortcutsCase { false, "Off" }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// With the shortcuts (where the JUCE version is a tested one) and without them, the
// frame is the renderer's own picture.
TEST_P (GlowOverlayFrame, EqualsTheFullGlowCutByTheMaskAtEveryScale)
{
    GlowOverlay plain, cut;
    for (auto* overlay : { &plain, &cut })
    {
        overlay->setBounds (0, 0, 140, 130);
        overlay->setAudioActive (true);
    }
    // plain never takes the shortcuts and serves as the plain picture. cut takes them only when
    // the case allows it, and even then usesRendererShortcuts reports them only on a tested JUCE
    // version.
    plain.setRendererShortcuts (false);
    cut.setRendererShortcuts (GetParam().allowed);
    EXPECT_EQ (cut.usesRendererShortcuts(), GetParam().allowed && RendererMatch::isTestedJuceVersion());
    cut.setShapeImage (irregularSilhouette());
    // The expected mask uses the same silhouette, offset (37, 37), size and radius 8 that the
    // overlay is expected to use.
    const auto mask = GlowMask::buildMask (irregularSilhouette(), { 37, 37 }, 140, 130, 8);

    // The pointer glow moves between frames (off the edge too): nothing of it may linger.
    for (const auto pointer : { juce::Point<float> (0.3f, 0.6f), juce::Point<float> (1.0f, 0.0f),
                                juce::Point<float> (0.55f, 0.45f) })
    {
        // 30 ticks at each position let the pointer glow settle somewhere new between frames.
        // (1.0, 0.0) puts it on a corner.
        for (auto* overlay : { &plain, &cut })
        {
            overlay->setPointerPosition (pointer.x, pointer.y);
            tick (*overlay, 30);
        }

        // The straightforward way: the whole glow, every pixel through the mask, one whole draw.
        auto glow = render (plain);
        // Scales every pixel of the full glow by the mask, which gives the expected frame.
        GlowMask::applyMask (glow, mask);

        // The fractional 1.5 checks scaled drawing between whole scales as well as at them.
        for (const float scale : { 1.0f, 2.0f, 1.5f, 3.0f })
        {
            const auto background = juce::Colour (0xff402818);
            // Builds an opaque screen of the scaled size, applies the scale transform and lets
            // draw paint into it. Both frames share this setup, so only the drawing differs.
            auto screenWith = [&] (auto&& draw) {
                juce::Image screen (juce::Image::ARGB, juce::roundToInt (140 * scale),
                                    juce::roundToInt (130 * scale), true, juce::SoftwareImageType());
                screen.clear (screen.getBounds(), background);
                juce::Graphics g (screen);
                g.addTransform (juce::AffineTransform::scale (scale));
                draw (g);
                return screen;
            };

            const auto expected = screenWith ([&] (juce::Graphics& g) { g.drawImageAt (glow, 0, 0); });
            const auto actual = screenWith ([&] (juce::Graphics& g) { cut.paint (g); });

            int differences = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                    differences += actual.getPixelAt (x, y) != expected.getPixelAt (x, y);
            // Equality is exact, with no tolerance: any differing pixel fails the frame.
            EXPECT_EQ (differences, 0) << "scale " << scale << ", pointer " << pointer.toString();
        }
    }
}

// A PostScript printer context is not the software renderer, so the shortcuts never match there.
// On a software context they match only on a tested JUCE version.
TEST (RendererMatch, ShortcutsOnlyWhereTheSoftwareRendererOfATestedVersionDraws)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
    juce::Graphics software (image);
    juce::MemoryOutputStream postScript;
    juce::LowLevelGraphicsPostScriptRenderer printerContext (postScript, "glow", 4, 4);
    juce::Graphics printer (printerContext);

    EXPECT_TRUE (RendererMatch::isSoftwareRenderer (software));
    EXPECT_FALSE (RendererMatch::isSoftwareRenderer (printer));
    EXPECT_FALSE (RendererMatch::shortcutsMatch (printer));
    EXPECT_EQ (RendererMatch::shortcutsMatch (software), RendererMatch::isTestedJuceVersion());
}

TEST (GlowOverlay, MaskKeepsEachColourAndScalesItsAlphaAsTheColourRoundTripDoes)
{
    // Every alpha (rows) and colour byte (columns), under every mask value.
    juce::Image pixels (juce::Image::ARGB, 256, 256, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData data (pixels, juce::Image::BitmapData::writeOnly);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (c, a))
                    ->setARGB ((juce::uint8) a, (juce::uint8) c, (juce::uint8) (255 - c),
                               (juce::uint8) (c / 2));
    }

    // For each mask value m the whole image is cut. Every pixel is expected to be its
    // unpremultiplied colour with alpha m × a / 255 in integer arithmetic, converted back. For a =
    // 200 and m = 128 that gives alpha 100. At m = 255 the pixel must be left untouched.
    juce::Image mask (juce::Image::SingleChannel, 256, 256, false, juce::SoftwareImageType());
    int differences = 0;
    for (int m = 0; m < 256; ++m)
    {
        mask.clear (mask.getBounds(), juce::Colour::fromRGBA (0, 0, 0, (juce::uint8) m));
        auto cut = pixels.createCopy();
        GlowMask::applyMask (cut, mask);

        const juce::Image::BitmapData before (pixels, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData after (cut, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const auto* original =
                    reinterpret_cast<const juce::PixelARGB*> (before.getPixelPointer (x, y));
                // getUnpremultiplied recovers the straight colour that the expectation rescales.
                const juce::Colour colour (original->getUnpremultiplied());
                const auto expected =
                    m == 255 ? *original
                             : colour.withAlpha ((juce::uint8) (m * colour.getAlpha() / 255)).getPixelARGB();
                differences += reinterpret_cast<const juce::PixelARGB*> (after.getPixelPointer (x, y))
                                   ->getNativeARGB() != expected.getNativeARGB();
            }
    }
    EXPECT_EQ (differences, 0);
}

TEST (GlowOverlay, RebuildsTheMaskAfterAResize)
{
    GlowOverlay overlay;
    overlay.setBounds (0, 0, 100, 100);
    overlay.setShapeImage (squareSilhouette());
    overlay.triggerPulse();
    tick (overlay, 5);

    // A render makes the overlay build its mask at the current size.
    render (overlay);
    EXPECT_EQ (overlay.getMaskImage().getBounds(), juce::Rectangle<int> (0, 0, 100, 100));

    overlay.setBounds (0, 0, 120, 90);
    render (overlay);
    EXPECT_EQ (overlay.getMaskImage().getBounds(), juce::Rectangle<int> (0, 0, 120, 90));
    // The mask now matches 120 × 90. (40, 40) lies inside the square laid at (37, 37), so its
    // value is 0.
    EXPECT_EQ (overlay.getMaskImage().getPixelAt (40, 40).getAlpha(), 0); // still laid at (37, 37)

    overlay.setBounds (0, 0, 0, 0); // keeps the previous buffer
    // The glow buffer keeps the 120 × 90 size after the resize to zero.
    EXPECT_EQ (overlay.getGlowImage().getBounds(), juce::Rectangle<int> (0, 0, 120, 90));
}

//==============================================================================
/** The mask built exactly as described, pixel by pixel, over the whole (2R + 1)^2 window. */
juce::Image referenceMask (const juce::Image& shape, juce::Point<int> offset, int width, int height,
                           int radius)
{
    // Starts all white, at 255, which cuts nothing.
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    mask.clear (mask.getBounds(), juce::Colours::white);
    juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData shapeData (shape, juce::Image::BitmapData::readOnly);
    const int w = shape.getWidth(), h = shape.getHeight();
    auto inMask = [&] (int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto solid = [&] (int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && shapeData.getPixelColour (x, y).getAlpha() > 0;
    };

    // First pass: every solid shape pixel that lands inside the mask becomes 0.
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx)
            if (solid (sx, sy) && inMask (offset.x + sx, offset.y + sy))
                maskData.setPixelColour (offset.x + sx, offset.y + sy, juce::Colours::transparentBlack);

    // Second pass: walks the shape's box grown by the radius, skipping pixels off the mask or
    // already solid.
    for (int dy = -radius; dy < h + radius; ++dy)
        for (int dx = -radius; dx < w + radius; ++dx)
        {
            const int mx = offset.x + dx, my = offset.y + dy;
            if (! inMask (mx, my) || maskData.getPixelColour (mx, my).getAlpha() == 0)
                continue;

            // radius + 1 means no solid neighbour was found. The brute-force scan of the window
            // keeps the smallest Euclidean distance, and solid treats samples off the shape as
            // empty.
            float d = static_cast<float> (radius + 1);
            for (int i = -radius; i <= radius; ++i)
                for (int k = -radius; k <= radius; ++k)
                    if (solid (dx + k, dy + i))
                        d = std::min (d, std::sqrt (static_cast<float> (k * k + i * i)));

            // Only distances within the radius lower the mask, to int(d / R × 255); farther pixels
            // stay 255.
            if (d <= static_cast<float> (radius))
            {
                const auto v =
                    static_cast<juce::uint8> (static_cast<int> ((d / static_cast<float> (radius)) * 255.0f));
                maskData.setPixelColour (mx, my, juce::Colour (v, v, v, v));
            }
        }

    return mask;
}

TEST (GlowOverlay, FastMaskBuildEqualsTheStraightforwardOne)
{
    struct Case
    {
        juce::Image shape;
        juce::Point<int> offset;
        int width, height;
    };

    // The second case's 80 × 70 mask cuts the silhouette off, and the last case is the embedded
    // silhouette at 400 × 400.
    const Case cases[] = {
        { irregularSilhouette(), { 37, 37 }, 120, 110 },
        { irregularSilhouette(), { 37, 37 }, 80, 70 }, // silhouette runs off the mask
        { squareSilhouette(), { 37, 37 }, 100, 100 },
        { juce::ImageCache::getFromMemory (BinaryData::silhouette_png, BinaryData::silhouette_pngSize),
          { 37, 37 },
          400,
          400 }, // the editor's real case
    };

    for (const auto& c : cases)
    {
        const auto fast = GlowMask::buildMask (c.shape, c.offset, c.width, c.height, 8);
        const auto reference = referenceMask (c.shape, c.offset, c.width, c.height, 8);

        int differences = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differences += fast.getPixelAt (x, y).getAlpha() != reference.getPixelAt (x, y).getAlpha();

        EXPECT_EQ (differences, 0) << c.width << " x " << c.height;
    }
}

TEST (GlowOverlay, TilesCoverEveryLitPixelAndStayInsideTheWindow)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        juce::RectangleList<int> area;
    };

    // A ring of four strips inside 100 × 90 bounds; neither side is a multiple of the 16-pixel
    // tile.
    juce::RectangleList<int> ring;
    ring.add ({ 0, 0, 100, 9 });
    ring.add ({ 0, 81, 100, 9 });
    ring.add ({ 0, 9, 5, 72 });
    ring.add ({ 93, 9, 7, 72 });

    const Case cases[] = {
        { { 0, 0, 100, 90 }, ring }, // sides that are no multiple of a tile
        { { 0, 0, 400, 400 }, juce::RectangleList<int> ({ 399, 399, 1, 1 }) }, // the last pixel
        { { 0, 0, 64, 64 }, {} },                                              // nothing lit
    };

    for (const auto& c : cases)
    {
        // Tiles of 16 pixels. Every lit pixel must be covered, the tiles must stay within bounds,
        // an empty area must give no tiles, and at most 8 rectangles are allowed.
        const auto tiles = GlowMask::coverWithTiles (c.area, c.bounds, 16);
        for (int y = c.bounds.getY(); y < c.bounds.getBottom(); ++y)
            for (int x = c.bounds.getX(); x < c.bounds.getRight(); ++x)
                if (c.area.containsPoint (x, y))
                {
                    ASSERT_TRUE (tiles.containsPoint (x, y)) << x << ", " << y;
                }

        EXPECT_TRUE (c.bounds.contains (tiles.getBounds()) || tiles.isEmpty());
        EXPECT_EQ (tiles.isEmpty(), c.area.isEmpty());
        EXPECT_LE (tiles.getNumRectangles(), 8);
    }
}
} // namespace
