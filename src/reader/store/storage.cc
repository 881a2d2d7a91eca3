// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/storage.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "common/base64.h"
#include "common/path.h"
#include "common/quote.h"
#include "common/text.h"
#include "reader/store/storage_names.h"
#include "reader/store/storage_write.h"
#include "reader/store/submission_text.h"

namespace quorvel::reader {
namespace {

// An unset std::function counts as no stop; it is tested before it is called.
bool stopRequested(const StorageEnv& env) { return env.stopRequested && env.stopRequested(); }

// The innermost cause: for a failed system call, the system's reason alone.
const Error& rootCause(const Error& err) {
  const Error* e = &err;
  while (e->cause() != nullptr) e = e->cause();
  return *e;
}

// "<what> "<name>": <cause>", and, for outputs that must not keep a
// sender's text, the same without the name and with only the root of the
// cause, which names no stored path.
Error aboutAttachment(std::string_view what, std::string_view name, Error cause) {
  // The quiet form keeps only the innermost cause's quiet text, dropping both the sender's name
  // and any outer wrapping that could name a stored path.
  std::string quiet = fmt::format("{} (name left out): {}", what, rootCause(cause).quietMessage());
  return Error::Wrap(fmt::format("{} {}", what, Quote(name)), std::move(cause))
      .WithQuietMessage(std::move(quiet));
}

// Notes a stored file whose directory could not be flushed.
void noteNotDurable(std::vector<StoreNote>& notes, StoredFile& stored,
                    std::string_view quietWhat = {}) {
  // Only a file whose directory flush failed carries notDurable; any other file adds no note.
  if (!stored.notDurable) return;
  notes.emplace_back(notDurableError(stored.path, std::move(*stored.notDurable), quietWhat));
}

// Decodes an attachment's Base64 text straight into its file, a piece at a
// time. A failure to decode ends the store like a failure to write; only
// undecodable() tells them apart.
class AttachmentWriter {
 public:
  explicit AttachmentWriter(std::string_view data)
      : data_(TrimSpace(data, /*skipLineFeeds=*/true)) {}

  Status operator()(Env& fs, int fd, const std::string& tmp) {
    // Offsets in errors count the data as if its lines were joined.
    base64::Decoder decoder(/*countLineFeeds=*/false);
    // The buffer is sized once for the most one full piece can decode to, so the same buffer also
    // serves the shorter last piece.
    std::string piece(base64::MaxDecodedSize(kDecodePiece), '\0');
    // One decoder is fed every piece in order, and Finish runs once after the last piece, so the
    // end of the data is judged only once.
    for (std::size_t at = 0; at < data_.size(); at += kDecodePiece) {
      auto n = decoder.Feed(data_.substr(at, kDecodePiece), piece.data());
      if (!n) return decodeFailed(std::move(n).error());
      QV_RETURN_IF_ERROR(fs.writeAll(fd, {piece.data(), *n}, tmp));
      // size_ counts the bytes actually written; AttachmentStored reports this count.
      size_ += static_cast<std::int64_t>(*n);
    }
    if (Status end = decoder.Finish(); !end) return decodeFailed(std::move(end).error());
    return {};
  }

  std::int64_t size() const { return size_; }
  bool undecodable() const { return undecodable_; }

 private:
  // The flag is set before the error propagates, so storeAttachment can tell a decoding failure
  // from a write failure.
  Status decodeFailed(Error err) {
    undecodable_ = true;
    return Fail(std::move(err));
  }

