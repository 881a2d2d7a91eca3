// SPDX-License-Identifier: GPL-3.0-or-later
// Which submissions the operator has opened, kept across runs in a file
// beside the key: one text file name per line, written whole under a
// temporary name and renamed over the old list. Losing the file loses only
// the marks: every submission then shows as new.
//
// Thread safety: event thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "common/error.h"

namespace quorvel::app {

inline constexpr std::string_view kReadMarksName = "read-marks";

class ReadMarks {
 public:
  // Marks kept in `stateDir`; an empty `stateDir` keeps them for this run
  // only. A missing or unreadable file reads as no marks.
  explicit ReadMarks(std::string stateDir);

  bool isRead(const std::string& key) const { return read_.contains(key); }
  // Changes one mark and saves the list; the mark holds for this run even
  // when saving fails.
  Status setRead(const std::string& key, bool read);

 private:
  Status save() const;

  std::string file_;
  std::unordered_set<std::string> read_;
};

}  // namespace quorvel::app
