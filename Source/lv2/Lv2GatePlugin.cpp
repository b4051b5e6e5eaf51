/*
 * Runs the gate engine as an LV2 plug-in. The host connects ports by pointer, activate resets
 * state, and each run call goes through fixed steps in order. It reads transport positions from
 * the atom control port, copies inputs to outputs, and gates them in place with settings from the
 * parameter ports. It then advances a noise-floor threshold suggestion one slice per block and
 * writes reports to the output control ports. The engine is handed the noise-floor analysis, and
 * the suggestion search queries it. A wrapping block counter lets a UI see that blocks are still
 * running.
 */
#include "Lv2GatePlugin.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A new suggestion is begun once sampleRate / suggestionsPerSecond samples have passed: 48000 at
// 48 kHz.
constexpr double suggestionsPerSecond = 1.0;
constexpr int thresholdsTriedPerBlock = 1; // one pass over 10 s of window levels
constexpr double noiseFloorMemorySeconds = 10.0;

// The feature list ends with a null entry; a null list yields no map.
const LV2_URID_Map* findUridMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

/** A number from an atom of any of LV2's numeric types, or nothing. */
bool readNumber (const LV2_Atom* atom, LV2_URID floatType, LV2_URID doubleType, LV2_URID intType,
                 LV2_URID longType, double& value)
{
    // Each type is read only if its body is large enough for it; a missing or unknown atom reports
    // nothing and leaves value as it was.
    if (atom == nullptr)
        return false;
    if (atom->type == floatType && atom->size >= sizeof (float))
        value = reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == doubleType && atom->size >= sizeof (double))
        value = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else if (atom->type == intType && atom->size >= sizeof (std::int32_t))
        value = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == longType && atom->size >= sizeof (std::int64_t))
        value = static_cast<double> (reinterpret_cast<const LV2_Atom_Long*> (atom)->body);
    else
        return false;
    return true;
}
} // namespace

Lv2GatePlugin::Lv2GatePlugin (double rate, const LV2_Feature* const* features)
    : sampleRate (rate > 0.0 && std::isfinite (rate) ? rate : 48000.0)
{
    engine.prepare (sampleRate);
    engine.setAnalysis (&noiseFloor);
    noiseFloor.setMemory (gate::windowsSpanning (noiseFloorMemorySeconds * 1000.0, sampleRate));

    // Without a URID map the plug-in still gates; it only cannot follow the transport.
    if (const auto* map = findUridMap (features); map != nullptr && map->map != nullptr)
    {
        const auto id = [map] (const char* uri) { return map->map (map->handle, uri); };
        urids = { id (LV2_ATOM__Blank),    id (LV2_ATOM__Object), id (LV2_ATOM__Float),
                  id (LV2_ATOM__Double),   id (LV2_ATOM__Int),    id (LV2_ATOM__Long),
                  id (LV2_TIME__Position), id (LV2_TIME__speed),  id (LV2_TIME__beatsPerMinute),
                  id (LV2_TIME__bar),      id (LV2_TIME__barBeat) };
        // Only a full set of URIDs enables readTransport.
        hasTimeUrids = true;
    }
}

void Lv2GatePlugin::connectPort (std::uint32_t port, void* data)
{
    using namespace lv2_ports;

    // Inputs and outputs are indexed from their left port. Any other port below numPorts is an
    // output report indexed by its own port number, and ports from numPorts up are ignored.
    if (port == inputLeft || port == inputRight)
        inputs[port - inputLeft] = static_cast<const float*> (data);
    else if (port == outputLeft || port == outputRight)
        outputs[port - outputLeft] = static_cast<float*> (data);
    else if (isParameter (port))
        parameterPorts[port - firstParameter] = static_cast<const float*> (data);
    else if (port == control)
        controlPort = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port < numPorts)
        outputPorts[port] = static_cast<float*> (data);
}

void Lv2GatePlugin::activate()
{
    // Also returns the learner to no search, the default threshold and the tooShort state; the
    // block counter keeps running.
    engine.reset();
    noiseFloor.reset();
    transportReport = {};
    samplesSinceSuggestion = 0;
    learning = false;
    learntThresholdDb = params::threshold.defaultValue;
    learnerState = lv2_ports::learnerStateFor (NoiseFloorAnalysis::Verdict::tooShort);
}

GateEngine::Settings Lv2GatePlugin::currentSettings() const
{
    std::array<float, lv2_ports::numParameters> values {};
    for (std::uint32_t i = 0; i < lv2_ports::numParameters; ++i)
    {
        const auto& definition = params::all[i];
        // An unconnected parameter port reads as its default; a connected one is brought into its
        // legal range.
        values[i] = parameterPorts[i] != nullptr ? params::legalValue (definition, *parameterPorts[i])
                                                 : definition.defaultValue;
    }
    return { values[0], values[1], values[2] };
}

