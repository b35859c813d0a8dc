#pragma once

#include <cstdio>

namespace halvorix::platform {

// Whether `stream` is a terminal (a console on Windows).
bool isTerminal(std::FILE* stream) noexcept;

// The width of the terminal `stream` writes to, in columns; 0 when it is not a terminal or does
// not tell.
int terminalWidth(std::FILE* stream) noexcept;

// Calls `handler` when the user asks the program to stop: Ctrl-C, a kill (SIGTERM) or a closed
// terminal (SIGHUP) on POSIX systems, each blocked while the handler runs; Ctrl-C, Ctrl-Break and
// a closed console window on Windows, where the handler runs on a thread of the system's own.
// The handler is told SIGINT for each of Windows' events.
void onStopRequest(void (*handler)(int)) noexcept;

// Writes `len` bytes of `text` to the standard error without buffering, as a signal handler may.
void writeToStandardError(const char* text, std::size_t len) noexcept;

// Ends the process at once with `status`, running nothing registered with atexit.
[[noreturn]] void exitNow(int status) noexcept;

}  // namespace halvorix::platform
