// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/inbox_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "common/path.h"
#include "reader/store/inbox_index.h"
#include "reader/store/inbox_scan.h"

namespace quorvel::app {
namespace {

constexpr std::uint32_t kInboxEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kStateEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_ONLYDIR;
// A burst (a submission of 1,000 attachments) is gathered into one update:
// the thread waits this long for more before it hands the changes over, and
// no longer than kMaxGather after the first.
constexpr int kGatherMs = 30;
constexpr auto kMaxGather = std::chrono::milliseconds(250);
constexpr std::size_t kIndexChunk = 1 << 16;

}  // namespace

InboxWatcher::InboxWatcher(std::string inboxDir, std::string stateDir, Sink sink)
    : inboxDir_(std::move(inboxDir)),
      stateDir_(std::move(stateDir)),
      sink_(std::move(sink)),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  thread_ = std::thread([this] { run(); });
  (void)::pthread_setname_np(thread_.native_handle(), "qv-inbox");
}

InboxWatcher::~InboxWatcher() {
  stopping_.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = ::write(wake_.get(), &one, sizeof one);
  thread_.join();
}

void InboxWatcher::rescan() {
  wholeAsked_.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = ::write(wake_.get(), &one, sizeof one);
}

void InboxWatcher::watchState() {
  if (stateWd_ >= 0 || stateDir_.empty() || inotify_.get() < 0) return;
  stateWd_ = ::inotify_add_watch(inotify_.get(), stateDir_.c_str(), kStateEvents);
}

void InboxWatcher::readWhole() {
  InboxUpdate update;
  // Watched before the reading, so that nothing written meanwhile is missed;
  // what the reading already holds is taken in twice, harmlessly.
  if (inboxWd_ < 0 && inotify_.get() >= 0) {
    inboxWd_ = ::inotify_add_watch(inotify_.get(), inboxDir_.c_str(), kInboxEvents);
  }
  watchState();
  if (inotify_.get() < 0 || inboxWd_ < 0) {
    update.error = Error::Sys("watch", inboxDir_, errno);
  }
  Result<std::vector<std::string>> names = reader::listInbox(inboxDir_);
  if (!names) {
    update.error = std::move(names).error();
    names = std::vector<std::string>{};
  }
  listing_.reset(*names, {});
  indexOffset_ = 0;
  indexInode_ = 0;
  (void)readIndexTail();  // an unreadable index leaves every file to its time stamp
  (void)listing_.takeChanges();
  update.all = listing_.all();
  reader::measureSubmissions(inboxDir_, *update.all);
  sink_(std::move(update));
}

bool InboxWatcher::readIndexTail() {
  if (stateDir_.empty()) return true;
  const std::string file = path::Join({stateDir_, reader::kInboxIndexName});
  // Written by the confined receive side: never followed, never waited on.
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return indexOffset_ == 0;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (indexInode_ != 0 && (st.st_ino != indexInode_ || size < indexOffset_)) return false;
  indexInode_ = st.st_ino;
  std::string pending;
  std::uint64_t at = indexOffset_;
  while (at < size) {
    std::string chunk(std::min<std::uint64_t>(kIndexChunk, size - at), '\0');
    const ssize_t n = ::pread(fd.get(), chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (n <= 0) break;
    chunk.resize(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
    pending += chunk;
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line(pending.data() + start, end + 1 - start);
      if (auto entry = reader::parseIndexLine(line)) listing_.addIndexEntry(std::move(*entry));
      indexOffset_ += line.size();
    }
    pending.erase(0, start);
    if (pending.size() > reader::kMaxIndexLine) {  // no entry: passed over
      indexOffset_ += pending.size();
      pending.clear();
    }
  }
  return true;
}

void InboxWatcher::fileChanged(const std::string& name) {
  // Only regular files are listed, as listInbox lists them; a name whose
  // file is already gone again is taken out.
  struct stat st {};
  const std::string file = path::Join({inboxDir_, name});
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    listing_.addName(name);
  } else {
    listing_.removeName(name);
  }
}

bool InboxWatcher::take(int wd, std::uint32_t mask, const std::string& name) {
  if ((mask & IN_Q_OVERFLOW) != 0) return false;
  if (wd == inboxWd_) {
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
      inboxWd_ = -1;
      return false;
    }
    if (!reader::isListedName(name) || (mask & IN_ISDIR) != 0) return true;
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      listing_.removeName(name);
    } else {
      fileChanged(name);
    }
    return true;
  }
  if (wd == stateWd_) {
    if ((mask & IN_IGNORED) != 0) {
      stateWd_ = -1;
      return true;
    }
    if (name == reader::kInboxIndexName) return readIndexTail();
  }
  return true;
}

void InboxWatcher::run() {
  readWhole();
  alignas(inotify_event) char buf[1 << 16];
  // When the changes now being gathered began; gathering only while set.
  // A plain flag beside the time: GCC 12 takes an optional time point read
  // after its test for one that may be uninitialised.
  bool gathering = false;
  std::chrono::steady_clock::time_point gatherStart{};
  for (;;) {
    pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}};
    int timeout = -1;
    if (gathering) {
      const auto left = kMaxGather - (std::chrono::steady_clock::now() - gatherStart);
      timeout = static_cast<int>(std::clamp<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), 0, kGatherMs));
    }
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    if (stopping_.load()) return;
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t drained = ::read(wake_.get(), &count, sizeof count);
    }
    bool whole = wholeAsked_.exchange(false);
    if ((fds[1].revents & POLLIN) != 0) {
      for (;;) {
        const ssize_t n = ::read(inotify_.get(), buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
          const std::string name = e->len > 0 ? std::string(e->name) : std::string();
          if (!take(e->wd, e->mask, name)) whole = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      if (!gathering) {
        gathering = true;
        gatherStart = std::chrono::steady_clock::now();
      }
      // The state directory may have come into being with the first index
      // line; its events are missed until it is watched.
      if (stateWd_ < 0) {
        watchState();
        if (!readIndexTail()) whole = true;
      }
    }
    if (whole) {
      gathering = false;
      readWhole();
      continue;
    }
    if (gathering && (ready == 0 || std::chrono::steady_clock::now() - gatherStart >= kMaxGather)) {
      gathering = false;
      InboxUpdate update;
      update.seconds = listing_.takeChanges();
      for (reader::SecondChange& c : update.seconds) {
        reader::measureSubmissions(inboxDir_, c.submissions);
      }
      if (!update.seconds.empty()) sink_(std::move(update));
    }
  }
}

}  // namespace quorvel::app
