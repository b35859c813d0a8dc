#include "platform/processorcount.h"

#include "platform/osflavour.h"

#if HALVORIX_OS_WINDOWS
#include <windows.h>
#elif HALVORIX_OS_LINUX
#include <sched.h>
#endif

#include <thread>

namespace halvorix::platform {

unsigned affinityProcessors() noexcept {
#if HALVORIX_OS_WINDOWS
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The mask covers the process's own processor group, which holds every processor of a machine
  // with up to 64; beyond that the count of all groups is what a process may spread over.
  if (::GetActiveProcessorGroupCount() <= 1 &&
      ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    unsigned count = 0;
    for (DWORD_PTR bits = process; bits != 0; bits &= bits - 1) ++count;
    return count;
  }
  return static_cast<unsigned>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
#elif HALVORIX_OS_LINUX
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0)
    return static_cast<unsigned>(CPU_COUNT(&mask));
  return std::thread::hardware_concurrency();
#else
  return std::thread::hardware_concurrency();
#endif
}

}  // namespace halvorix::platform
