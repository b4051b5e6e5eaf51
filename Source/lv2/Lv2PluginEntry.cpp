// The LV2 plug-in's entry point: the host's calls, handed to one Lv2GatePlugin.
#include "Lv2GatePlugin.h"

#include <new>

namespace
{
// The handle the host passes back is the pointer the instantiate lambda returned, so the cast
// recovers that plug-in.
Lv2GatePlugin* pluginFrom (LV2_Handle handle) { return static_cast<Lv2GatePlugin*> (handle); }

// The fields follow LV2_Descriptor's order: URI, instantiate, connect_port, activate, run,
// deactivate (empty), cleanup and extension_data (no extensions). Nothrow new gives the host a
// null handle on failed allocation.
const LV2_Descriptor descriptor {
    TORRIX_LV2_URI,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
        -> LV2_Handle { return new (std::nothrow) Lv2GatePlugin (sampleRate, features); },
    [] (LV2_Handle handle, std::uint32_t port, void* data) { pluginFrom (handle)->connectPort (port, data); },
    [] (LV2_Handle handle) { pluginFrom (handle)->activate(); },
    [] (LV2_Handle handle, std::uint32_t numSamples) { pluginFrom (handle)->run (numSamples); },
    [] (LV2_Handle) {},
    [] (LV2_Handle handle) { delete pluginFrom (handle); },
    [] (const char*) -> const void* { return nullptr; },
};
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    // Only index 0 exists.
    return index == 0 ? &descriptor : nullptr;
}
