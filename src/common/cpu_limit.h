// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU time a process may use as its control group limits it, read the
// way language runtimes size their worker pools (Rust's
// available_parallelism, Go's runtime): the group of /proc/self/cgroup under
// the cgroup mount of /proc/self/mountinfo, and each group above it up to
// that mount, as cgroup v2's cpu.max or v1's cpu.cfs_quota_us and
// cpu.cfs_period_us.
//
// Thread safety: plain functions over the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The files that hold the limit for this process, whether or not they
// exist: from its own group up to the mount's root.
std::vector<std::string> CpuLimitFiles();

// The same, from the texts of /proc/self/cgroup and /proc/self/mountinfo.
std::vector<std::string> CpuLimitFilesFrom(std::string_view cgroup, std::string_view mountinfo);

// The smallest quota over period among `files` (CpuLimitFiles), in CPUs;
// nothing when none sets a limit. A file that exists but cannot be read is
// named in `unreadable`.
std::optional<double> CpuQuota(const std::vector<std::string>& files, std::string* unreadable);

}  // namespace quorvel
