// The Standalone app's entry point. It answers --help and --version by itself,
// and on Linux it checks for a display first: the framework's window code
// crashes when it has none (an ssh session, a service), where a user needs a
// sentence saying what is missing.
#include <juce_events/juce_events.h>

#include <cstring>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

juce::JUCEApplicationBase* juce_CreateApplication();

#if JUCE_WINDOWS
JUCE_MAIN_FUNCTION_DEFINITION
#else
namespace
{
const char* const usage = "usage: " JucePlugin_Name " [--help | --version]\n"
                          "The " JucePlugin_Name " noise gate as an application: audio in, gated audio out.\n"
                          "Choose the audio device (ALSA or JACK) in the window's Options menu; the\n"
                          "settings are kept for the next start. It needs a graphical display; to gate\n"
                          "files without one, use torrix-render.\n";

/** A display the window system can connect to, found the way the framework
    connects (libX11 is loaded at run time, not linked). */
bool hasDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    void* display = openDisplay != nullptr && closeDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display != nullptr)
        closeDisplay (display);
    return display != nullptr;
#else
    return true;
#endif
}
} // namespace

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::cout << usage;
            return 0;
        }
        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::cout << JucePlugin_Name " " JucePlugin_VersionString "\n";
            return 0;
        }
    }

    if (! hasDisplay())
    {
        std::cerr << JucePlugin_Name ": no graphical display to open the window on (DISPLAY is not set, or "
                                     "cannot be reached); to gate files without one, use torrix-render\n";
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
#endif
