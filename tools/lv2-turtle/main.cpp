// Writes the LV2 bundle's manifest.ttl and description into the current folder:
//   torrix-lv2-turtle PLUGIN_BINARY UI_BINARY UI_TYPE DESCRIPTION_FILE
#include "lv2/Lv2Turtle.h"

#include <cstdio>
#include <exception>
#include <fstream>

namespace
{
// Checking after `close` also catches errors that only appear when buffered data is flushed.
bool writeFile (const std::string& name, const std::string& text)
{
    std::ofstream file (name, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (! file)
        std::fprintf (stderr, "torrix-lv2-turtle: cannot write %s\n", name.c_str());
    return static_cast<bool> (file);
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly four arguments are required; exit code 2 signals bad usage.
    if (argc != 5)
    {
        std::fprintf (stderr,
                      "usage: torrix-lv2-turtle PLUGIN_BINARY UI_BINARY X11UI|WindowsUI DESCRIPTION\n");
        return 2;
    }

    const lv2_turtle::Identity identity {
        TORRIX_LV2_URI,         TORRIX_PRODUCT_NAME,  TORRIX_COMPANY_NAME,
        TORRIX_COMPANY_WEBSITE, TORRIX_COMPANY_EMAIL, TORRIX_LICENSE_URI,
        TORRIX_VERSION_MAJOR,   TORRIX_VERSION_MINOR, TORRIX_VERSION_PATCH
    };
    const lv2_turtle::BundleFiles files { argv[1], argv[2], argv[3], argv[4] };

    try
    {
        // The `&&` skips the description once the manifest fails. The description goes to the path
        // given as the fourth argument. Exceptions thrown while generating either text end with
        // exit code 1.
        const bool written = writeFile ("manifest.ttl", lv2_turtle::manifest (identity, files)) &&
                             writeFile (files.description, lv2_turtle::description (identity, files));
        return written ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "torrix-lv2-turtle: %s\n", e.what());
        return 1;
    }
}
