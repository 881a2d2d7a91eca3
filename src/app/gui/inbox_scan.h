// SPDX-License-Identifier: GPL-3.0-or-later
// Which files of the inbox directory make up each submission.
//
// The index the reader keeps beside its key says which files were stored
// together. Files it does not name (stored before it existed, or copied in
// by hand) are grouped by the time stamp that begins their names, and only
// where that cannot go wrong: the second's one text file takes the other
// files of that second. A second with several text files shows each text
// alone and the rest as files of an unknown submission, because an
// attachment named "1.txt" and a second text file share a name.
//
// Thread safety: plain functions; no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "reader/store/inbox_index.h"

namespace quorvel::app {

struct StoredSubmission {
  std::string key;                       // unique among the inbox's submissions
  std::string time;                      // "YYYYMMDD-HHMMSS", UTC
  int counter = 0;                       // 0, or n of "<time>-<n>.txt"; -1 for files without a text
  std::string text;                      // text file name; empty when it is gone or unknown
  std::vector<std::string> attachments;  // file names, each still present

  bool operator==(const StoredSubmission&) const = default;
};

// The time stamp that begins `name`, or "" when there is none.
std::string_view timeStampOf(std::string_view name);

// The submissions that the file `names` of an inbox make up, newest first;
// files with no time stamp belong to none.
std::vector<StoredSubmission> groupInbox(const std::vector<std::string>& names,
                                         const std::vector<reader::IndexEntry>& index);

// The names of the regular files in `dir`; hidden ones (temporaries) left out.
Result<std::vector<std::string>> listInbox(const std::string& dir);

}  // namespace quorvel::app
