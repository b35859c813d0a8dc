#pragma once

#include <optional>
#include <string>

namespace halvorix::output {

// The cores this process may keep busy: those of its affinity mask (a cpuset, taskset), fewer
// when its control group allows less processor time (a container's CPU limit, cgroup v2's
// cpu.max or v1's cpu.cfs_quota_us), at least one. hardware_concurrency counts the machine's
// cores under either: on a 2-core share of a 15-core machine, fifteen deflating threads on two
// cores only took turns.
unsigned usableCores();

// The cores the control group's CPU quota allows, rounded up (150% of a core is 2), the tightest
// of the group and the groups above it; nothing when there is no quota or it cannot be read. The
// files are looked for under `root` ("" for the system's own /proc and /sys), so that tests can lay
// them out.
std::optional<unsigned> quotaCores(const std::string& root = "");

}  // namespace halvorix::output
