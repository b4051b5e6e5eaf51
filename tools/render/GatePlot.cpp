/*
 * Collects, block by block in the order the audio is processed, the minimum and maximum of the
 * input and the gated output plus the gain reduction, and draws them as a three-panel picture:
 * waveform, peak level in dB, and gain reduction. When the list of entries fills, neighbouring
 * entries are merged so each covers twice as many blocks, so memory stays bounded however long the
 * file is. draw and png also include the partly filled pending entry, so a picture can be made at
 * any point in the stream.
 */
#include "GatePlot.h"

#include <mutex>

namespace
{
// Bottom of the level panel: toDb never goes below it, and yForDb puts 0 dB at the panel's top and
// this value at its bottom.
constexpr float floorDb = -90.0f;
// Full depth of the reduction panel; deeper reduction is clamped to the panel's bottom edge.
constexpr float maxReductionDb = 48.0f;

const juce::Colour background (0xff1b1511);
const juce::Colour panel (0xff251d17);
const juce::Colour grid (0xff3a2f25);
const juce::Colour inputColour (0xff8c7b6b);
const juce::Colour outputColour (0xffe6d1b5);
const juce::Colour reductionColour (0xffd9822b);
const juce::Colour thresholdColour (0xffe04a3a);
const juce::Colour floorColour (0xff5fa0c8);
const juce::Colour signalColour (0xff8cc85f);
const juce::Colour textColour (0xffefe0c6);

// Zero or negative amplitude maps to the floor instead of log10's minus infinity; 0.001 gives -60
// dB.
float toDb (float amplitude)
{
    return amplitude > 0.0f ? std::max (floorDb, 20.0f * std::log10 (amplitude)) : floorDb;
}

// JUCE 8 builds a font from FontOptions; earlier versions take the height directly.
juce::Font plotFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
} // namespace

void GatePlot::addBlock (const float* input, const float* output, int numSamples, float gainReductionDb)
{
    // An empty block records nothing and leaves the pending count unchanged.
    if (numSamples <= 0)
        return;

    const auto inRange = juce::FloatVectorOperations::findMinAndMax (input, numSamples);
    const auto outRange = juce::FloatVectorOperations::findMinAndMax (output, numSamples);
    const Block block { inRange.getStart(), inRange.getEnd(), outRange.getStart(), outRange.getEnd(),
                        gainReductionDb };
    // The first block of a new entry replaces the previous pending value instead of merging into
    // it.
    pending = blocksInPending == 0 ? block : merged (pending, block);
    if (++blocksInPending < blocksPerEntry)
        return;

    entries.push_back (pending);
    blocksInPending = 0;

    // Full: every two neighbours become one, each entry now twice as long. What a
    // pixel column shows (the extremes, the most reduction) is kept exactly.
    if (entries.size() == maxEntries)
    {
        // Merging in place is sound because entry i reads from 2i and 2i+1, which are never
        // earlier than i. If maxEntries were 8, entries 0..7 would become 0..3 and blocksPerEntry
        // would double.
        for (size_t i = 0; i < maxEntries / 2; ++i)
            entries[i] = merged (entries[2 * i], entries[2 * i + 1]);
        entries.resize (maxEntries / 2);
        blocksPerEntry *= 2;
    }
}

// The union of both ranges and the deeper reduction, so merging in any grouping gives the same
// column.
GatePlot::Block GatePlot::merged (const Block& a, const Block& b)
{
    return { std::min (a.inputMin, b.inputMin), std::max (a.inputMax, b.inputMax),
             std::min (a.outputMin, b.outputMin), std::max (a.outputMax, b.outputMax),
             std::max (a.gainReductionDb, b.gainReductionDb) };
}

