// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/export_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/unique_fd.h"

namespace quorvel::desk {
namespace {

// Puts " (n)" before the last extension. A dot at the start or end of the name does not count as
// one. For example, ("report.tar.gz", 2) gives "report.tar (2).gz", while (".bashrc", 2) gives
// ".bashrc (2)".
std::string numbered(const std::string& name, int n) {
  const std::size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && dot != 0 && dot + 1 != name.size();
  const std::string suffix = " (" + std::to_string(n) + ")";
  return hasExt ? name.substr(0, dot) + suffix + name.substr(dot) : name + suffix;
}

// Each byte below 0x20 and each character in the quoted set becomes '_'. If the name ends in '.'
// or ' ', its final character also becomes '_', so "a." gives "a_".
std::string vfatSafe(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
  return out;
}

}  // namespace

// O_EXCL makes an existing `to` fail with EEXIST instead of being replaced, and O_NOFOLLOW refuses
// a symbolic link at either path. Once `to` exists, every failure path removes it.
Status CopyFile(const std::string& from, const std::string& to, const CopyProgress& progress) {
  fs::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return Fail(Error::Sys("open", from, errno));
  fs::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.get() < 0) return Fail(Error::Sys("create", to, errno));
  // Closes before unlinking, so no descriptor is left on the removed partial copy.
  auto failed = [&](Error e) -> Status {
    out.Close();
    ::unlink(to.c_str());
    return Fail(std::move(e));
  };
  char buf[1 << 16];
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(Error::Sys("read", from, errno));
    if (n == 0) break;
    if (Status w = fs::WriteAll(out.get(), std::string_view(buf, static_cast<std::size_t>(n)), to);
        !w) {
      return failed(w.error());
    }
    copied += static_cast<std::uint64_t>(n);
    // Receives the running total, not the size of this block.
    if (progress) progress(copied);
  }
  // Data must reach the disk before success is reported. A failed flush or close also removes the
  // copy.
  if (::fsync(out.get()) != 0) return failed(Error::Sys("flush", to, errno));
  // Release hands the descriptor over so that UniqueFd does not close it a second time.
  if (::close(out.Release()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return Fail(Error::Sys("close", to, err));
  }
  return {};
}

// Tries `name` first, then numbered names from 2 up to 1000. If "a.pdf" is taken, "a (2).pdf" is
// tried next. A name is taken exactly when CopyFile reports EEXIST.
Result<std::string> CopyNoOverwrite(const std::string& from, const std::string& destDir,
                                    const std::string& name, const CopyProgress& progress) {
  std::string base = name;
  bool retriedSafe = false;
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : numbered(base, n);
    Status copied = CopyFile(from, fmt::format("{}/{}", destDir, candidate), progress);
    if (copied) return candidate;
    if (copied.error().Is(std::errc::file_exists)) continue;
    // These errors mean the destination's file system rejected the name itself, not the data.
    const bool refused = copied.error().Is(std::errc::invalid_argument) ||
                         copied.error().Is(std::errc::illegal_byte_sequence) ||
                         copied.error().Is(std::errc::filename_too_long);
    // The retry happens at most once, and only when sanitizing actually changes the name. Setting
    // n to 0 makes the loop's ++n restart at 1, so the safe name is tried unnumbered first.
    if (refused && !retriedSafe && vfatSafe(base) != base) {
      base = vfatSafe(base);
      retriedSafe = true;
      n = 0;
      continue;
    }
    // Any other failure ends the search at once.
    return Fail(copied.error());
  }
  return Fail("export " + name + ": 1000 names taken in " + destDir);
}

// Lists the text first, then its whole-text files in sorted order, then the attachments not
// already listed. If the text is empty, only the attachments remain.
std::vector<std::string> SubmissionFiles(const std::string& dir, const std::string& text,
                                         const std::vector<std::string>& attachments) {
  std::vector<std::string> files;
  if (!text.empty()) {
    files.push_back(text);
    // "msg.txt" gives the stem "msg", which matches "msg.complete.txt" and "msg.complete-2.txt".
    const std::string stem = text.ends_with(".txt") ? text.substr(0, text.size() - 4) : text;
    std::vector<std::string> whole;
    // If the directory cannot be opened, the text is listed without any whole-text files.
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.ends_with(".txt") &&
            (n == stem + ".complete.txt" || n.starts_with(stem + ".complete-"))) {
          whole.push_back(n);
        }
      }
      ::closedir(d);
    }
    // The sort is by plain string order, so "complete-10" comes before "complete-2".
    std::sort(whole.begin(), whole.end());
    files.insert(files.end(), whole.begin(), whole.end());
  }
  // The window lists the whole text, and a text it shows cut, among the
  // attachments: each file is exported once.
  for (const std::string& name : attachments) {
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  }
  return files;
}

// Uses the first of the two variables that is an absolute, writable path, falling back to /tmp.
Result<std::string> MakePrivateDir(const std::string& prefix) {
  std::string base;
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && v[0] == '/' && ::access(v, W_OK) == 0) {
      base = v;
      break;
    }
  }
  if (base.empty()) base = "/tmp";
  std::string tmpl = base + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces XXXXXX in place and creates the directory with mode 0700. That is why the
  // path is returned from `tmpl`.
  if (::mkdtemp(tmpl.data()) == nullptr) return Fail(Error::Sys("create", tmpl, errno));
  return tmpl;
}

}  // namespace quorvel::desk
