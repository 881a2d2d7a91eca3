// SPDX-License-Identifier: GPL-3.0-or-later
// Storing submissions: the message text as <UTC time stamp>.txt in the inbox
// directory and every attachment beside it as <time stamp>-<name>.
//
// Nothing stored is ever replaced or left half-written: each file is written
// under a temporary name, flushed, and moved to a free name; a name that is
// taken gets a counter. A file is returned as stored only once it is in
// place.
//
// Nothing a source sent is lost without a word: when any part of the
// submission text is not stored as the message or an attachment, the whole
// text is kept as <text file stem>.complete.txt beside it (see
// storage_names.h), with one failure that says what was not stored and
// where the whole text is. No other file is returned for it.
//
// The store reports nothing itself: it returns what it did, file by file,
// and its caller tells the front end.
//
// Thread safety: one receive task stores submissions one after another; the
// only state kept between them is the StorageEnv's NameCounters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.h"
#include "reader/store/storage_fs.h"
#include "reader/store/submission_text.h"

namespace quorvel::reader {

// The most attachment blocks of one submission that are stored. Later blocks
// are counted, not decoded or written; the whole text keeps them.
inline constexpr int kMaxAttachments = 1000;

// Base64 characters of an attachment decoded and written at a time: the
// data goes straight into its file and is never held whole.
inline constexpr std::size_t kDecodePiece = 64 << 10;

// The files one submission left in the inbox, as full paths.
struct StoredFiles {
  std::string text;                      // empty when not even the message was stored
  std::vector<std::string> attachments;  // in the order they were stored
  std::string wholeText;                 // the whole text, when it was kept apart
};

// The message text is in place: its full path and its preview.
struct TextStored {
  std::string path;
  std::string preview;
};

// An attachment is in place: its full path and its size in bytes.
struct AttachmentStored {
  std::string path;
  std::int64_t size = 0;
};

// One thing the store did, in the order it happened: a file put in place, or
// a failure it survived (a file not stored, not durable, or not stored whole).
using StoreNote = std::variant<TextStored, AttachmentStored, Error>;

// Stores one decrypted submission text in `outDir`, one file per step, so
// that its caller can report each file as it lands and a large submission
// never waits whole for its report.
class SubmissionStore {
 public:
  // `plaintext` must stay in place while the store is used.
  SubmissionStore(std::string outDir, std::string_view plaintext, const StorageEnv& env = {});
  SubmissionStore(const SubmissionStore&) = delete;
  SubmissionStore& operator=(const SubmissionStore&) = delete;

  // Stores the next file: the message text first, then the attachments in
  // order, and last, when anything was not stored, the whole text. Returns
  // what it did, or nothing once the submission is done. Nothing follows a
  // message text that could not be stored.
  std::optional<std::vector<StoreNote>> Next();
  // The files stored so far.
  const StoredFiles& files() const { return files_; }

 private:
  enum class Phase { kText, kAttachments, kWholeText, kDone };
  // What of an attachment section was not stored as attachments.
  struct Shortfall {
    bool strayText = false;  // non-empty lines outside every attachment block
    int failed = 0;          // blocks that did not decode or could not be written
    int overLimit = 0;       // blocks past kMaxAttachments
    bool stopped = false;    // the stop check ended the section before its end
    bool none() const { return !strayText && failed == 0 && overLimit == 0 && !stopped; }
  };

  void storeText(std::vector<StoreNote>& notes);
  // False once the section has no block left to store.
  bool storeNextAttachment(std::vector<StoreNote>& notes);
  void storeAttachment(const AttachmentBlock& block, std::vector<StoreNote>& notes);
  void keepWholeText(std::vector<StoreNote>& notes);
  std::string whatWasNotStored() const;

  const std::string outDir_;
  const std::string_view plaintext_;
  const StorageEnv env_;
  const std::string ts_;
  NameCounters ownNames_;
  NameCounters& names_;  // the environment's, or ownNames_
  SubmissionParts parts_;
  BlockReader blocks_;
  int handled_ = 0;  // attachment blocks taken up, stored or not
  Shortfall short_;
  Phase phase_ = Phase::kText;
  StoredFiles files_;
};

// The failure noted for a file in place whose directory could not be
// flushed: its name may not survive a crash. An attachment's path carries
// its sender's name: `quietWhat` ("an attachment") says it without.
Error notDurableError(const std::string& path, Error cause, std::string_view quietWhat = {});

// A whole submission stored at once, for callers that report nothing while
// it is stored: its files and every step's notes, in order.
struct StoreOutcome {
  StoredFiles files;
  std::vector<StoreNote> notes;
};
StoreOutcome saveSubmission(const std::string& outDir, std::string_view plaintext,
                            const StorageEnv& env = {});

// Deletes the temporary files that an interrupted store left in `outDir`.
// Meant for start-up, before any submission is stored; failures are ignored.
// The directory is listed and each temporary looked at and removed through
// `env`.
void removeStaleTemporaries(const std::string& outDir, Env& env = Env::Default());

}  // namespace quorvel::reader
