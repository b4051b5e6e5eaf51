#pragma once

// A small stand-in for the Audio Unit component interface on platforms that have
// no Audio Unit component manager (Linux, Windows). It lets TORRIX's Audio Unit
// entry points be loaded and driven the way a component manager would: a factory
// function returns an interface block with open, close and selector look-up, and
// the selectors cover what the plug-in's identity depends on (initialisation,
// rendering, channel configurations and the class-info preset dictionary).
// On Apple platforms the real Audio Unit client is built instead.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

extern "C" {
typedef std::int32_t TorrixStatus;

enum : TorrixStatus
{
    torrixNoErr = 0,
    torrixErrParam = -50,
    torrixErrInvalidProperty = -10879,
    torrixErrUninitialized = -10867,
    torrixErrTooManyFrames = -10874,
    torrixErrInvalidFile = -10871,
};

/** What the host asked for; the factory ignores it, as there is one component per module. */
struct TorrixComponentDescription
{
    std::uint32_t componentType;
    std::uint32_t componentSubType;
    std::uint32_t componentManufacturer;
    std::uint32_t componentFlags;
    std::uint32_t componentFlagsMask;
};

typedef TorrixStatus (*TorrixOpenProc) (void* self, void* componentInstance);
typedef TorrixStatus (*TorrixCloseProc) (void* self);
typedef void* (*TorrixLookupProc) (std::int16_t selector);

/** The block a factory returns; `self` in every call is this block. */
struct TorrixPlugInInterface
{
    TorrixOpenProc Open;
    TorrixCloseProc Close;
    TorrixLookupProc Lookup;
    void* reserved;
};

typedef TorrixPlugInInterface* (*TorrixFactoryProc) (const TorrixComponentDescription* description);

/** The module's two entry points; identical, as a component manager may call either. */
TorrixPlugInInterface* TORRIXAUFactory (const TorrixComponentDescription* description);
TorrixPlugInInterface* JuceAUFactory (const TorrixComponentDescription* description);

enum : std::int16_t
{
    torrixSelectInitialize = 1,
    torrixSelectUninitialize = 2,
    torrixSelectRender = 3,
    torrixSelectGetChannelConfigs = 4,
    torrixSelectGetClassInfo = 5,
    torrixSelectSetClassInfo = 6,
};

struct TorrixChannelConfig
{
    std::int16_t inChannels;
    std::int16_t outChannels;
};
}

/** The class-info dictionary a host keeps as the plug-in's preset: named
    integers, strings and data values. */
struct TorrixClassInfo
{
    using Value = std::variant<std::int64_t, std::string, std::vector<std::uint8_t>>;
    std::map<std::string, Value> entries;

    bool contains (const std::string& key) const { return entries.count (key) != 0; }

    const std::vector<std::uint8_t>* data (const std::string& key) const
    {
        const auto found = entries.find (key);
        return found == entries.end() ? nullptr : std::get_if<std::vector<std::uint8_t>> (&found->second);
    }

    const std::int64_t* integer (const std::string& key) const
    {
        const auto found = entries.find (key);
        return found == entries.end() ? nullptr : std::get_if<std::int64_t> (&found->second);
    }
};

extern "C" {
typedef TorrixStatus (*TorrixInitializeProc) (void* self, double sampleRate, std::uint32_t maximumFrames);
typedef TorrixStatus (*TorrixUninitializeProc) (void* self);
typedef TorrixStatus (*TorrixRenderProc) (void* self, float* const* channels, std::uint32_t numChannels,
                                          std::uint32_t numFrames);
/** Returns the number of configurations, writing up to maxConfigs of them. */
typedef std::int32_t (*TorrixGetChannelConfigsProc) (void* self, TorrixChannelConfig* configs,
                                                     std::int32_t maxConfigs);
typedef TorrixStatus (*TorrixGetClassInfoProc) (void* self, TorrixClassInfo* classInfo);
typedef TorrixStatus (*TorrixSetClassInfoProc) (void* self, const TorrixClassInfo* classInfo);
}
