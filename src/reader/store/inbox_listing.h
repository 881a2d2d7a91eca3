// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox's submissions, kept up to date one file and one index line at a
// time. Each change regroups only the second its names begin with (see
// inbox_scan.h), so that a file arriving in an inbox of 100,000 costs what
// that file's second holds, not a new reading of the directory.
//
// Thread safety: none; one watcher owns it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "reader/store/inbox_index.h"
#include "reader/store/inbox_scan.h"

namespace quorvel::reader {

// The submissions of one second as they are now grouped; none when the
// second's last file went.
struct SecondChange {
  std::string time;
  std::vector<StoredSubmission> submissions;  // newest first

  bool operator==(const SecondChange&) const = default;
};

class InboxListing {
 public:
  // Starts over from a whole reading of the directory and the index.
  void reset(const std::vector<std::string>& names, std::vector<IndexEntry> index);
  // A file appeared in the inbox, or one already there changed.
  void addName(const std::string& name);
  void removeName(const std::string& name);
  void addIndexEntry(IndexEntry entry);

  // Every second changed since the last call, oldest first.
  std::vector<SecondChange> takeChanges();
  // The whole inbox, newest first.
  std::vector<StoredSubmission> all() const;

 private:
  struct Second {
    std::set<std::string> names;
    std::vector<IndexEntry> index;
  };
  std::vector<StoredSubmission> group(const Second& s) const;

  std::map<std::string, Second> seconds_;
  std::set<std::string> changed_;
};

}  // namespace quorvel::reader
