#include "BilinearDoubler.h"

#include <algorithm>

namespace
{
constexpr int bytesPerPixel = 4;

/** (8 + t u + b l) / 16 for every byte, with t and b fixed so the loop vectorises. */
template <int topWeight>
void blendRows (const std::uint16_t* upper, const std::uint16_t* lower, juce::uint8* out, int count)
{
    constexpr int bottomWeight = 4 - topWeight;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<juce::uint8> ((8 + topWeight * upper[i] + bottomWeight * lower[i]) >> 4);
}
/** The renderer clips a transformed image to a path whose right edge it pulls in
    by a 256th of a pixel where it meets the clip's edge: the last column is then
    blended at 254/256, which the same scaling of its premultiplied bytes gives. */
void weakenAsTheLastColumn (juce::uint8* pixel)
{
    for (int c = 0; c < bytesPerPixel; ++c)
        pixel[c] = static_cast<juce::uint8> ((pixel[c] * 254) >> 8);
}
} // namespace

bool BilinearDoubler::canDouble (const juce::Image& source)
{
    return source.isValid() && source.getFormat() == juce::Image::ARGB && source.getWidth() >= 2 &&
           source.getHeight() >= 2;
}

namespace
{
bool isDoubleOf (const juce::Image& target, const juce::Image& source)
{
    return target.isValid() && target.getFormat() == juce::Image::ARGB &&
           target.getWidth() == 2 * source.getWidth() && target.getHeight() == 2 * source.getHeight();
}
} // namespace

void BilinearDoubler::spreadRow (const juce::uint8* sourceRow, int firstX, int endX,
                                 std::vector<std::uint16_t>& out) const
{
    // Screen pixels 2k + 1 and 2k + 2 both lie between source pixels k and k + 1,
    // a quarter from one and three quarters from the other.
    const int firstPair = (firstX - 1) >> 1;
    const int lastPair = (endX - 2) >> 1;
    out.resize ((size_t) (2 * bytesPerPixel * (lastPair - firstPair + 1)));

    const auto* left = sourceRow + bytesPerPixel * firstPair;
    auto* spread = out.data();
    for (int pair = firstPair; pair <= lastPair; ++pair, left += bytesPerPixel, spread += 2 * bytesPerPixel)
        for (int c = 0; c < bytesPerPixel; ++c)
        {
            const int a = left[c], b = left[c + bytesPerPixel];
            spread[c] = static_cast<std::uint16_t> (3 * a + b);
            spread[c + bytesPerPixel] = static_cast<std::uint16_t> (a + 3 * b);
        }
}

void BilinearDoubler::draw (const juce::Image& source, juce::Image& target, juce::Rectangle<int> sourceArea)
{
    jassert (canDouble (source) && isDoubleOf (target, source));
    const auto area = sourceArea.getIntersection (source.getBounds());
    if (area.isEmpty() || ! canDouble (source) || ! isDoubleOf (target, source))
        return;

    const int sourceWidth = source.getWidth();
    const int sourceHeight = source.getHeight();
    const int lastX = 2 * sourceWidth - 1;
    const int lastY = 2 * sourceHeight - 1;
    const int startX = 2 * area.getX(), endX = 2 * area.getRight();

    // Screen columns 0 and lastX, rows 0 and lastY lie outside the source's outer
    // pixel centres: the renderer blends only along the edge there (corners: copies).
    const int innerStartX = std::max (startX, 1);
    const int innerEndX = std::min (endX, lastX);
    const int innerBytes = bytesPerPixel * (innerEndX - innerStartX);
    const int skip = bytesPerPixel * (innerStartX - (2 * ((innerStartX - 1) >> 1) + 1));

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);

    auto sourcePixel = [&] (int x, int y) { return from.getPixelPointer (x, y); };

    int upperRow = -1, lowerRow = -1; // the source rows `upper` and `lower` hold
    auto spreadSourceRows = [&] (int top) {
        if (upperRow == top && lowerRow == top + 1)
            return;
        if (lowerRow == top)
        {
            std::swap (upper, lower);
            upperRow = top;
        }
        else if (upperRow != top)
        {
            spreadRow (from.getLinePointer (top), innerStartX, innerEndX, upper);
            upperRow = top;
        }
        spreadRow (from.getLinePointer (top + 1), innerStartX, innerEndX, lower);
        lowerRow = top + 1;
    };

    for (int y = 2 * area.getY(); y < 2 * area.getBottom(); ++y)
    {
        auto* line = to.getLinePointer (y);

        if (y == 0 || y == lastY)
        {
            const int row = y == 0 ? 0 : sourceHeight - 1;
            if (innerBytes > 0)
            {
                spreadRow (from.getLinePointer (row), innerStartX, innerEndX, upper);
                upperRow = lowerRow = -1;
                auto* out = line + bytesPerPixel * innerStartX;
                for (int i = 0; i < innerBytes; ++i)
                    out[i] = static_cast<juce::uint8> ((2 + upper[(size_t) (i + skip)]) >> 2);
            }
            if (startX == 0)
                std::copy_n (sourcePixel (0, row), bytesPerPixel, line);
            if (endX > lastX)
            {
                std::copy_n (sourcePixel (sourceWidth - 1, row), bytesPerPixel, line + bytesPerPixel * lastX);
                weakenAsTheLastColumn (line + bytesPerPixel * lastX);
            }
            continue;
        }

        const int top = (y - 1) >> 1;
        const bool nearTop = (y & 1) != 0;

        if (innerBytes > 0)
        {
            spreadSourceRows (top);
            auto* out = line + bytesPerPixel * innerStartX;
            if (nearTop)
                blendRows<3> (upper.data() + skip, lower.data() + skip, out, innerBytes);
            else
                blendRows<1> (upper.data() + skip, lower.data() + skip, out, innerBytes);
        }

        auto blendEdgeColumn = [&] (int sourceX, juce::uint8* out) {
            const auto* a = sourcePixel (sourceX, top);
            const auto* b = sourcePixel (sourceX, top + 1);
            for (int c = 0; c < bytesPerPixel; ++c)
                out[c] = static_cast<juce::uint8> (nearTop ? (2 + 3 * a[c] + b[c]) >> 2
                                                           : (2 + a[c] + 3 * b[c]) >> 2);
        };
        if (startX == 0)
            blendEdgeColumn (0, line);
        if (endX > lastX)
        {
            blendEdgeColumn (sourceWidth - 1, line + bytesPerPixel * lastX);
            weakenAsTheLastColumn (line + bytesPerPixel * lastX);
        }
    }
}
