#pragma once

// Which of the platform room's paths a source file of the room builds: Windows, Linux's own fast
// calls, or the portable POSIX calls (every other POSIX system, and Linux when asked, so that the
// path is tested where the project is built).
#if defined(_WIN32)
#define HALVORIX_OS_WINDOWS 1
#elif defined(__linux__) && !defined(HALVORIX_PORTABLE_POSIX)
#define HALVORIX_OS_LINUX 1
#else
#define HALVORIX_OS_POSIX 1
#endif
