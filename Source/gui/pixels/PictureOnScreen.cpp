#include "PictureOnScreen.h"

void PictureOnScreen::draw (juce::Graphics& g, const juce::Image& picture,
                            const juce::AffineTransform& transform, juce::Rectangle<int> window)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto windowPixels = (window.toFloat() * pixelScale).getSmallestIntegerContainer();

    // Only a window of whole pixels has a pixel grid to keep the picture on.
    if (! picture.isValid() || windowPixels.toFloat() != window.toFloat() * pixelScale)
    {
        g.drawImageTransformed (picture, transform);
        return;
    }

    if (picture != source || transform != drawnWith || pixelScale != drawnAtPixelScale)
        render (picture, transform, windowPixels, pixelScale);

    if (! pixels.isValid())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / pixelScale));
    g.drawImageAt (pixels, area.getX(), area.getY());
}

void PictureOnScreen::render (const juce::Image& picture, const juce::AffineTransform& transform,
                              juce::Rectangle<int> windowPixels, float pixelScale)
{
    source = picture;
    drawnWith = transform;
    drawnAtPixelScale = pixelScale;

    area = picture.getBounds()
               .toFloat()
               .transformedBy (transform.scaled (pixelScale))
               .getSmallestIntegerContainer()
               .expanded (1)
               .getIntersection (windowPixels);
    if (area.isEmpty())
    {
        pixels = {};
        return;
    }

    // A canvas the size of the window, drawn from its origin as a whole repaint is.
    // Its memory is left uncleared: only the picture's area is ever touched.
    juce::Image canvas (juce::Image::ARGB, windowPixels.getRight(), windowPixels.getBottom(), false,
                        juce::SoftwareImageType());
    canvas.clear (area);
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.drawImageTransformed (picture, transform);
    }
    pixels = canvas.getClippedImage (area).createCopy();
}
