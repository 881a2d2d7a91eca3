// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/inbox_listing.h"

#include <utility>

namespace quorvel::reader {

// Every second known before the reset is marked changed before the map is cleared, so that
// takeChanges also reports seconds that have disappeared, with an empty list.
void InboxListing::reset(const std::vector<std::string>& names, std::vector<IndexEntry> index) {
  for (const auto& [ts, second] : seconds_) changed_.insert(ts);
  seconds_.clear();
  for (const std::string& name : names) addName(name);
  for (IndexEntry& entry : index) addIndexEntry(std::move(entry));
}

void InboxListing::addName(const std::string& name) {
  const std::string_view ts = timeStampOf(name);
  // Names without a time stamp are never grouped.
  if (ts.empty()) return;
  auto& second = seconds_[std::string(ts)];
  second.names.insert(name);
  changed_.emplace(ts);
}

void InboxListing::removeName(const std::string& name) {
  const std::string_view ts = timeStampOf(name);
  auto it = seconds_.find(std::string(ts));
  if (it == seconds_.end() || it->second.names.erase(name) == 0) return;
  changed_.emplace(ts);
  // A second stays while it still has index entries, even after its last file name is gone.
  if (it->second.names.empty() && it->second.index.empty()) seconds_.erase(it);
}

void InboxListing::addIndexEntry(IndexEntry entry) {
  const std::string_view ts = timeStampOf(entry.text);
  if (ts.empty()) return;
  changed_.emplace(ts);
  seconds_[std::string(ts)].index.push_back(std::move(entry));
}

std::vector<StoredSubmission> InboxListing::group(const Second& s) const {
  return groupInbox(std::vector<std::string>(s.names.begin(), s.names.end()), s.index);
}

// Each changed second is grouped anew from its current names and entries; one that is no longer
// present reports an empty list. The set of changes is cleared, so a second call reports nothing
// new.
std::vector<SecondChange> InboxListing::takeChanges() {
  std::vector<SecondChange> out;
  for (const std::string& ts : changed_) {
    auto it = seconds_.find(ts);
    out.push_back({ts, it == seconds_.end() ? std::vector<StoredSubmission>() : group(it->second)});
  }
  changed_.clear();
  return out;
}

std::vector<StoredSubmission> InboxListing::all() const {
  std::vector<StoredSubmission> out;
  // Walks the seconds in the reverse of the map's own key order.
  for (auto it = seconds_.rbegin(); it != seconds_.rend(); ++it) {
    for (StoredSubmission& s : group(it->second)) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace quorvel::reader
