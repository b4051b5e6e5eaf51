/*
 * Draws one progress line on stderr, rebuilding it under a mutex from each file's fraction and
 * erasing it before any other line is printed. The average fraction fills the bar, and the time
 * since construction gives the estimate for a batch.
 */
#include "ProgressLine.h"

#include "AudioInput.h"

#include <iostream>

namespace
{
constexpr int barWidth = 20;

double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

juce::String bar (double fraction)
{
    // For example, 0.5 fills 10 of the 20 cells; fractions outside 0 to 1 are clamped.
    const int filled = juce::jlimit (0, barWidth, juce::roundToInt (fraction * barWidth));
    return "[" + juce::String::repeatedString ("#", filled) +
           juce::String::repeatedString (".", barWidth - filled) + "]";
}
} // namespace

ProgressLine::ProgressLine (const juce::StringArray& fileNames, bool isShown)
    : names (fileNames)
    , shown (isShown)
    , fractions ((size_t) fileNames.size(), 0.0)
    , startSeconds (nowSeconds())
{}

juce::String ProgressLine::describe (const juce::String& singleName, int finishedFiles, int total,
                                     double fraction, double elapsedSeconds)
{
    if (total <= 1)
        return singleName + " " + bar (fraction) + " " + juce::String (juce::roundToInt (fraction * 100.0)) +
               "%";

    // Until a little is done, the rate is too unsure to promise a time.
    const auto left = fraction >= 0.02
                          ? AudioInput::formatDuration (elapsedSeconds * (1.0 - fraction) / fraction)
                          : juce::String ("-:--");
    // The time left scales elapsed time by the work remaining: 30 s at 0.25 done gives 30 * 0.75 /
    // 0.25 = 90 s. Its text is cut at the first '.'.
    return juce::String (finishedFiles) + " of " + juce::String (total) + " files " + bar (fraction) + " " +
           left.upToFirstOccurrenceOf (".", false, false) + " left";
}

void ProgressLine::update (int file, double fraction)
{
    if (! shown)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    fractions[(size_t) file] = fraction;
    redraw();
}

void ProgressLine::finish (int file)
{
    if (! shown)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    fractions[(size_t) file] = 1.0;
    ++finished;
    redraw();
}

void ProgressLine::print (const juce::String& line) { printAbove (std::cerr, line); }

void ProgressLine::printResult (const juce::String& line) { printAbove (std::cout, line); }

void ProgressLine::printAbove (std::ostream& stream, const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    clear();
    stream << line << std::endl;
    // Once every file has finished, the line is not drawn back under later messages.
    if (shown && finished < names.size())
        redraw();
}

void ProgressLine::close()
{
    const std::lock_guard<std::mutex> guard (lock);
    clear();
}

void ProgressLine::redraw()
{
    double sum = 0.0;
    for (const auto f : fractions)
        sum += f;
    const auto line =
        describe (names[0], finished, names.size(), sum / (double) names.size(), nowSeconds() - startSeconds);
    // Unchanged text is not written again, so frequent updates do not flood the terminal.
    if (line == lastDrawn)
        return;
    clear();
    std::cerr << line << std::flush;
    lastDrawn = line;
}

void ProgressLine::clear()
{
    if (lastDrawn.isEmpty())
        return;
    // Overwrites the last line with spaces and returns to its start; lastDrawn is emptied so that
    // the next redraw draws even the same text.
    std::cerr << "\r" << std::string ((size_t) lastDrawn.length(), ' ') << "\r" << std::flush;
    lastDrawn.clear();
}
