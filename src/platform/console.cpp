/*
 * Asks the system about terminals, passes stop requests on to one handler and offers raw output
 * and exit calls, with a Windows and a POSIX branch wherever the two differ. The shared state is
 * the handler pointer, which onStopRequest stores before it registers with the system, so that an
 * event arriving at once already finds it.
 */
#include "platform/console.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_WINDOWS
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace halvorix::platform {

bool isTerminal(std::FILE* stream) noexcept {
#if HALVORIX_OS_WINDOWS
  return ::_isatty(::_fileno(stream)) != 0;
#else
  return ::isatty(::fileno(stream)) != 0;
#endif
}

int terminalWidth(std::FILE* stream) noexcept {
#if HALVORIX_OS_WINDOWS
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (handle != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(handle, &info) != 0) {
    // Both edges are inclusive, hence the + 1: Left 0 and Right 119 make 120 columns. The visible
    // window counts, not the scroll buffer, which may be wider.
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return 0;
#else
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
#endif
}

namespace {

std::atomic<void (*)(int)> stopHandler{nullptr};

#if HALVORIX_OS_WINDOWS
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      // Loaded once, so that the null check and the call use the same pointer.
      if (auto handler = stopHandler.load()) handler(SIGINT);
      // TRUE marks the event as handled; after FALSE the system would go on to its default
      // handler, which ends the process.
      return TRUE;
    default:
      return FALSE;
  }
}
#endif

}  // namespace

void onStopRequest(void (*handler)(int)) noexcept {
  stopHandler.store(handler);
#if HALVORIX_OS_WINDOWS
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
#endif
}

void writeToStandardError(const char* text, std::size_t len) noexcept {
#if HALVORIX_OS_WINDOWS
  [[maybe_unused]] const int n = ::_write(2, text, static_cast<unsigned>(len));
#else
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, len);
#endif
}

void exitNow(int status) noexcept { std::_Exit(status); }

}  // namespace halvorix::platform