juce::Image GatePlot::draw (int width, int height, float thresholdDb, const juce::String& title,
                            const std::optional<NoiseFloorAnalysis::Suggestion>& levels) const
{
    // The framework's typefaces load glyphs lazily and are not safe to share
    // between threads drawing at once: one plot is drawn at a time.
    static std::mutex drawingLock;
    const std::lock_guard<std::mutex> lock (drawingLock);

    // The final true clears the image before drawing.
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    const int margin = 40;
    const int gap = 14;
    const int titleHeight = 28;
    const int plotWidth = width - 2 * margin;
    // Three equal panels share what is left after the title, the bottom margin and two gaps; at
    // 720 pixels high that is (720 - 28 - 40 - 28) / 3 = 208.
    const int panelHeight = (height - titleHeight - margin - 2 * gap) / 3;
    const juce::Rectangle<int> wave (margin, titleHeight, plotWidth, panelHeight);
    const juce::Rectangle<int> level (margin, wave.getBottom() + gap, plotWidth, panelHeight);
    const juce::Rectangle<int> reduction (margin, level.getBottom() + gap, plotWidth, panelHeight);

    g.setColour (textColour);
    g.setFont (plotFont (15.0f));
    g.drawText (title, 0, 4, width, titleHeight - 6, juce::Justification::centred);
    g.setFont (plotFont (11.0f));

    for (const auto& area : { wave, level, reduction })
    {
        g.setColour (panel);
        g.fillRect (area);
    }

    auto blocks = entries;
    if (blocksInPending > 0)
        blocks.push_back (pending);
    const auto numBlocks = static_cast<int> (blocks.size());

    auto columnRange = [&] (int x) {
        // Column x covers blocks x*n/w up to (x+1)*n/w, and always at least one block. With 500
        // blocks and 1120 columns, columns 0 and 1 both show block 0. With more blocks than
        // columns, each column merges several.
        const int first = static_cast<int> (static_cast<juce::int64> (x) * numBlocks / plotWidth);
        const int last =
            std::max (first + 1, static_cast<int> (static_cast<juce::int64> (x + 1) * numBlocks / plotWidth));
        return juce::Range<int> (first, std::min (last, numBlocks));
    };

    auto yForAmplitude = [&] (float v) {
        // Amplitude +1 reaches the panel's top and -1 its bottom.
        return (float) wave.getCentreY() - v * 0.5f * (float) wave.getHeight();
    };
    auto yForDb = [&] (float db) {
        // Linear in dB: 0 dB at the top, -30 dB one third of the way down, floorDb at the bottom.
        return (float) level.getY() + (float) level.getHeight() * (db / floorDb);
    };
    auto yForReduction = [&] (float db) {
        return (float) reduction.getY() +
               (float) reduction.getHeight() * (juce::jlimit (0.0f, maxReductionDb, db) / maxReductionDb);
    };

    // Grid: 0 / -30 / -60 dB, 0 / 24 / 48 dB of reduction.
    g.setColour (grid);
    for (const float db : { -30.0f, -60.0f })
        g.drawHorizontalLine ((int) yForDb (db), (float) level.getX(), (float) level.getRight());
    g.drawHorizontalLine ((int) yForReduction (24.0f), (float) reduction.getX(),
                          (float) reduction.getRight());
    g.drawHorizontalLine (wave.getCentreY(), (float) wave.getX(), (float) wave.getRight());

    juce::Path reductionCurve;

    // With no blocks, only the panels, grid, threshold and legends are drawn.
    for (int x = 0; x < plotWidth && numBlocks > 0; ++x)
    {
        const auto range = columnRange (x);
        if (range.isEmpty())
            continue;

        // Starts as an inverted range so that, for samples within -1..1, the extremes come from
        // the blocks merged into it.
        Block column { 1.0f, -1.0f, 1.0f, -1.0f, 0.0f };
        for (int b = range.getStart(); b < range.getEnd(); ++b)
            column = merged (column, blocks[(size_t) b]);

        const auto px = (float) (wave.getX() + x);
        g.setColour (inputColour);
        // The extra pixel keeps a flat stretch visible as a dot instead of a zero-length line.
        g.drawVerticalLine ((int) px, yForAmplitude (column.inputMax),
                            yForAmplitude (column.inputMin) + 1.0f);
        g.setColour (outputColour);
        g.drawVerticalLine ((int) px, yForAmplitude (column.outputMax),
                            yForAmplitude (column.outputMin) + 1.0f);

        // The column's peak is the larger magnitude of its two extremes.
        const float inputPeakDb = toDb (std::max (std::abs (column.inputMin), std::abs (column.inputMax)));
        const float outputPeakDb = toDb (std::max (std::abs (column.outputMin), std::abs (column.outputMax)));
        g.setColour (inputColour);
        g.drawVerticalLine ((int) px, yForDb (inputPeakDb), (float) level.getBottom());
        g.setColour (outputColour);
        g.drawVerticalLine ((int) px, yForDb (outputPeakDb), (float) level.getBottom());

        const auto point = juce::Point<float> (px, yForReduction (column.gainReductionDb));
        // The reduction curve begins at the first column and joins every later column to it.
        if (x == 0)
            reductionCurve.startNewSubPath (point);
        else
            reductionCurve.lineTo (point);
    }

    g.setColour (reductionColour);
    g.strokePath (reductionCurve, juce::PathStrokeType (1.5f));

    g.setColour (thresholdColour);
    const float thresholdY = yForDb (thresholdDb);
    g.drawLine ((float) level.getX(), thresholdY, (float) level.getRight(), thresholdY, 1.5f);

    auto levelLegend = "peak level 0..-90 dB; threshold " + juce::String (thresholdDb, 1) + " dB (red)";
    // Too-short and silent analyses have no usable floor or signal level, so only the threshold is
    // drawn.
    if (levels && levels->verdict != NoiseFloorAnalysis::Verdict::tooShort &&
        levels->verdict != NoiseFloorAnalysis::Verdict::silent)
    {
        // Where the threshold came from: the window levels of the quiet and the loud parts.
        for (const auto& [db, colour] :
             { std::pair (levels->floorDb, floorColour), std::pair (levels->signalDb, signalColour) })
        {
            g.setColour (colour);
            const float y = yForDb (db);
            g.drawLine ((float) level.getX(), y, (float) level.getRight(), y, 1.0f);
        }
        levelLegend += "; from the noise floor " + juce::String (levels->floorDb, 1) +
                       " dB (blue) and signal " + juce::String (levels->signalDb, 1) + " dB (green)";
    }

    g.setColour (textColour);
    g.drawText ("waveform: input (grey), gated output (cream)", wave.reduced (6, 2),
                juce::Justification::topLeft);
    g.drawText (levelLegend, level.reduced (6, 2), juce::Justification::topLeft);
    g.drawText ("gain reduction 0..48 dB", reduction.reduced (6, 2), juce::Justification::topLeft);

    return image;
}

juce::MemoryBlock GatePlot::png (float thresholdDb, const juce::String& title,
                                 const std::optional<NoiseFloorAnalysis::Suggestion>& levels) const
{
    juce::MemoryBlock bytes;
    // false starts writing at the start of the block instead of appending to its contents.
    juce::MemoryOutputStream stream (bytes, false);
    juce::PNGImageFormat format;
    // The plot is always 1200 by 720; if encoding fails, the block is emptied so the caller
    // receives no bytes.
    if (! format.writeImageToStream (draw (1200, 720, thresholdDb, title, levels), stream))
        bytes.reset();
    return bytes;
}
