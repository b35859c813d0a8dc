// The cores a control group's CPU quota allows, read from cgroup files laid out under a fake root.

#include "core/output/usablecores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tests/core/rooms.h"

namespace halvorix::test {
namespace {

// Checks how CPU limits become a number of cores. One test lays out /proc and /sys/fs/cgroup files
// below a temporary directory and passes that directory to quotaCores as its root; the other asks
// usableCores about the machine it runs on. The fixture makes the directory and removes it again,
// and lay fills it in between, before the call under test.
class UsableCoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it picks over the X's, so the template is a writable array, not a
    // literal.
    char tmpl[] = "/tmp/halvorix-cores-XXXXXX";
    root = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes each file (a path under the root) with its text.
  void lay(const std::map<std::string, std::string>& files) const {
    for (const auto& [path, text] : files) {
      // The paths begin with a slash and are joined as strings: path's / operator would drop the
      // root before an absolute path. The parents come first because an ofstream makes no
      // directories.
      std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
      std::ofstream(root + path) << text;
    }
  }

  std::string root;
};

TEST_F(UsableCoresTest, TheTightestQuotaOfTheGroupAndItsParentsCounts) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    // No value means that no limit was found: «max», -1, a missing file or text that is no number.
    std::optional<unsigned> cores;
  };
  const std::string v2 = "/sys/fs/cgroup";
  const std::string v1 = "/sys/fs/cgroup/cpu";
  // Cores are quota over period, rounded up: 250000 / 100000 is 2.5 and gives 3. Along /a/b/c the
  // limits are none, 4 and 3, so 3 counts.
  const Case cases[] = {
      {"v2, two cores",
       {{"/proc/self/cgroup", "0::/box\n"}, {v2 + "/box/cpu.max", "200000 100000\n"}},
       2},
      {"v2, a core and a half rounds up",
       {{"/proc/self/cgroup", "0::/box\n"}, {v2 + "/box/cpu.max", "150000 100000\n"}},
       2},
      {"v2, less than a core is one",
       {{"/proc/self/cgroup", "0::/box\n"}, {v2 + "/box/cpu.max", "10000 100000\n"}},
       1},
      {"v2, no quota",
       {{"/proc/self/cgroup", "0::/box\n"}, {v2 + "/box/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2, a parent's quota holds for its child",
       {{"/proc/self/cgroup", "0::/a/b/c\n"},
        {v2 + "/a/b/c/cpu.max", "max 100000\n"},
        {v2 + "/a/b/cpu.max", "400000 100000\n"},
        {v2 + "/a/cpu.max", "300000 100000\n"}},
       3},
      {"v2, the child's own is tighter",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {v2 + "/a/b/cpu.max", "100000 50000\n"},
        {v2 + "/a/cpu.max", "800000 100000\n"}},
       2},
      {"v2 beside v1, mounted at unified",
       {{"/proc/self/cgroup", "1:cpu:/\n0::/box\n"},
        {v2 + "/unified/box/cpu.max", "400000 100000\n"}},
       4},
      {"a container's own group at the mount's root, its path not under it",
       {{"/proc/self/cgroup", "0::/host/path/of/the/container\n"},
        {v2 + "/cpu.max", "200000 100000\n"}},
       2},
      {"v1, cpu and cpuacct together",
       {{"/proc/self/cgroup", "4:cpu,cpuacct:/job\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1, no quota (-1)",
       {{"/proc/self/cgroup", "1:cpu:/job\n"},
        {v1 + "/job/cpu.cfs_quota_us", "-1\n"},
        {v1 + "/job/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1, a controller named like cpu is not it",
       {{"/proc/self/cgroup", "3:cpuset:/job\n"},
        {"/sys/fs/cgroup/cpuset/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuset/job/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"no files at all", {}, std::nullopt},
      {"unreadable quota",
       {{"/proc/self/cgroup", "0::/box\n"}, {v2 + "/box/cpu.max", "lots\n"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Files left from the case before would count as limits in this one; the empty root is made
    // again for the case that lays no files.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    lay(c.files);
    EXPECT_EQ(quotaCores(root), c.cores) << c.what;
  }
}

TEST(UsableCores, NeverMoreThanTheAffinityMaskNorFewerThanOne) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  // A quota on the test machine may lower the result, so only its bounds can be checked, not an
  // exact number.
  const unsigned cores = usableCores();
  EXPECT_GE(cores, 1u);
  EXPECT_LE(cores, static_cast<unsigned>(CPU_COUNT(&mask)));
}

}  // namespace
}  // namespace halvorix::test
