// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/cpu_limit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quorvel {
namespace {

// A file that cannot be opened reads as empty, and CpuLimitFilesFrom then finds no groups.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty parts are kept: "a,,b" splits into "a", "", "b", and an empty string into one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t end = s.find(sep, at);
    parts.push_back(s.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

bool hasItem(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = split(list, ',');
  return std::ranges::find(items, item) != items.end();
}

// `mount`/<group below root>/file for the group and every one above it.
void addUpwards(std::vector<std::string>& out, std::string_view mount, std::string_view root,
                std::string_view group, std::initializer_list<std::string_view> names) {
  // The group is made relative to the mount's root, then its files are listed from the group up to
  // the mount. Take root "/c", group "/c/sub" and mount "/sys/fs/cgroup": this gives
  // "/sys/fs/cgroup/sub/cpu.max", then "/sys/fs/cgroup/cpu.max".
  if (root != "/" && group.starts_with(root)) group.remove_prefix(root.size());
  std::string dir(group);
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  for (;;) {
    for (std::string_view name : names)
      out.push_back(std::string(mount) + dir + "/" + std::string(name));
    if (dir.empty()) return;
    dir.resize(dir.rfind('/'));
  }
}

// Trailing newlines and spaces are allowed, anything else fails: "50000\n" is 50000, and "max" is
// nullopt.
std::optional<long long> number(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
  long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

}  // namespace

std::vector<std::string> CpuLimitFilesFrom(std::string_view cgroup, std::string_view mountinfo) {
  std::string_view v2Group, v1Group;
  for (std::string_view line : split(cgroup, '\n')) {
    // hierarchy-ID:controllers:path
    const auto fields = split(line, ':');
    if (fields.size() < 3) continue;
    // The path is taken from the line itself, after both separators, so colons inside it survive
    // the split.
    const std::string_view group = line.substr(fields[0].size() + fields[1].size() + 2);
    // Only a line "0::path" names the v2 group. A v1 line is chosen when its comma list contains
    // "cpu", as in "4:cpu,cpuacct:/x".
    if (fields[0] == "0" && fields[1].empty()) v2Group = group;
    if (hasItem(fields[1], "cpu")) v1Group = group;
  }
  std::vector<std::string> files;
  for (std::string_view line : split(mountinfo, '\n')) {
    // id parent dev root mountpoint options [optional...] - fstype source superoptions
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const auto head = split(line.substr(0, dash), ' ');
    const auto tail = split(line.substr(dash + 3), ' ');
    if (head.size() < 5 || tail.size() < 3) continue;
    if (tail[0] == "cgroup2" && !v2Group.empty()) {
      addUpwards(files, head[4], head[3], v2Group, {"cpu.max"});
    } else if (tail[0] == "cgroup" && !v1Group.empty() && hasItem(tail[2], "cpu")) {
      // Each quota file is listed directly before its period file, the pairing CpuQuota relies on.
      addUpwards(files, head[4], head[3], v1Group, {"cpu.cfs_quota_us", "cpu.cfs_period_us"});
    }
  }
  return files;
}

std::vector<std::string> CpuLimitFiles() {
  return CpuLimitFilesFrom(readAll("/proc/self/cgroup"), readAll("/proc/self/mountinfo"));
}

// The tightest limit wins, as quota over period across all files: "50000 100000" gives 0.5 CPUs.
std::optional<double> CpuQuota(const std::vector<std::string>& files, std::string* unreadable) {
  std::optional<double> least;
  auto take = [&least](long long quota, long long period) {
    // A quota or period of zero or less, such as v1's -1, sets no limit.
    if (quota <= 0 || period <= 0) return;
    const double cpus = static_cast<double>(quota) / static_cast<double>(period);
    least = least ? std::min(*least, cpus) : cpus;
  };
  // A v1 quota waits for its period, the file after it; 0 stands for none
  // (kept as a plain number: GCC 12 at -O2 takes an optional here for
  // uninitialised).
  long long v1Quota = 0;
  for (const std::string& file : files) {
    struct stat st {};
    // Files that do not exist are skipped silently. Files that exist but do not open are named in
    // `unreadable`, the last one kept.
    if (::stat(file.c_str(), &st) != 0) continue;
    std::ifstream in(file);
    if (!in) {
      if (unreadable != nullptr) *unreadable = file + ": " + std::generic_category().message(errno);
      continue;
    }
    std::string text;
    std::getline(in, text);
    if (file.ends_with("/cpu.max")) {
      // "max 100000" or "50000 100000"
      const auto words = split(text, ' ');
      if (words.size() == 2 && words[0] != "max")
        take(number(words[0]).value_or(0), number(words[1]).value_or(0));
    } else if (file.ends_with("/cpu.cfs_quota_us")) {
      v1Quota = number(text).value_or(0);
    } else if (v1Quota != 0) {
      take(v1Quota, number(text).value_or(0));
      v1Quota = 0;
    }
  }
  return least;
}

}  // namespace quorvel