  std::string_view data_;
  std::int64_t size_ = 0;
  bool undecodable_ = false;
};

std::string plural(int n, std::string_view what) {
  // plural(1, "attachment") gives "1 attachment"; plural(2, "attachment") gives "2 attachments".
  return fmt::format("{} {}{}", n, what, n == 1 ? "" : "s");
}

}  // namespace

// Members are initialised in declaration order, and this list relies on it: ts_ exists before
// setStamp, ownNames_ exists before names_ may bind to it, and parts_ is built before blocks_
// reads its file section.
SubmissionStore::SubmissionStore(std::string outDir, std::string_view plaintext,
                                 const StorageEnv& env)
    : outDir_(std::move(outDir)),
      plaintext_(plaintext),
      env_(env),
      ts_(timestamp(env.sys->wallNow())),
      names_(env.names != nullptr ? *env.names : ownNames_),
      parts_(splitSubmission(plaintext)),
      blocks_(parts_.fileSection) {
  // A new second clears the counters. A submission in the same second keeps them, so its name
  // searches resume where the previous one stopped.
  names_.setStamp(ts_);
}

std::optional<std::vector<StoreNote>> SubmissionStore::Next() {
  std::vector<StoreNote> notes;
  switch (phase_) {
    case Phase::kText:
      storeText(notes);
      return notes;
    case Phase::kAttachments:
      if (storeNextAttachment(notes)) return notes;
      // If the section ran out with nothing short, the submission ends here. Otherwise control
      // falls through, so the call that found no block left stores the whole text.
      phase_ = short_.none() ? Phase::kDone : Phase::kWholeText;
      if (phase_ == Phase::kDone) return std::nullopt;
      [[fallthrough]];
    case Phase::kWholeText:
      keepWholeText(notes);
      phase_ = Phase::kDone;
      return notes;
    case Phase::kDone:
      break;
  }
  return std::nullopt;
}

void SubmissionStore::storeText(std::vector<StoreNote>& notes) {
  // Set to done first, so a text that could not be stored ends the submission: this call returns
  // the failure, and the next returns nothing.
  phase_ = Phase::kDone;
  auto stored = storeNewFile(
      *env_.sys, outDir_, parts_.body, [&](std::uint64_t n) { return textName(ts_, n); }, names_);
  if (!stored) {
    notes.emplace_back(Error::Wrap("save submission", std::move(stored).error()));
    return;
  }
  files_.text = stored->path;
  notes.emplace_back(TextStored{stored->path, makePreview(parts_.body)});
  noteNotDurable(notes, *stored);
  // Without an attachment section the submission is done after its text.
  if (!parts_.fileSection.empty()) phase_ = Phase::kAttachments;
}

bool SubmissionStore::storeNextAttachment(std::vector<StoreNote>& notes) {
  while (auto block = blocks_.next()) {
    // Past the limit, blocks are still read but only counted, so overLimit covers every remaining
    // block.
    if (handled_ == kMaxAttachments) {
      ++short_.overLimit;
      continue;
    }
    // The stop is checked only before a block that would be stored, so the file at hand is always
    // finished first.
    if (stopRequested(env_)) {
      short_.stopped = true;
      return false;
    }
    ++handled_;
    storeAttachment(*block, notes);
    return true;
  }
  // Reached only when the reader has no block left, which is when its stray text can be known.
  short_.strayText = blocks_.strayText();
  return false;
}

void SubmissionStore::storeAttachment(const AttachmentBlock& block, std::vector<StoreNote>& notes) {
  // The file is named from the cleaned base of the sender's name; block.name itself is used only
  // in messages.
  std::string safeName = path::Base(path::Clean(block.name));
  AttachmentWriter writer(block.data);
  auto stored = storeNewFile(
      *env_.sys, outDir_,
      [&writer](Env& fs, int fd, const std::string& tmp) { return writer(fs, fd, tmp); },
      [&](std::uint64_t n) { return attachmentName(ts_, safeName, n); }, names_);
  if (!stored) {
    ++short_.failed;
    notes.emplace_back(
        aboutAttachment(writer.undecodable() ? "attachment decode" : "save attachment", block.name,
                        std::move(stored).error()));
    return;
  }
  files_.attachments.push_back(stored->path);
  notes.emplace_back(AttachmentStored{stored->path, writer.size()});
  noteNotDurable(notes, *stored, "an attachment");
}

// "text outside the attachments, 2 attachments not stored, ..."
std::string SubmissionStore::whatWasNotStored() const {
  std::vector<std::string> parts;
  if (short_.strayText) parts.emplace_back("text outside the attachments");
  if (short_.failed > 0) parts.push_back(plural(short_.failed, "attachment") + " not stored");
  if (short_.overLimit > 0) {
    parts.push_back(fmt::format("{} over the limit of {} skipped",
                                plural(short_.overLimit, "attachment"), kMaxAttachments));
  }
  if (short_.stopped) parts.emplace_back("stopped by shutdown before the last attachment");
  std::string joined;
  // Parts are joined with ", ". For example, two failed blocks and a stop give "2 attachments not
  // stored, stopped by shutdown before the last attachment".
  for (const auto& p : parts) joined += (joined.empty() ? "" : ", ") + p;
  return joined;
}

// Keeps the whole submission text beside its text file and says so in one
// note.
void SubmissionStore::keepWholeText(std::vector<StoreNote>& notes) {
  // The whole-text name derives from the text file's base name: "<ts>-1.txt" becomes
  // "<ts>-1.complete.txt", or "<ts>-1.complete-<n>.txt" when that name is taken.
  const std::string textFile = path::Base(files_.text);
  const std::string what =
      fmt::format("submission {} not stored whole ({})", files_.text, whatWasNotStored());
  auto stored = storeNewFile(
      *env_.sys, outDir_, plaintext_, [&](std::uint64_t n) { return wholeTextName(textFile, n); },
      names_);
  if (!stored) {
    notes.emplace_back(Error::Wrap(what + "; whole text not kept", std::move(stored).error()));
    return;
  }
  files_.wholeText = stored->path;
  // Even when the whole text was kept, the note is an Error, because the submission was not stored
  // whole.
  notes.emplace_back(Error(what + "; whole text kept in " + stored->path));
  noteNotDurable(notes, *stored);
}

Error notDurableError(const std::string& path, Error cause, std::string_view quietWhat) {
  std::string quiet = quietWhat.empty()
                          ? std::string()
                          : fmt::format("stored {}, but it may not survive a crash: {}", quietWhat,
                                        cause.quietMessage());
  Error err = Error::Wrap("stored " + path + ", but it may not survive a crash", std::move(cause));
  // Without quietWhat, the error keeps the quiet message it was built with.
  if (quiet.empty()) return err;
  return std::move(err).WithQuietMessage(std::move(quiet));
}

StoreOutcome saveSubmission(const std::string& outDir, std::string_view plaintext,
                            const StorageEnv& env) {
  StoreOutcome out;
  SubmissionStore store(outDir, plaintext, env);
  // Each call stores at most one file. The notes are appended in the order they happened until
  // Next returns nothing.
  while (auto notes = store.Next()) {
    for (StoreNote& n : *notes) out.notes.push_back(std::move(n));
  }
  // Read after the loop, so the result holds every file the store put in place.
  out.files = store.files();
  return out;
}

}  // namespace quorvel::reader
