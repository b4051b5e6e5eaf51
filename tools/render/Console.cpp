#include "Console.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#if JUCE_WINDOWS
#include <conio.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
// The Linux numbers, on every platform: exit codes are 128 plus these.
constexpr int hangUp = 1, interrupt = 2, terminate = 15;

// Set by the handler, read by the gating loops: all a handler may safely do.
std::atomic<bool> stopFlag { false };
std::atomic<int> stopSignal { 0 };
std::atomic<bool> outputClosedByReader { false };

void requestStop (int linuxSignal)
{
    stopSignal.store (linuxSignal);
    stopFlag.store (true);
}

#if JUCE_WINDOWS
UINT codePageBefore = 0;

void restoreCodePage()
{
    if (codePageBefore != 0)
        SetConsoleOutputCP (codePageBefore);
}

BOOL WINAPI onConsoleEvent (DWORD event)
{
    requestStop (event == CTRL_C_EVENT
                     ? interrupt
                     : (event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ? hangUp : terminate));

    // Windows ends the process as soon as this returns from a closing console, a
    // logoff or a shutdown: wait here while the main thread cleans up and exits.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        Sleep (INFINITE);
    return TRUE;
}
#else
extern "C" void onSignal (int signalNumber); // a signal handler has C linkage
extern "C" void onSignal (int signalNumber) { requestStop (signalNumber); }
#endif
} // namespace

namespace console
{
juce::StringArray arguments (int argc, char** argv)
{
    juce::StringArray result;
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            result.add (juce::String (wide[i]));
        LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        result.add (juce::String::fromUTF8 (argv[i]));
#endif
    return result;
}

void showUtf8Messages()
{
#if JUCE_WINDOWS
    const auto current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP (CP_UTF8))
    {
        codePageBefore = current;
        std::atexit (restoreCodePage);
    }
#endif
}

bool hasAWindowOfItsOwn()
{
#if JUCE_WINDOWS
    // No shell shares the console: it was opened for this process.
    DWORD processes[2] {};
    return GetConsoleProcessList (processes, 2) == 1;
#else
    return false;
#endif
}

void waitForAKey()
{
#if JUCE_WINDOWS
    std::fputs ("\nPress a key to close this window.", stderr);
    std::fflush (stderr);
    _getch();
#endif
}

void stopOnSignals()
{
#if JUCE_WINDOWS
    SetConsoleCtrlHandler (onConsoleEvent, TRUE);
#else
    static_assert (SIGHUP == hangUp && SIGINT == interrupt && SIGTERM == terminate);
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        // A signal the parent chose to ignore stays ignored: nohup, or a shell's
        // background job, asks the batch to outlive the terminal.
        struct sigaction before
        {};
        if (sigaction (signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;

        struct sigaction action
        {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }

    // A closed standard output is an error to report, not a reason to die silently.
    std::signal (SIGPIPE, SIG_IGN);
#endif
}

StandardStreams reopenClosedStandardStreams()
{
    StandardStreams wereClosed;
#if ! JUCE_WINDOWS
    // Before anything opens a descriptor of its own that would take their numbers.
    for (const int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        if (fcntl (fd, F_GETFD) == -1 && errno == EBADF)
        {
            const int reopened = open ("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (reopened != fd && reopened >= 0)
                close (reopened); // lower ones were open after all: leave it closed
            (fd == STDIN_FILENO    ? wereClosed.input
             : fd == STDOUT_FILENO ? wereClosed.output
                                   : wereClosed.errors) = true;
        }
#endif
    return wereClosed;
}

void noteOutputClosedByReader() { outputClosedByReader.store (true); }
bool outputWasClosedByReader() { return outputClosedByReader.load(); }

const std::atomic<bool>& stopRequested() { return stopFlag; }

int stopExitCode() { return 128 + stopSignal.load(); }

const char* stopSignalName()
{
    const int signal = stopSignal.load();
    return signal == interrupt ? "SIGINT" : (signal == terminate ? "SIGTERM" : "SIGHUP");
}

bool errorsGoToTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (STDERR_FILENO) != 0;
#endif
}

void exitNow (int code)
{
    std::fflush (stderr);
#if JUCE_WINDOWS
    restoreCodePage();
#endif
    std::_Exit (code);
}
} // namespace console
