#pragma once

#include <limits>

// What the host tells the plug-in about its activity, reduced to the few facts
// the editor's meter and glow need. Plain functions, free of JUCE, so the rules
// can be pinned down with tables.
namespace host_activity
{
/** Without new blocks for longer than this, the host has stopped processing. */
static constexpr double staleAfterMs = 100.0;
static constexpr double neverMs = std::numeric_limits<double>::lowest();

struct TransportReport
{
    bool known = false;
    bool playing = false;

    bool operator== (const TransportReport& other) const
    {
        return known == other.known && playing == other.playing;
    }
};

/** What one block's play-head position says of the transport.

    A block without a position keeps the last report: LV2 hosts send the position
    only when it changes. A position with no tempo, no musical position and no play
    state (JUCE's own Standalone player sends only the time) reports no transport. */
inline TransportReport nextTransportReport (TransportReport last, bool hasPosition, bool hasMusicalTime,
                                            bool isPlaying, bool isRecording)
{
    if (! hasPosition)
        return last;

    const bool playing = isPlaying || isRecording;
    return { hasMusicalTime || playing, playing };
}

/** The meter and the breathing glow show the audio while blocks keep arriving,
    the host is not bypassing the plug-in, and a host with a transport plays it. */
inline bool showsLiveAudio (TransportReport transport, bool bypassing, double msSinceLastBlock)
{
    if (bypassing || ! (msSinceLastBlock <= staleAfterMs))
        return false;

    return ! transport.known || transport.playing;
}
} // namespace host_activity