void Lv2GatePlugin::run (std::uint32_t numSamples)
{
    // Transport is read before gating, and the suggestion is advanced only after the block has
    // been gated.
    readTransport();
    gate (numSamples);
    publishLearntThreshold (numSamples);

    using namespace lv2_ports;
    // The engine's gain is negated, so -12 dB of gain is published as 12 dB of reduction.
    publish (gainReduction, -engine.getGainDb());
    publish (outputActive, engine.isOutputActive() ? 1.0f : 0.0f);
    publish (transport, static_cast<float> (! transportReport.known   ? Transport::none
                                            : transportReport.playing ? Transport::playing
                                                                      : Transport::stopped));
    // The counter wraps to 0 at blocksRunWrap; a reader looks only for a change in value.
    blocksRun = (blocksRun + 1) % blocksRunWrap;
    publish (lv2_ports::blocksRun, static_cast<float> (blocksRun));
}

void Lv2GatePlugin::gate (std::uint32_t numSamples)
{
    // With no samples, outputs are left untouched and the engine does not run.
    if (numSamples == 0)
        return;

    // Both channels when both are connected, as the other formats gate; one alone
    // is gated by its own level. A missing input reads as silence.
    std::array<float*, 2> channels {};
    int numChannels = 0;
    for (size_t c = 0; c < 2; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        // When input and output share a buffer, no copy is needed. Outputs are gathered in order,
        // so a lone right output becomes channel 0.
        if (inputs[c] == nullptr)
            std::fill_n (outputs[c], numSamples, 0.0f);
        else if (inputs[c] != outputs[c])
            std::copy_n (inputs[c], numSamples, outputs[c]);
        channels[static_cast<size_t> (numChannels++)] = outputs[c];
    }

    // With no output connected the engine does not run at all.
    if (numChannels > 0)
        engine.process (channels.data(), numChannels, static_cast<int> (numSamples), currentSettings());
}

void Lv2GatePlugin::readTransport()
{
    if (controlPort == nullptr || ! hasTimeUrids)
        return;

    // Like the other formats: a position changes what is known of the transport;
    // its absence keeps what was known.
    LV2_ATOM_SEQUENCE_FOREACH (controlPort, event)
    {
        const auto& body = event->body;
        // Both Object and Blank atoms can carry a time position.
        if (body.type != urids.atomObject && body.type != urids.atomBlank)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&body);
        if (object->body.otype != urids.position)
            continue;

        const LV2_Atom* speed = nullptr;
        const LV2_Atom* tempo = nullptr;
        const LV2_Atom* bar = nullptr;
        const LV2_Atom* barBeat = nullptr;
        // The key list ends with 0; absent keys leave their pointers null, which readNumber
        // rejects.
        lv2_atom_object_get (object, urids.speed, &speed, urids.beatsPerMinute, &tempo, urids.bar, &bar,
                             urids.barBeat, &barBeat, 0);

        double speedValue = 0.0, unused = 0.0;
        // Any non-zero speed, negative included, counts as playing; a speed of 0 means stopped.
        const bool hasSpeed =
            readNumber (speed, urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong, speedValue);
        const bool hasMusicalTime =
            readNumber (tempo, urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong, unused) ||
            readNumber (bar, urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong, unused) ||
            readNumber (barBeat, urids.atomFloat, urids.atomDouble, urids.atomInt, urids.atomLong, unused);

        // Tells the report that a position arrived, whether it carried any time at all, and
        // whether the transport is moving.
        transportReport = host_activity::nextTransportReport (
            transportReport, true, hasMusicalTime || hasSpeed, hasSpeed && speedValue != 0.0, false);
    }
}

void Lv2GatePlugin::publishLearntThreshold (std::uint32_t numSamples)
{
    // Begun once a second of audio and worked out one threshold tried a
    // block, so no block pays for a whole search; published every block, so a
    // host that connects its output ports anew always finds the figures there.
    samplesSinceSuggestion += numSamples;
    // The counter keeps running during a search, but a new one never starts while one is pending.
    // At 48 kHz with 512-sample blocks, one begins every 94 blocks (94 x 512 = 48128).
    if (! learning &&
        samplesSinceSuggestion >= static_cast<std::uint32_t> (sampleRate / suggestionsPerSecond))
    {
        samplesSinceSuggestion = 0;
        const auto settings = currentSettings();
        const auto& threshold = params::threshold;
        noiseFloor.beginSuggestion (pending, threshold.minimum, threshold.maximum, params::step,
                                    { sampleRate, settings.attackMs, settings.releaseMs });
        learning = true;
    }
    // advance returns true once the search is finished.
    if (learning && pending.advance (thresholdsTriedPerBlock))
    {
        learning = false;
        const auto& suggestion = pending.get();
        const bool learnt = suggestion.verdict == NoiseFloorAnalysis::Verdict::suggested;
        // Any verdict other than suggested publishes the default threshold.
        learntThresholdDb = learnt ? suggestion.thresholdDb : params::threshold.defaultValue;
        learnerState = lv2_ports::learnerStateFor (suggestion.verdict);
    }

    publish (lv2_ports::learntThreshold, learntThresholdDb);
    publish (lv2_ports::learnerState, learnerState);
}

void Lv2GatePlugin::publish (std::uint32_t port, float value)
{
    // Unconnected outputs are skipped; port must be below numPorts.
    if (auto* destination = outputPorts[port])
        *destination = value;
}
