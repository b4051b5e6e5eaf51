#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <mutex>
#include <vector>

/** One line on a terminal that shows how far a batch is: a bar for one file, or
    "3 of 10 files" and the time left for several. Thread-safe; messages printed
    while it shows go through print(), which clears it first. */
class ProgressLine
{
public:
    ProgressLine (const juce::StringArray& fileNames, bool shown);

    void update (int file, double fraction);
    void finish (int file);

    /** Prints a whole line to stderr, above the progress line. */
    void print (const juce::String& line);

    /** Prints a result line to stdout, for a pipe to take. */
    void printResult (const juce::String& line);

    /** Takes the line away, at the end of the batch. */
    void close();

    /** What the line says: "take.wav [#####.....] 50%" for one file,
        "3 of 10 files [###.......] 0:42 left" for several. */
    static juce::String describe (const juce::String& singleName, int finished, int total, double fraction,
                                  double elapsedSeconds);

private:
    void printAbove (std::ostream& stream, const juce::String& line);
    void redraw();
    void clear();

    juce::StringArray names;
    bool shown;
    std::vector<double> fractions;
    int finished = 0;
    double startSeconds;
    juce::String lastDrawn;
    std::mutex lock;
};
