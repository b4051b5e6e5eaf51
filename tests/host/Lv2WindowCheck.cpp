// TORRIX.lv2's window in a small X11 host of our own, as jalv.gtk3 or Ardour embeds
// it: loaded from the bundle's UI binary with no access to any plug-in instance,
// driven with real pointer events (XTest), heard only through its ports.
//
//   torrix-lv2-window-check UI_BINARY UI_URI
// Needs a display with a window manager (run_with_window_manager.sh). Exits 0 when every
// check holds.
#include "lv2/Lv2Ports.h"

#include <dlfcn.h>
#include <lv2/ui/ui.h>
#include <X11/extensions/XTest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Between two pointer events: time for the window's own loop to take each one.
constexpr int eventPauseMs = 80;

bool isViewable (Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

struct Recorded
{
    std::vector<std::pair<std::uint32_t, float>> writes;
    std::vector<std::pair<std::uint32_t, bool>> touches; // in order, with the writes between
    std::vector<std::string> events;                     // "touch+ 5", "write 5", "touch- 5"
    int resizedWidth = 0, resizedHeight = 0;
};

Recorded recorded;
int failures = 0;

void check (bool condition, const char* what)
{
    std::printf ("%s: %s\n", condition ? "ok  " : "FAIL", what);
    failures += condition ? 0 : 1;
}

void write (LV2UI_Controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
            const void* buffer)
{
    if (format == 0 && size == sizeof (float))
    {
        recorded.writes.emplace_back (port, *static_cast<const float*> (buffer));
        recorded.events.push_back ("write " + std::to_string (port));
    }
}

void touch (LV2UI_Feature_Handle, std::uint32_t port, bool grabbed)
{
    recorded.touches.emplace_back (port, grabbed);
    recorded.events.push_back (std::string (grabbed ? "touch+ " : "touch- ") + std::to_string (port));
}

int resize (LV2UI_Feature_Handle, int width, int height)
{
    recorded.resizedWidth = width;
    recorded.resizedHeight = height;
    return 0;
}

struct HostedWindow
{
    const LV2UI_Descriptor* descriptor;
    LV2UI_Handle handle;
    const LV2UI_Idle_Interface* idle;
    Display* display;
    ::Window parent;

    void send (std::uint32_t port, float value)
    {
        descriptor->port_event (handle, port, sizeof (float), 0, &value);
    }

    /** Runs the host's idle loop for a while, as a host's GUI timer does. */
    void idleFor (int milliseconds, const std::function<void()>& eachTick = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (eachTick)
                eachTick();
            idle->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void pointer (int x, int y)
    {
        int rootX = 0, rootY = 0;
        ::Window child;
        XTranslateCoordinates (display, parent, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, 0);
        XSync (display, False);
        idleFor (eventPauseMs);
    }

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, 0);
        XSync (display, False);
        idleFor (eventPauseMs);
    }

    /** The summed brightness of the meter's column of dots. */
    long meterBrightness()
    {
        XImage* image = XGetImage (display, parent, 272, 158, 20, 140, AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        long sum = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                sum += static_cast<long> ((pixel >> 16) & 0xff) + static_cast<long> ((pixel >> 8) & 0xff) +
                       static_cast<long> (pixel & 0xff);
            }
        XDestroyImage (image);
        return sum;
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: torrix-lv2-window-check UI_BINARY UI_URI\n");
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 2;
    }

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 1;
    }
    auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    const LV2UI_Descriptor* descriptor = entry != nullptr ? entry (0) : nullptr;
    check (descriptor != nullptr && std::strcmp (descriptor->URI, argv[2]) == 0,
           "the binary describes the window");
    if (descriptor == nullptr)
        return 1;

    const ::Window parent =
        XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 400, 0, 0, 0);
    XMapRaised (display, parent);
    XSync (display, False);

    LV2UI_Touch touchFeature { nullptr, &touch };
    LV2UI_Resize resizeFeature { nullptr, &resize };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature touchEntry { LV2_UI__touch, &touchFeature };
    const LV2_Feature resizeEntry { LV2_UI__resize, &resizeFeature };
    const LV2_Feature idleEntry { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] = { &parentFeature, &touchEntry, &resizeEntry, &idleEntry, nullptr };

    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle =
        descriptor->instantiate (descriptor, TORRIX_LV2_URI, "", &write, nullptr, &widget, features);
    check (handle != nullptr && widget != nullptr, "the window opens inside the host's");
    if (handle == nullptr)
        return 1;

    auto* idle =
        static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    check (idle != nullptr, "the window asks for idle calls");
    HostedWindow window { descriptor, handle, idle, display, parent };

    // As a host does: every input port's value first.
    for (std::uint32_t i = 0; i < lv2_ports::numParameters; ++i)
        window.send (lv2_ports::firstParameter + i, params::all[i].defaultValue);
    // The window is on the screen before the pointer goes near it (a loaded
    // machine and its window manager map it late), and the opening sweep is over.
    const auto widgetWindow = reinterpret_cast<::Window> (widget);
    for (int waited = 0;
         waited < 10000 && ! (isViewable (display, parent) && isViewable (display, widgetWindow));
         waited += 50)
        window.idleFor (50);
    window.idleFor (1500);
    check (recorded.resizedWidth == 400 && recorded.resizedHeight == 400, "it asks for 400 x 400");
    check (recorded.writes.empty(), "the host's own values are not sent back");

    // Automation from the host moves the control, and writes nothing back.
    window.send (lv2_ports::firstParameter + 1, 1.0f);
    window.idleFor (100);
    check (recorded.writes.empty(), "automation is shown, not echoed");

    // A drag on the attack knob: a gesture around the writes, values going up.
    const auto attackPort = lv2_ports::firstParameter + 1;
    // A window system under load may drop a synthetic press that arrives before
    // the window has settled: a drag that reached nothing is made once more.
    for (int attempt = 0; attempt < 3 && recorded.events.empty(); ++attempt)
    {
        window.pointer (200, 165);
        window.button (true);
        for (int y = 160; y >= 100; y -= 10)
            window.pointer (200, y);
        window.button (false);
        window.idleFor (100);
        if (recorded.events.empty())
            std::printf ("the drag reached nothing; again\n");
    }

    bool ascending = ! recorded.writes.empty();
    for (size_t i = 0; i < recorded.writes.size(); ++i)
        ascending = ascending && recorded.writes[i].first == attackPort && recorded.writes[i].second > 1.0f &&
                    (i == 0 || recorded.writes[i].second >= recorded.writes[i - 1].second);
    check (ascending, "dragging the attack knob up writes rising attack values");
    const bool wrapped = recorded.events.size() >= 3 &&
                         recorded.events.front() == "touch+ " + std::to_string (attackPort) &&
                         recorded.events.back() == "touch- " + std::to_string (attackPort);
    check (wrapped, "the drag's writes come between a touch and its release");

    // The meter follows the gain-reduction port while blocks keep arriving.
    const auto meterClosed = [&] (float gainReductionDb) {
        float blocks = 0.0f;
        window.idleFor (700, [&] {
            window.send (lv2_ports::gainReduction, gainReductionDb);
            window.send (lv2_ports::blocksRun, blocks += 1.0f);
        });
        return window.meterBrightness();
    };
    const auto open = meterClosed (0.0f);
    const auto closed = meterClosed (48.0f);
    check (closed > open, "the meter lights as the gain-reduction port rises");
    window.idleFor (1200); // no more blocks: the host stopped running the plug-in
    const auto stale = window.meterBrightness();
    check (stale < closed, "the meter falls dark when the reports stop");
    std::printf ("meter brightness: open %ld, closed %ld, after the host stopped %ld\n", open, closed, stale);

    descriptor->cleanup (handle);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    std::printf ("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
