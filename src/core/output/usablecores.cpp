#include "core/output/usablecores.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <thread>

#include "platform/processorcount.h"

namespace halvorix::output {

namespace {

// The cores a quota of `quota` microseconds every `period` gives, rounded up; nothing for no
// quota.
std::optional<unsigned> coresOf(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<unsigned> tighter(std::optional<unsigned> a, std::optional<unsigned> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// cgroup v2: «max 100000» (no quota) or «200000 100000».
std::optional<unsigned> readCpuMax(const std::string& dir) {
  std::ifstream in(dir + "/cpu.max");
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  try {
    return coresOf(std::stoll(quota), period);
  } catch (...) {  // not a number: no quota we can tell
    return std::nullopt;
  }
}

// cgroup v1: cpu.cfs_quota_us (-1: no quota) over cpu.cfs_period_us.
std::optional<unsigned> readCfsQuota(const std::string& dir) {
  std::ifstream quotaIn(dir + "/cpu.cfs_quota_us");
  std::ifstream periodIn(dir + "/cpu.cfs_period_us");
  long long quota = 0;
  long long period = 0;
  if (!(quotaIn >> quota) || !(periodIn >> period)) return std::nullopt;
  return coresOf(quota, period);
}

// The tightest quota of the group at `path` under the hierarchy mounted at `mount`, and of the
// groups above it: a parent's limit holds for its children.
template <class Read>
std::optional<unsigned> tightestOnPath(const std::string& mount, std::string path, Read read) {
  std::optional<unsigned> cores;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    cores = tighter(cores, read(mount + (path == "/" ? "" : path)));
    if (path.empty() || path == "/") return cores;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
}

bool namesCpuController(std::string_view controllers) {
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == "cpu") return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::optional<unsigned> quotaCores(const std::string& root) {
  // Lines «hierarchy:controllers:path»: «0::/path» is the unified (v2) group, a line whose
  // controllers include «cpu» is v1's. The hierarchies are where systemd and container runtimes
  // mount them: v2 at /sys/fs/cgroup (or /sys/fs/cgroup/unified beside v1's), v1's cpu controller
  // at /sys/fs/cgroup/cpu or /sys/fs/cgroup/cpu,cpuacct.
  std::ifstream in(root + "/proc/self/cgroup");
  const std::string cgroups = root + "/sys/fs/cgroup";
  std::optional<unsigned> cores;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      for (const char* mount : {"", "/unified"}) {
        cores = tighter(cores, tightestOnPath(cgroups + mount, path, readCpuMax));
      }
    } else if (namesCpuController(controllers)) {
      for (const char* mount : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"}) {
        cores = tighter(cores, tightestOnPath(cgroups + mount, path, readCfsQuota));
      }
    }
  }
  return cores;
}

unsigned usableCores() {
  unsigned cores = platform::affinityProcessors();
  if (const std::optional<unsigned> quota = quotaCores()) cores = std::min(cores, *quota);
  return std::max(cores, 1u);
}

}  // namespace halvorix::output
