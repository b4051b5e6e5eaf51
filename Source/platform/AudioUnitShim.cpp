#include "AudioUnitShim.h"

#include <juce_audio_processors/juce_audio_processors.h> // declares createPluginFilter()

namespace
{
// Packs four characters with the first in the top byte, so "aufx" gives 0x61756678. The code must
// have at least four characters.
constexpr std::uint32_t fourCharCode (const char* code)
{
    return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16) |
           (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
}

constexpr std::uint32_t effectType = fourCharCode ("aufx");
constexpr std::uint32_t subType = fourCharCode (TORRIX_PLUGIN_CODE);
constexpr std::uint32_t manufacturer = fourCharCode (TORRIX_MANUFACTURER_CODE);
constexpr std::int64_t presetVersion = 0;
// The highest channel count getChannelConfigs tries, for inputs and outputs alike.
constexpr int maxProbedChannels = 8;

// The key under which getClassInfo stores the processor's state blob and setClassInfo reads it.
const std::string stateKey = "jucePluginState";

/** One opened instance; the host's handle points at `plugInInterface`, its first member. */
struct Instance
{
    TorrixPlugInInterface plugInInterface;
    // Created before the processor in open and reset after it in close.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<juce::AudioProcessor> processor;
    bool initialised = false;
    std::uint32_t maximumFrames = 0;
    juce::MidiBuffer midi;
};

Instance* instanceOf (void* self) { return static_cast<Instance*> (self); }

// Fails before open, or with a zero frame count or a non-positive rate. Otherwise it prepares the
// processor and records maximumFrames for render to check against.
TorrixStatus initialise (void* self, double sampleRate, std::uint32_t maximumFrames)
{
    auto* instance = instanceOf (self);
    if (instance->processor == nullptr || sampleRate <= 0.0 || maximumFrames == 0)
        return torrixErrParam;

    instance->processor->setRateAndBufferSizeDetails (sampleRate, (int) maximumFrames);
    instance->processor->prepareToPlay (sampleRate, (int) maximumFrames);
    instance->maximumFrames = maximumFrames;
    instance->initialised = true;
    return torrixNoErr;
}

// Calls releaseResources only after a successful initialise, so a second call just clears the
// flag.
TorrixStatus uninitialise (void* self)
{
    auto* instance = instanceOf (self);
    if (instance->initialised && instance->processor != nullptr)
        instance->processor->releaseResources();
    instance->initialised = false;
    return torrixNoErr;
}

// Checks in order that the instance is initialised, that the frame count is within maximumFrames,
// and that there are exactly two non-null channels. The buffer wraps the host's channel pointers,
// so the processor works in place under its callback lock.
TorrixStatus render (void* self, float* const* channels, std::uint32_t numChannels, std::uint32_t numFrames)
{
    auto* instance = instanceOf (self);
    if (! instance->initialised)
        return torrixErrUninitialized;
    if (numFrames > instance->maximumFrames)
        return torrixErrTooManyFrames;
    if (channels == nullptr || numChannels != 2)
        return torrixErrParam;

    juce::AudioBuffer<float> buffer (channels, (int) numChannels, (int) numFrames);
    const juce::ScopedLock lock (instance->processor->getCallbackLock());
    instance->processor->processBlock (buffer, instance->midi);
    return torrixNoErr;
}

/** Tries channel counts against the processor's layout check, as the Audio Unit client does. */
std::int32_t getChannelConfigs (void* self, TorrixChannelConfig* configs, std::int32_t maxConfigs)
{
    auto& processor = *instanceOf (self)->processor;
    std::int32_t count = 0;

    // Tries inputs from 0 (a disabled bus) to 8 and outputs from 1 to 8, 72 layouts in all. A
    // stereo-only processor would report just {2, 2}.
    for (int ins = 0; ins <= maxProbedChannels; ++ins)
        for (int outs = 1; outs <= maxProbedChannels; ++outs)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (ins == 0 ? juce::AudioChannelSet::disabled()
                                            : juce::AudioChannelSet::canonicalChannelSet (ins));
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));

            if (! processor.checkBusesLayoutSupported (layout))
                continue;

            // Counts every supported layout but writes at most maxConfigs of them, so a null array
            // just asks for the count.
            if (configs != nullptr && count < maxConfigs)
                configs[count] = { (std::int16_t) ins, (std::int16_t) outs };
            ++count;
        }

    return count;
}

