// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/cpu_limit.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"

namespace quorvel {
namespace {

// Each case feeds a /proc-style cgroup text and a mountinfo text to CpuLimitFilesFrom, and expects
// the limit files from the process's own group up to its mount point, innermost first.
TEST(CpuLimitFiles, FromTheGroupUpToTheMountForEachHierarchy) {
  struct Case {
    const char* name;
    const char* cgroup;
    const char* mountinfo;
    std::vector<std::string> want;
  };
  // In the namespace case the mount's root /box is cut from /box/inner, which leaves inner under
  // /sys/fs/cgroup. In the v1 case the cpu,cpuacct hierarchy gives a quota and period pair for
  // each level and the memory hierarchy gives nothing. The v2 group "/" then adds only the mount's
  // own cpu.max, after the v1 files.
  const Case cases[] = {
      {"v2, nested group",
       "0::/user.slice/app.scope\n",
       "30 22 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw,nsdelegate\n",
       {"/sys/fs/cgroup/user.slice/app.scope/cpu.max", "/sys/fs/cgroup/user.slice/cpu.max",
        "/sys/fs/cgroup/cpu.max"}},
      {"v2 in a cgroup namespace: the mount's root is cut off the group",
       "0::/box/inner\n",
       "30 22 0:26 /box /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/inner/cpu.max", "/sys/fs/cgroup/cpu.max"}},
      {"v1 cpu among other controllers, v2 also mounted",
       "2:cpu,cpuacct:/job\n1:memory:/m\n0::/\n",
       "31 22 0:28 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
       "32 22 0:29 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
       "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us",
        "/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us",
        "/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us",
        "/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "/sys/fs/cgroup/unified/cpu.max"}},
      {"cpuacct alone is not cpu",
       "3:cpuacct:/a\n",
       "33 22 0:30 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n",
       {}},
      {"nothing readable", "garbage", "also garbage", {}},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure, since the loop gives no other sign of which case broke.
    EXPECT_EQ(CpuLimitFilesFrom(c.cgroup, c.mountinfo), c.want) << c.name;
  }
}

TEST(CpuQuota, TheSmallestLimitAlongThePath) {
  // mkdtemp replaces the trailing XXXXXX in place, so it is given the string's own buffer.
  std::string dir = "/tmp/quorvel-cpu-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  auto write = [&dir](const std::string& name, const std::string& text) {
    std::ofstream(path::Join({dir, name})) << text;
    return path::Join({dir, name});
  };
  // Each file holds quota then period in microseconds: unlimited, 0.5 CPUs and 2 CPUs. In v1's
  // two-file form, 150000/100000 gives 1.5 CPUs.
  const std::string unlimited = write("a.max", "max 100000\n");
  const std::string half = write("b.max", "50000 100000\n");
  const std::string two = write("c.max", "200000 100000\n");
  const std::string quota = write("cpu.cfs_quota_us", "150000\n");
  const std::string period = write("cpu.cfs_period_us", "100000\n");
  // The names tell the format: cpu.max, or v1's quota then period.
  auto renamed = [&dir](const std::string& from, const std::string& sub) {
    const std::string to = path::Join({dir, sub, "cpu.max"});
    (void)fs::MkdirAll(path::Dir(to), 0700);
    EXPECT_EQ(std::rename(from.c_str(), to.c_str()), 0);
    return to;
  };
  const std::string maxFile = renamed(unlimited, "unlimited");
  const std::string halfFile = renamed(half, "half");
  const std::string twoFile = renamed(two, "two");
  std::string unreadable;
  EXPECT_EQ(CpuQuota({maxFile}, &unreadable), std::nullopt);
  // The limits are 2, 0.5 and none: the smallest, 0.5, is returned and the unlimited file adds
  // nothing.
  EXPECT_EQ(CpuQuota({twoFile, halfFile, maxFile}, &unreadable), 0.5);
  // The v1 pair gives 1.5, which is below the v2 file's 2.
  EXPECT_EQ(CpuQuota({quota, period, twoFile}, &unreadable), 1.5);
  // A missing file counts as no limit, and none of these calls records anything in unreadable.
  EXPECT_EQ(CpuQuota({path::Join({dir, "missing/cpu.max"})}, &unreadable), std::nullopt);
  EXPECT_EQ(unreadable, "");
  (void)fs::RemoveAll(dir);
}

}  // namespace
}  // namespace quorvel
