// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/storage_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/path.h"
#include "common/unique_fd.h"
#include "reader/store/storage.h"

namespace quorvel::reader {
namespace {

// The search among the names of one family, from its counter on.
Result<std::string> moveToFreeName(Env& fs, const std::string& dir, const std::string& tmp,
                                   const NameCandidates& candidates, NameCounters& counters) {
  std::uint64_t& next = counters.next(candidates(0));
  for (;; ++next) {
    std::string p = path::Join({dir, candidates(next)});
    QV_ASSIGN_OR_RETURN(bool taken, fs.exists(p));
    if (taken) continue;
    Status moved = fs.moveNoReplace(tmp, p);
    if (moved) {
      ++next;
      return p;
    }
    // Someone took the name between the query and the move.
    if (!moved.error().Is(std::errc::file_exists)) return Fail(std::move(moved).error());
  }
}

// vfat and exFAT answer a name they do not take with EINVAL from rename and
// EPERM from the link tried after it.
bool refusedName(const Error& err) {
  return err.Is(std::errc::invalid_argument) || err.Is(std::errc::operation_not_permitted);
}

bool isTempName(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || name.size() != kTempPrefix.size() + 6) return false;
  return std::all_of(name.begin() + kTempPrefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

Result<StoredFile> storeNewFile(Env& fs, const std::string& dir, std::string_view data,
                                const NameCandidates& candidates, NameCounters& counters) {
  return storeNewFile(
      fs, dir, [data](Env& e, int fd, const std::string& tmp) { return e.writeAll(fd, data, tmp); },
      candidates, counters);
}

Result<StoredFile> storeNewFile(Env& fs, const std::string& dir, const DataWriter& write,
                                const NameCandidates& candidates, NameCounters& counters) {
  std::string tmp = path::Join({dir, std::string(kTempPrefix) + "XXXXXX"});
  QV_ASSIGN_OR_RETURN(int fd, fs.createTemp(tmp));
  Status written = write(fs, fd, tmp);
  if (written) written = fs.sync(fd, tmp);
  if (Status closed = fs.close(fd, tmp); written && !closed) written = std::move(closed);
  if (!written) {
    (void)fs.remove(tmp);
    return Fail(std::move(written).error());
  }

  auto placed = moveToFreeName(fs, dir, tmp, candidates, counters);
  if (!placed && refusedName(placed.error())) {
    // Only a refusal of the final name, not a temporary gone missing.
    NameCandidates portable = [&](std::uint64_t n) { return portableName(candidates(n)); };
    auto tmpThere = fs.exists(tmp);
    if (tmpThere && *tmpThere && portable(0) != candidates(0)) {
      placed = moveToFreeName(fs, dir, tmp, portable, counters);
    }
  }
  if (!placed) {
    (void)fs.remove(tmp);
    return Fail(std::move(placed).error());
  }
  StoredFile stored{std::move(*placed), std::nullopt};
  // The file is whole and in place; only its name may not survive a crash.
  // Keeping it loses nothing, taking it back would lose the file now.
  if (Status synced = fs.syncDir(dir); !synced) stored.notDurable = std::move(synced).error();
  return stored;
}

std::string portableName(std::string name) {
  constexpr std::string_view kRefused = "\"*/:<>?\\|";
  for (char& c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || kRefused.find(c) != std::string_view::npos) c = '_';
  }
  for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
  return name;
}

void removeStaleTemporaries(const std::string& outDir, Env& env) {
  const std::string dir = outDir.empty() ? "." : outDir;
  Result<int> opened = env.open(dir, O_RDONLY | O_DIRECTORY, 0);
  if (!opened) return;
  const fs::UniqueFd d(*opened);
  Result<std::vector<DirEntry>> entries = env.listDir(dir);
  if (!entries) return;
  for (const DirEntry& e : *entries) {
    if (!isTempName(e.name)) continue;
    // Relative to the directory opened, and only a regular file: a link or
    // a directory of that name is not the store's.
    Result<struct stat> st = env.lstatAt(d.get(), e.name);
    if (st && S_ISREG(st->st_mode)) (void)env.removeAt(d.get(), e.name);
  }
}

}  // namespace quorvel::reader
