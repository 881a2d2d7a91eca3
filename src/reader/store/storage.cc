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

// The counters of the environment, or ones of this submission alone.
class Names {
 public:
  Names(const StorageEnv& env, const std::string& ts) : names_(env.names ? *env.names : own_) {
    names_.setStamp(ts);
  }
  NameCounters& operator*() { return names_; }

 private:
  NameCounters own_;
  NameCounters& names_;
};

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
  std::string quiet = fmt::format("{} (name left out): {}", what, rootCause(cause).quietMessage());
  return Error::Wrap(fmt::format("{} {}", what, Quote(name)), std::move(cause))
      .WithQuietMessage(std::move(quiet));
}

// Reports a stored file whose directory could not be flushed. An
// attachment's path carries its sender's name: `quietWhat` says it without.
void reportNotDurable(const Hooks& hooks, StoredFile& stored, std::string_view quietWhat = {}) {
  if (!stored.notDurable) return;
  const Error& cause = *stored.notDurable;
  std::string quiet = quietWhat.empty()
                          ? std::string()
                          : fmt::format("stored {}, but it may not survive a crash: {}", quietWhat,
                                        cause.quietMessage());
  Error err = Error::Wrap("stored " + stored.path + ", but it may not survive a crash",
                          std::move(*stored.notDurable));
  hooks.errorf(quiet.empty() ? std::move(err) : std::move(err).WithQuietMessage(std::move(quiet)));
}

Result<std::string> decodeData(std::string_view data) {
  std::string_view trimmed = TrimSpace(data, /*skipLineFeeds=*/true);
  auto raw = base64::Decode(trimmed);
  if (raw || trimmed.find('\n') == std::string_view::npos) return raw;
  // The decoder counted the line feeds between the lines in the offset it
  // names; decode the joined lines once more for the offset in the data.
  return base64::Decode(joinLines(trimmed));
}

// The stored file's path; none when the block was reported as not stored.
std::optional<std::string> storeAttachment(const std::string& outDir, const Hooks& hooks,
                                           const std::string& ts, const AttachmentBlock& block,
                                           const StorageEnv& env, NameCounters& names) {
  auto raw = decodeData(block.data);
  if (!raw) {
    hooks.errorf(aboutAttachment("attachment decode", block.name, std::move(raw).error()));
    return std::nullopt;
  }
  std::string safeName = path::Base(path::Clean(block.name));
  auto stored = storeNewFile(
      *env.sys, outDir, *raw, [&](std::uint64_t n) { return attachmentName(ts, safeName, n); },
      names);
  if (!stored) {
    hooks.errorf(aboutAttachment("save attachment", block.name, std::move(stored).error()));
    return std::nullopt;
  }
  if (hooks.Attachment) hooks.Attachment(stored->path, static_cast<std::int64_t>(raw->size()));
  reportNotDurable(hooks, *stored, "an attachment");
  return stored->path;
}

SectionOutcome storeSection(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                            std::string_view fileSection, const StorageEnv& env,
                            NameCounters& names, std::vector<std::string>* paths = nullptr) {
  SectionOutcome out;
  BlockReader blocks(fileSection);
  int handled = 0;
  while (auto block = blocks.next()) {
    if (handled == kMaxAttachments) {
      ++out.overLimit;
      continue;
    }
    if (stopRequested(env)) {
      out.stopped = true;
      return out;
    }
    ++handled;
    auto stored = storeAttachment(outDir, hooks, ts, *block, env, names);
    if (!stored) {
      ++out.failed;
    } else if (paths != nullptr) {
      paths->push_back(std::move(*stored));
    }
  }
  out.strayText = blocks.strayText();
  return out;
}

std::string plural(int n, std::string_view what) {
  return fmt::format("{} {}{}", n, what, n == 1 ? "" : "s");
}

// "text outside the attachments, 2 attachments not stored, ..."
std::string whatWasNotStored(const SectionOutcome& out) {
  std::vector<std::string> parts;
  if (out.strayText) parts.emplace_back("text outside the attachments");
  if (out.failed > 0) parts.push_back(plural(out.failed, "attachment") + " not stored");
  if (out.overLimit > 0) {
    parts.push_back(fmt::format("{} over the limit of {} skipped",
                                plural(out.overLimit, "attachment"), kMaxAttachments));
  }
  if (out.stopped) parts.emplace_back("stopped by shutdown before the last attachment");
  std::string joined;
  for (const auto& p : parts) joined += (joined.empty() ? "" : ", ") + p;
  return joined;
}

// Keeps the whole submission text beside its text file at `textPath` and
// says so in one Error line. Returns the path kept, or "".
std::string keepWholeText(const std::string& outDir, const Hooks& hooks,
                          const std::string& textPath, std::string_view plaintext,
                          const SectionOutcome& out, const StorageEnv& env, NameCounters& names) {
  const std::string textFile = path::Base(textPath);
  const std::string what =
      fmt::format("submission {} not stored whole ({})", textPath, whatWasNotStored(out));
  auto stored = storeNewFile(
      *env.sys, outDir, plaintext, [&](std::uint64_t n) { return wholeTextName(textFile, n); },
      names);
  if (!stored) {
    hooks.errorf(Error::Wrap(what + "; whole text not kept", std::move(stored).error()));
    return {};
  }
  hooks.errorf(Error(what + "; whole text kept in " + stored->path));
  reportNotDurable(hooks, *stored);
  return stored->path;
}

}  // namespace

StoredFiles saveSubmission(const std::string& outDir, const Hooks& hooks,
                           std::string_view plaintext) {
  return saveSubmission(outDir, hooks, plaintext, StorageEnv{});
}

StoredFiles saveSubmission(const std::string& outDir, const Hooks& hooks,
                           std::string_view plaintext, const StorageEnv& env) {
  StoredFiles files;
  const std::string ts = timestamp(env.sys->wallNow());
  Names names(env, ts);
  const SubmissionParts parts = splitSubmission(plaintext);
  auto stored = storeNewFile(
      *env.sys, outDir, parts.body, [&](std::uint64_t n) { return textName(ts, n); }, *names);
  if (!stored) {
    hooks.errorf(Error::Wrap("save submission", std::move(stored).error()));
    return files;
  }
  files.text = stored->path;
  if (hooks.Submission) hooks.Submission(stored->path, makePreview(parts.body));
  reportNotDurable(hooks, *stored);
  if (!parts.fileSection.empty()) {
    SectionOutcome out =
        storeSection(outDir, hooks, ts, parts.fileSection, env, *names, &files.attachments);
    if (!out.complete()) {
      files.wholeText = keepWholeText(outDir, hooks, stored->path, plaintext, out, env, *names);
    }
  }
  if (hooks.SubmissionStored) {
    hooks.SubmissionStored(files.text, static_cast<int>(files.attachments.size()));
  }
  return files;
}

SectionOutcome saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                               std::string_view fileSection) {
  return saveAttachments(outDir, hooks, ts, fileSection, StorageEnv{});
}

SectionOutcome saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                               std::string_view fileSection, const StorageEnv& env) {
  Names names(env, ts);
  return storeSection(outDir, hooks, ts, fileSection, env, *names);
}

}  // namespace quorvel::reader
