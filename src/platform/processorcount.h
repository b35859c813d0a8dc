#pragma once

namespace halvorix::platform {

// The processors this process may run on: its affinity mask (Linux's sched_getaffinity, Windows'
// process affinity across its processor groups), else the machine's count; 0 when the system
// tells neither. A container's CPU quota is the caller's to apply (usablecores.h).
unsigned affinityProcessors() noexcept;

}  // namespace halvorix::platform
