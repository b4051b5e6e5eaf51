#pragma once

#include <string>

/** The LV2 bundle's Turtle, written from the parameter table and the port layout,
    so the description can never disagree with the binaries. */
namespace lv2_turtle
{
struct Identity
{
    std::string uri;
    std::string name;
    std::string maker;
    std::string homepage;
    std::string email;
    std::string licenceUri;
    int majorVersion, minorVersion, patchVersion;
};

struct BundleFiles
{
    std::string pluginBinary; // "TORRIX.so"
    std::string uiBinary;     // "TORRIX_ui.so"
    std::string uiType;       // "X11UI" or "WindowsUI"
    std::string description;  // "TORRIX.ttl"
};

std::string uiUri (const Identity& identity);

/** manifest.ttl: what the bundle holds and where, so hosts can list it cheaply. */
std::string manifest (const Identity& identity, const BundleFiles& files);

/** The plug-in and its window: ports, ranges, units, maker and licence. */
std::string description (const Identity& identity, const BundleFiles& files);
} // namespace lv2_turtle
