/*
 * Writes a file so that it appears under its final name only once complete and never over an
 * existing entry. storeNewFile creates a temporary from kTempPrefix plus six placeholder
 * characters, writes, flushes and closes it, then hands it to moveToFreeName, which tries the
 * candidate names for n = 0, 1, 2, ... and moves it without replacing anything. A directory flush
 * then makes the new entry durable. removeStaleTemporaries deletes temporaries that an interrupted
 * store left behind, recognised by isTempName.
 */
#include "reader/storage_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/path.h"
#include "reader/storage.h"

namespace quorvel::reader {
namespace {

Result<std::string> moveToFreeName(StorageFs& fs, const std::string& dir, const std::string& tmp,
                                   const NameCandidates& candidates) {
  // The loop has no bound: it ends only on a successful move or on a failure other than "file
  // exists", so a candidate function that always returns a taken name never returns.
  for (std::uint64_t n = 0;; ++n) {
    std::string p = path::Join({dir, candidates(n)});
    QV_ASSIGN_OR_RETURN(bool taken, fs.exists(p));
    if (taken) continue;
    Status moved = fs.moveNoReplace(tmp, p);
    if (moved) return p;
    // Someone took the name between the query and the move.
    if (!moved.error().Is(std::errc::file_exists)) return Fail(std::move(moved).error());
  }
}

bool isTempName(std::string_view name) {
  // Only the exact shape is accepted: the prefix followed by exactly six letters or digits, so
  // ".quorvel-tmp-ab12" (four characters) or ".quorvel-tmp-abc-12" is left alone.
  if (!name.starts_with(kTempPrefix) || name.size() != kTempPrefix.size() + 6) return false;
  return std::all_of(name.begin() + kTempPrefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

Result<std::string> storeNewFile(StorageFs& fs, const std::string& dir, std::string_view data,
                                 const NameCandidates& candidates) {
  std::string tmp = path::Join({dir, std::string(kTempPrefix) + "XXXXXX"});
  QV_ASSIGN_OR_RETURN(int fd, fs.createTemp(tmp));
  Status written = fs.writeAll(fd, data, tmp);
  if (written) written = fs.sync(fd, tmp);
  // The descriptor is closed even after a failed write or flush; a close error is reported only
  // when nothing failed before it, so the first failure is the one returned.
  if (Status closed = fs.close(fd, tmp); written && !closed) written = std::move(closed);
  if (!written) {
    (void)fs.remove(tmp);
    return Fail(std::move(written).error());
  }

  auto placed = moveToFreeName(fs, dir, tmp, candidates);
  if (!placed) {
    (void)fs.remove(tmp);
    return placed;
  }
  // Without this flush the rename could be lost in a crash even though the data itself was
  // flushed.
  if (Status synced = fs.syncDir(dir); !synced) {
    // The entry might not survive a crash; take it back rather than report a
    // file that may vanish.
    (void)fs.remove(*placed);
    return Fail(std::move(synced).error());
  }
  return placed;
}

void removeStaleTemporaries(const std::string& outDir) {
  // An empty directory name stands for the current directory.
  DIR* d = ::opendir(outDir.empty() ? "." : outDir.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    if (!isTempName(e->d_name)) continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW keeps a link with a temporary's name from being followed, and only
    // regular files are unlinked; unlink failures are ignored.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(::dirfd(d), e->d_name, 0);
    }
  }
  ::closedir(d);
}

}  // namespace quorvel::reader
