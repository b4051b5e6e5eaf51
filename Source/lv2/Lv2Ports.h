#pragma once

#include "dsp/NoiseFloorAnalysis.h"
#include "plugin/Parameters.h"

#include <cstdint>

/** The LV2 plug-in's ports, in index order: what the plug-in, its window and its
    Turtle description agree on. A parameter added to the table becomes an input
    control port here; the outputs follow the parameters. */
namespace lv2_ports
{
enum : std::uint32_t
{
    inputLeft,
    inputRight,
    outputLeft,
    outputRight,
    firstParameter
};

static constexpr auto numParameters = static_cast<std::uint32_t> (params::all.size());

/** Output control ports: what the window shows of the audio. */
enum : std::uint32_t
{
    gainReduction = firstParameter + numParameters, // dB, 0 open to 48 closed
    learntThreshold,                                // dB, valid while learnerState is 0
    learnerState,                                   // a NoiseFloorAnalysis::Verdict
    outputActive,                                   // 1 while the last block's output carried signal
    transport,                                      // a Transport value
    blocksRun,                                      // counts run() calls, so a window sees processing stop
    control,                                        // atom input: the host's time:Position
    numPorts
};

/** What the host last said of its transport. */
enum class Transport
{
    none,
    stopped,
    playing
};

static constexpr float learnerStateFor (NoiseFloorAnalysis::Verdict verdict)
{
    return static_cast<float> (verdict);
}

/** blocksRun counts up to this and starts again at 0: exact as a float. */
static constexpr std::uint32_t blocksRunWrap = 1u << 20;

static constexpr bool isParameter (std::uint32_t port)
{
    return port >= firstParameter && port < firstParameter + numParameters;
}

static constexpr const ParameterDefinition& parameterAt (std::uint32_t port)
{
    return params::all[port - firstParameter];
}
} // namespace lv2_ports
