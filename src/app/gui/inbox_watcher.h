// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the inbox directory and the index on a thread of its own, so that
// no listing, grouping or index reading runs on the event thread. The
// kernel names every file that comes or goes (inotify), and the index is
// read on from where it was left: an arrival costs the regrouping of its own
// second. The directory is read whole only at the start, on request, and
// when the kernel's queue overflowed.
//
// Thread safety: construct and destroy on one thread; rescan from any. The
// sink runs on the watcher's thread, never after the destructor returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/unique_fd.h"
#include "reader/store/inbox_listing.h"

namespace quorvel::app {

struct InboxUpdate {
  // Set by a whole reading: the inbox, newest first; otherwise the seconds
  // that changed.
  std::optional<std::vector<reader::StoredSubmission>> all;
  std::vector<reader::SecondChange> seconds;
  std::optional<Error> error;  // the directory could not be read or followed
};

class InboxWatcher {
 public:
  using Sink = std::function<void(InboxUpdate)>;

  // Starts following `inboxDir` and the index in `stateDir` (empty: none),
  // the receive side's directory; the first update is a whole reading.
  InboxWatcher(std::string inboxDir, std::string stateDir, Sink sink);
  ~InboxWatcher();
  InboxWatcher(const InboxWatcher&) = delete;
  InboxWatcher& operator=(const InboxWatcher&) = delete;

  // Asks for a whole reading of the directory and the index.
  void rescan();

 private:
  void run();
  void readWhole();
  // Takes in the index lines appended since the last reading; false when the
  // index was replaced and must be read whole.
  bool readIndexTail();
  void watchState();
  // Takes in one inotify event; false when a whole reading is needed.
  bool take(int wd, std::uint32_t mask, const std::string& name);
  void fileChanged(const std::string& name);

  const std::string inboxDir_;
  const std::string stateDir_;
  const Sink sink_;
  fs::UniqueFd inotify_;
  fs::UniqueFd wake_;  // eventfd that wakes the thread for the two flags below
  std::atomic<bool> wholeAsked_{false};
  std::atomic<bool> stopping_{false};
  int inboxWd_ = -1;
  int stateWd_ = -1;
  reader::InboxListing listing_;
  std::uint64_t indexOffset_ = 0;  // bytes of the index taken in, up to a line end
  std::uint64_t indexInode_ = 0;
  std::thread thread_;
};

}  // namespace quorvel::app
