#pragma once

#include "dsp/GateEngine.h"
#include "Recording.h"

namespace threshold_bench
{
/** What a gate at some settings did to a recording, by its masks. */
struct Outcome
{
    double noiseCutDb = 0.0;     // how far the floor's RMS went down
    double signalChangeDb = 0.0; // the signal's RMS, out against in
    double worstWindowDb = 0.0;  // the most a judged 50 ms window of signal went down (negative)
    double worstOnsetDb = 0.0;   // the same for each sound's first 50 ms after a pause
    int worstWindowAt = -1;      // the sample it starts at; -1 where none was judged
    bool judgesOnsets = false;   // whether onsets count (percussive material)

    /** The signal is kept: its RMS within 1 dB, no judged window 3 dB down. */
    bool signalKept() const
    {
        return signalChangeDb >= -1.0 && worstWindowDb >= -3.0 && (! judgesOnsets || worstOnsetDb >= -3.0);
    }
};

/** Gates the recording in 512-sample blocks, as a host would, and judges it.
    After each pause in the signal, the time the gate's attack takes to open
    (2.8 time constants, to within 3 dB) is judged only when `judgeOnsets`: what
    is lost there is the attack's doing at any threshold that closes in pauses,
    except for drums, whose transients are the point. */
Outcome judge (const Recording& recording, const GateEngine::Settings& settings, bool judgeOnsets);
} // namespace threshold_bench
