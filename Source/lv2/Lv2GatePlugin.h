#pragma once

#include "dsp/GateEngine.h"
#include "dsp/NoiseFloorAnalysis.h"
#include "Lv2Ports.h"
#include "plugin/HostActivity.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>

/** One instance of TORRIX in an LV2 host: the gate engine behind control ports.

    The host owns every port's memory and may connect any port at any time, or
    leave the optional ones unconnected (a missing parameter reads as its default,
    a missing output is not written). Everything here runs on the host's audio
    thread except construction: nothing allocates, locks or waits.
*/
class Lv2GatePlugin
{
public:
    Lv2GatePlugin (double sampleRate, const LV2_Feature* const* features);

    void connectPort (std::uint32_t port, void* data);
    void activate();
    void run (std::uint32_t numSamples);

private:
    struct TimeUrids
    {
        LV2_URID atomBlank = 0, atomObject = 0, atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
        LV2_URID position = 0, speed = 0, beatsPerMinute = 0, bar = 0, barBeat = 0;
    };

    GateEngine::Settings currentSettings() const;
    void readTransport();
    void gate (std::uint32_t numSamples);
    void publishLearntThreshold (std::uint32_t numSamples);
    void publish (std::uint32_t port, float value);

    double sampleRate;
    GateEngine engine;
    NoiseFloorAnalysis noiseFloor;

    bool hasTimeUrids = false;
    TimeUrids urids;
    host_activity::TransportReport transportReport;

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    std::array<const float*, lv2_ports::numParameters> parameterPorts {};
    std::array<float*, lv2_ports::numPorts> outputPorts {};
    const LV2_Atom_Sequence* controlPort = nullptr;

    std::uint32_t samplesSinceSuggestion = 0;
    NoiseFloorAnalysis::Pending pending;
    bool learning = false;
    float learntThresholdDb = params::threshold.defaultValue;
    float learnerState = lv2_ports::learnerStateFor (NoiseFloorAnalysis::Verdict::tooShort);
    std::uint32_t blocksRun = 0;
};
