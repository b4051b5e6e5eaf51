#pragma once

#include <memory>

/** Runs the framework's messages (timers, repaints, the mouse) for a window that
    lives in a host's process: on Linux the host's UI thread becomes the message
    thread and the host's idle calls dispatch what is pending; on Windows the
    host's own message loop already does. Shared by every window of the process. */
class Lv2UiEventLoop
{
public:
    Lv2UiEventLoop();
    ~Lv2UiEventLoop();

    void processPendingEvents();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};
