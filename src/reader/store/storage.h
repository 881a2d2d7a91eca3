// SPDX-License-Identifier: GPL-3.0-or-later
// Storing submissions: the message text as <UTC time stamp>.txt in the inbox
// directory and every attachment beside it as <time stamp>-<name>.
//
// Nothing stored is ever replaced or left half-written: each file is written
// under a temporary name, flushed, and moved to a free name; a name that is
// taken gets a counter. The hooks report a file only once it is in place.
//
// Nothing a source sent is lost without a word: when any part of the
// submission text is not stored as the message or an attachment, the whole
// text is kept as <text file stem>.complete.txt beside it (see
// storage_names.h), and one Error line says what was not stored and where the
// whole text is. The hooks report no other file for it.
//
// Thread safety: one receive task stores submissions one after another; the
// only state kept between them is the StorageEnv's NameCounters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/config.h"
#include "reader/store/storage_fs.h"

namespace quorvel::reader {

// The most attachment blocks of one submission that are stored. Later blocks
// are counted, not decoded or written; the whole text keeps them.
inline constexpr int kMaxAttachments = 1000;

// The files one submission left in the inbox, as full paths.
struct StoredFiles {
  std::string text;                      // empty when not even the message was stored
  std::vector<std::string> attachments;  // in the order they were stored
  std::string wholeText;                 // the whole text, when it was kept apart
};

// Stores one decrypted submission text in `outDir`; reports the outcome
// through the Submission, Attachment and Error hooks, and returns the files.
StoredFiles saveSubmission(const std::string& outDir, const Hooks& hooks,
                           std::string_view plaintext);
StoredFiles saveSubmission(const std::string& outDir, const Hooks& hooks,
                           std::string_view plaintext, const StorageEnv& env);

// What of an attachment section was not stored as attachments.
struct SectionOutcome {
  bool strayText = false;  // non-empty lines outside every attachment block
  int failed = 0;          // blocks that did not decode or could not be written
  int overLimit = 0;       // blocks past kMaxAttachments
  bool stopped = false;    // the stop check ended the section before its end

  bool complete() const { return !strayText && failed == 0 && overLimit == 0 && !stopped; }
};

// Stores the attachments of the non-empty `fileSection` under the prefix `ts`
// and reports each; says what it could not store.
SectionOutcome saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                               std::string_view fileSection);
SectionOutcome saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                               std::string_view fileSection, const StorageEnv& env);

// Deletes the temporary files that an interrupted store left in `outDir`.
// Meant for start-up, before any submission is stored; failures are ignored.
void removeStaleTemporaries(const std::string& outDir);

}  // namespace quorvel::reader
