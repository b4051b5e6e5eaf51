#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** What torrix-render needs of the terminal or console it runs in, the same on
    Linux and Windows. */
namespace console
{
/** The arguments, without the program's name, as Unicode text: on Windows from
    the wide command line, so names outside the system's code page survive. */
juce::StringArray arguments (int argc, char** argv);

/** Messages are UTF-8: on Windows the console shows them as such while the tool
    runs (its own code page comes back when the tool ends). */
void showUtf8Messages();

/** Runs in a console window opened for it alone, as Explorer opens one for a
    double-click or files dropped onto the program (never in a terminal). */
bool hasAWindowOfItsOwn();

/** Keeps such a window open until a key is pressed. */
void waitForAKey();

struct StandardStreams
{
    bool input = false, output = false, errors = false;
};

/** Standard streams the caller closed (`>&-`, `<&-`) are opened on /dev/null, so
    no descriptor the tool opens later takes their place; says which were closed. */
StandardStreams reopenClosedStandardStreams();

/** Asks the batch to stop on Ctrl-C, a kill or a closed terminal: SIGINT, SIGTERM
    and SIGHUP on Linux; on Windows Ctrl-C (as SIGINT), Ctrl-Break and a closed
    console window (as SIGHUP), logoff and shutdown (as SIGTERM). */
void stopOnSignals();

/** The reader of standard output went away; the tool then ends quietly with the
    status a SIGPIPE would give it (141). */
void noteOutputClosedByReader();
bool outputWasClosedByReader();

/** Set once a stop was asked for. */
const std::atomic<bool>& stopRequested();

/** The exit code a stop ends with (130, 143 or 129) and the signal's name. */
int stopExitCode();
const char* stopSignalName();

/** Whether standard error shows on a terminal (for the progress line). */
bool errorsGoToTerminal();

/** Ends the process now, with `code`, without waiting for threads: for a stop
    while a worker may be blocked. */
[[noreturn]] void exitNow (int code);
} // namespace console
