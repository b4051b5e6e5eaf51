/*
 * Table tests for two host_activity functions. nextTransportReport turns one block's play-head
 * flags, together with the last report, into whether the transport is known and playing.
 * showsLiveAudio combines that report with bypass and the milliseconds since the last block.
 */
#include "plugin/HostActivity.h"

#include <gtest/gtest.h>

namespace
{
using host_activity::TransportReport;

TEST (HostActivity, TransportReportFollowsTheBlocksPositions)
{
    struct Case
    {
        TransportReport last;
        bool hasPosition, hasMusicalTime, isPlaying, isRecording;
        TransportReport expected;
    };

    // The fields are known first and playing second, as the stream at the end of the next test
    // labels them.
    const TransportReport none {}, stopped { true, false }, playing { true, true };

    // Without a position the last report is kept. With musical time the report is known, and it is
    // playing when either playing or recording is set. Time alone gives none, unless the play
    // state says it is playing.
    const Case cases[] = {
        { none, false, false, false, false, none },       // no play head: no transport
        { playing, false, false, false, false, playing }, // LV2: no position, keep the last
        { stopped, false, false, false, false, stopped }, //
        { none, true, true, false, false, stopped },      // a DAW, stopped
        { stopped, true, true, true, false, playing },    // a DAW, playing
        { none, true, true, false, true, playing },       // recording counts as playing
        { playing, true, false, false, false, none },     // time only: JUCE's Standalone
        { none, true, false, true, false, playing },      // a play state without a tempo
    };

    for (const auto& c : cases)
    {
        const auto report = host_activity::nextTransportReport (c.last, c.hasPosition, c.hasMusicalTime,
                                                                c.isPlaying, c.isRecording);
        EXPECT_EQ (report, c.expected) << c.hasPosition << c.hasMusicalTime << c.isPlaying << c.isRecording;
    }
}

TEST (HostActivity, LiveAudioNeedsArrivingUnbypassedBlocksAndARunningTransport)
{
    struct Case
    {
        TransportReport transport;
        bool bypassing;
        double msSinceLastBlock;
        bool live;
    };

    const TransportReport none {}, stopped { true, false }, playing { true, true };

    // Live audio needs no bypass, a block within 100 ms (100.5 fails) and a transport that is
    // either unknown or playing. A negative gap passes and NaN fails.
    const Case cases[] = {
        { none, false, 0.0, true },
        { none, false, 100.0, true },
        { none, false, 100.5, false },
        { none, false, 1.0e300, false },
        { playing, false, 33.0, true },
        { stopped, false, 33.0, false },
        { playing, true, 33.0, false },
        { none, true, 0.0, false },
        { none, false, -2.0, true }, // the audio thread's clock read just after the editor's
        { none, false, std::numeric_limits<double>::quiet_NaN(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (host_activity::showsLiveAudio (c.transport, c.bypassing, c.msSinceLastBlock), c.live)
            << c.transport.known << c.transport.playing << c.bypassing << " " << c.msSinceLastBlock;
}
} // namespace
