#pragma once
// The end of the process on a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL). Everything here that
// runs inside the handler is async-signal-safe: no allocation, no locks, no stdio, no logger. The raw
// call stack goes with backtrace_symbols_fd to the log file's descriptor and to standard error; then
// the machine reboots through the machine-command seam, or the process ends by the signal's default
// action. The addresses of the raw trace resolve offline ("addr2line -e <file> <offset>").

#include <string>

namespace kivra_sdl2
{

// Makes the fatal path ready before any handler can run it: loads the unwinder (the first backtrace
// call loads a library and allocates), settles the machine commands in use, and gives the calling
// thread its alternate signal stack.
void PrepareFatalPath();

// Gives the calling thread an alternate signal stack when it has none, so that a fault of a stack
// overflow still reaches the handler. The stack lives until the thread ends.
void EnsureAlternateSignalStack();

// The log file the fatal path appends to: opened here (empty closes it). Called by the default log
// manager whenever it opens a file.
void SetFatalLogFile(const std::string& path);

// Writes the signal and the raw trace, then reboots (reboot true) or ends the process by the signal's
// default action; also ends that way when the reboot does not happen. Async-signal-safe. A second
// fatal signal on the same thread while this runs goes straight to the end; one on another thread
// waits a short while for the first trace to be written.
[[noreturn]] void EndOnFatalSignal(int signal, bool reboot);

// Ends the process by the signal's own default action. Async-signal-safe.
[[noreturn]] void DieBySignal(int signal);

} // namespace kivra_sdl2