TorrixStatus getClassInfo (void* self, TorrixClassInfo* classInfo)
{
    if (classInfo == nullptr)
        return torrixErrParam;

    auto& processor = *instanceOf (self)->processor;
    auto& entries = classInfo->entries;

    // The base entries every Audio Unit preset carries.
    entries["version"] = presetVersion;
    entries["type"] = (std::int64_t) effectType;
    entries["subtype"] = (std::int64_t) subType;
    entries["manufacturer"] = (std::int64_t) manufacturer;
    entries["name"] = std::string ("Untitled");

    // Each parameter's normalised value as its four native-byte-order float bytes, in
    // getParameters order.
    std::vector<std::uint8_t> parameterData;
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (&value);
        parameterData.insert (parameterData.end(), bytes, bytes + sizeof (float));
    }
    entries["data"] = parameterData;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // An empty state blob leaves the key out of the dictionary.
    if (state.getSize() > 0)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
        entries[stateKey] = std::vector<std::uint8_t> (bytes, bytes + state.getSize());
    }

    return torrixNoErr;
}

/** What the base class restores: the preset must be this component's, in the known version. */
bool restoreBaseEntries (const TorrixClassInfo& classInfo)
{
    // A key that is missing or not an integer fails the match.
    auto matches = [&] (const char* key, std::int64_t expected) {
        const auto* value = classInfo.integer (key);
        return value != nullptr && *value == expected;
    };

    return matches ("version", presetVersion) && matches ("type", effectType) &&
           matches ("subtype", subType) && matches ("manufacturer", manufacturer);
}

TorrixStatus setClassInfo (void* self, const TorrixClassInfo* classInfo)
{
    if (classInfo == nullptr)
        return torrixErrParam;

    // Parameter values come only from the plug-in's own state blob, never from
    // the per-parameter "data" entry.
    auto copy = *classInfo;
    copy.entries.erase ("data");

    if (! restoreBaseEntries (copy))
        return torrixErrInvalidFile;

    // A preset with no state, or an empty one, still succeeds and leaves the processor as it was.
    if (const auto* state = copy.data (stateKey); state != nullptr && ! state->empty())
        instanceOf (self)->processor->setStateInformation (state->data(), (int) state->size());

    return torrixNoErr;
}

// Any selector outside 1 to 6 gives null.
void* lookup (std::int16_t selector)
{
    switch (selector)
    {
    case torrixSelectInitialize:
        return reinterpret_cast<void*> (&initialise);
    case torrixSelectUninitialize:
        return reinterpret_cast<void*> (&uninitialise);
    case torrixSelectRender:
        return reinterpret_cast<void*> (&render);
    case torrixSelectGetChannelConfigs:
        return reinterpret_cast<void*> (&getChannelConfigs);
    case torrixSelectGetClassInfo:
        return reinterpret_cast<void*> (&getClassInfo);
    case torrixSelectSetClassInfo:
        return reinterpret_cast<void*> (&setClassInfo);
    default:
        return nullptr;
    }
}

// Only the first open creates the processor; later opens on the same instance keep it.
TorrixStatus open (void* self, void*)
{
    auto* instance = instanceOf (self);
    if (instance->processor == nullptr)
    {
        instance->juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        instance->processor.reset (createPluginFilter());
    }
    return torrixNoErr;
}

// Destroys the processor, then the initialiser, then the Instance itself, so self must not be used
// after this call.
TorrixStatus close (void* self)
{
    auto* instance = instanceOf (self);
    instance->processor.reset();
    instance->juce.reset();
    delete instance;
    return torrixNoErr;
}

// The description is ignored, and the interface's reserved field stays null.
TorrixPlugInInterface* createInterface (const TorrixComponentDescription*)
{
    auto* instance = new Instance();
    instance->plugInInterface = { &open, &close, &lookup, nullptr };
    return &instance->plugInInterface;
}
} // namespace

extern "C" {
__attribute__ ((visibility ("default"))) TorrixPlugInInterface*
TORRIXAUFactory (const TorrixComponentDescription* description)
{
    return createInterface (description);
}

__attribute__ ((visibility ("default"))) TorrixPlugInInterface*
JuceAUFactory (const TorrixComponentDescription* description)
{
    return createInterface (description);
}
}
