// SPDX-License-Identifier: GPL-3.0-or-later
// Which files of the inbox directory make up each submission: the names
// that storage_names.h makes, read back.
//
// The index the reader keeps beside its key says which files were stored
// together. Files it does not name (stored before it existed, left by a
// crash before their index line, or copied in by hand) are grouped by the
// time stamp that begins their names, and only where that cannot go wrong:
// the second's one text file takes the other files of that second. A second
// with several text files shows each text alone and the rest as files of an
// unknown submission, because an attachment named "1.txt" and a second text
// file share a name. Only the whole-text file of "<ts>.txt" is told apart
// there, as no attachment name can take its form.
//
// Every file of a submission begins with the same time stamp, so the
// submissions of one second depend on that second's names and index entries
// alone: a change costs the regrouping of its second, not of the inbox.
//
// Thread safety: plain functions; no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "reader/store/inbox_index.h"

namespace quorvel::reader {

struct StoredSubmission {
  std::string key;                       // unique among the inbox's submissions
  std::string time;                      // "YYYYMMDD-HHMMSS", UTC
  int counter = 0;                       // 0, or n of "<time>-<n>.txt"; -1 for files without a text
  std::string text;                      // text file name; empty when it is gone or unknown
  std::vector<std::string> attachments;  // file names, each still present
  // The whole submission text, kept because not all of it was stored as the
  // text and the attachments; empty when it was stored whole.
  std::string wholeText;
  std::uint64_t bytes = 0;  // of all its files, as measureSubmissions found them

  bool operator==(const StoredSubmission&) const = default;
};

// The time stamp that begins `name`, or "" when there is none.
std::string_view timeStampOf(std::string_view name);

// n of a text file name "<ts>.txt" (0) or "<ts>-<n>.txt"; -1 for any other
// name.
int textCounter(std::string_view name);

// The text file whose whole-text file `name` may be ("<stem>.txt" for
// "<stem>.complete.txt" or "<stem>.complete-<n>.txt"), or "" when `name` has
// no such form.
std::string wholeTextOwner(std::string_view name);

// The submissions that the file `names` of an inbox make up, newest first;
// files with no time stamp belong to none.
std::vector<StoredSubmission> groupInbox(const std::vector<std::string>& names,
                                         const std::vector<IndexEntry>& index);

// Sets the `bytes` of each of `submissions` to the sizes of its files in
// `dir`, links not followed; a file gone meanwhile, or one that cannot be
// looked at, counts nothing. The directory is opened and each file looked at
// through `env`.
void measureSubmissions(const std::string& dir, std::vector<StoredSubmission>& submissions,
                        Env& env = Env::Default());

// The names of the regular files in `dir`; hidden ones (temporaries) left
// out. The directory is listed through `env`.
Result<std::vector<std::string>> listInbox(const std::string& dir, Env& env = Env::Default());

// Whether the entry `name` of an inbox directory is one listInbox may list:
// not hidden, and of a kind that may be a regular file.
bool isListedName(std::string_view name);

}  // namespace quorvel::reader
