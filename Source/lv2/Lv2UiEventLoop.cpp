// On Linux and BSD, Shared holds a SharedResourcePointer to the framework's host-driven event
// loop, so every instance uses one loop, and processPendingEvents dispatches its queued messages.
// Elsewhere Shared is empty and the call does nothing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "Lv2UiEventLoop.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#if JUCE_LINUX || JUCE_BSD
#if JUCE_MAJOR_VERSION >= 8
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
using HostDrivenEventLoop = juce::detail::HostDrivenEventLoop;
#else
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
using HostDrivenEventLoop = juce::HostDrivenEventLoop;
#endif

struct Lv2UiEventLoop::Shared
{
    juce::SharedResourcePointer<HostDrivenEventLoop> loop;
};

void Lv2UiEventLoop::processPendingEvents() { shared->loop->processPendingEvents(); }
#else
struct Lv2UiEventLoop::Shared
{};

void Lv2UiEventLoop::processPendingEvents() {}
#endif

Lv2UiEventLoop::Lv2UiEventLoop()
    : shared (std::make_unique<Shared>())
{}
Lv2UiEventLoop::~Lv2UiEventLoop() = default;
