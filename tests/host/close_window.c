/* Asks an X11 window, found by its title, to close: the same WM_DELETE_WINDOW
   message a window manager sends when the user clicks the close button.
   Waits up to the given number of seconds for the window to appear.

     torrix-close-window TITLE [SECONDS]      exit 0: sent, 1: no such window
     torrix-close-window --intern             creates the protocol atoms and exits

   A program looks the WM_DELETE_WINDOW atom up when it starts; on a bare X server
   with no window manager the atom may not exist yet, and the program then never
   recognises the message. Run --intern first (on a server started with -noreset). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

static Window findByTitle (Display* display, Window window, const char* title)
{
    /* The title may be stored as UTF-8 text, which XFetchName does not return. */
    XTextProperty name;
    if (XGetWMName (display, window, &name) && name.value != NULL)
    {
        const int matches = name.nitems == strlen (title) && memcmp (name.value, title, name.nitems) == 0;
        XFree (name.value);
        if (matches)
            return window;
    }

    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findByTitle (display, children[i], title);
        if (children != NULL)
            XFree (children);
    }

    return found;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf (stderr, "usage: torrix-close-window TITLE [SECONDS]\n");
        return 2;
    }

    const int seconds = argc > 2 ? atoi (argv[2]) : 10;
    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "torrix-close-window: no X display\n");
        return 2;
    }

    if (strcmp (argv[1], "--intern") == 0)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
        XCloseDisplay (display);
        return 0;
    }

    Window window = 0;
    for (int tries = 0; tries < seconds * 10 && window == 0; ++tries)
    {
        window = findByTitle (display, DefaultRootWindow (display), argv[1]);
        if (window == 0)
            usleep (100000);
    }

    if (window == 0)
    {
        fprintf (stderr, "torrix-close-window: no window titled \"%s\"\n", argv[1]);
        XCloseDisplay (display);
        return 1;
    }

    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    printf ("asked window 0x%lx (\"%s\") to close\n", (unsigned long) window, argv[1]);
    return 0;
}
