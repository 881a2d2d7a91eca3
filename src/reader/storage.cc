#include "reader/storage.h"

#include <cstdint>
#include <ctime>

#include <fmt/format.h>

#include "common/base64.h"
#include "common/path.h"
#include "common/quote.h"
#include "common/text.h"
#include "reader/storage_write.h"
#include "reader/submission_text.h"

namespace quorvel::reader {
namespace {

// "YYYYMMDD-HHMMSS" in UTC.
std::string timestamp(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string textName(const std::string& ts, std::uint64_t n) {
  if (n == 0) return ts + ".txt";
  return fmt::format("{}-{}.txt", ts, n);
}

// ts-<safeName>, then ts-<stem>-<n><extension>. The extension starts at the
// last dot unless that dot opens or closes the name (".profile", "notes.");
// such names and those without a dot get the counter at the end.
std::string attachmentName(const std::string& ts, std::string_view safeName, std::uint64_t n) {
  // A name of slashes alone cleans to "/", which is no element of its own.
  if (safeName == "/") safeName = {};
  if (n == 0) return fmt::format("{}-{}", ts, safeName);
  std::size_t dot = safeName.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == safeName.size()) {
    return fmt::format("{}-{}-{}", ts, safeName, n);
  }
  return fmt::format("{}-{}-{}{}", ts, safeName.substr(0, dot), n, safeName.substr(dot));
}

Result<std::string> decodeData(std::string_view data) {
  std::string_view trimmed = TrimSpace(data, /*skipLineFeeds=*/true);
  auto raw = base64::Decode(trimmed);
  if (raw || trimmed.find('\n') == std::string_view::npos) return raw;
  // The decoder counted the line feeds between the lines in the offset it
  // names; decode the joined lines once more for the offset in the data.
  return base64::Decode(joinLines(trimmed));
}

void storeAttachment(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     const AttachmentBlock& block, const StorageEnv& env) {
  auto raw = decodeData(block.data);
  if (!raw) {
    hooks.errorf(Error::Wrap("attachment decode " + Quote(block.name), std::move(raw).error()));
    return;
  }
  std::string safeName = path::Base(path::Clean(block.name));
  auto stored = storeNewFile(*env.fs, outDir, *raw,
                             [&](std::uint64_t n) { return attachmentName(ts, safeName, n); });
  if (!stored) {
    hooks.errorf(Error::Wrap("save attachment " + Quote(block.name), std::move(stored).error()));
    return;
  }
  if (hooks.Attachment) hooks.Attachment(*stored, static_cast<std::int64_t>(raw->size()));
}

}  // namespace

void saveSubmission(const std::string& outDir, const Hooks& hooks, std::string_view plaintext) {
  saveSubmission(outDir, hooks, plaintext, StorageEnv{});
}

void saveSubmission(const std::string& outDir, const Hooks& hooks, std::string_view plaintext,
                    const StorageEnv& env) {
  const std::string ts = timestamp(env.now());
  const SubmissionParts parts = splitSubmission(plaintext);
  auto stored =
      storeNewFile(*env.fs, outDir, parts.body, [&](std::uint64_t n) { return textName(ts, n); });
  if (!stored) {
    hooks.errorf(Error::Wrap("save submission", std::move(stored).error()));
    return;
  }
  if (hooks.Submission) hooks.Submission(*stored, makePreview(parts.body));
  if (!parts.fileSection.empty()) saveAttachments(outDir, hooks, ts, parts.fileSection, env);
}

void saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     std::string_view fileSection) {
  saveAttachments(outDir, hooks, ts, fileSection, StorageEnv{});
}

void saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     std::string_view fileSection, const StorageEnv& env) {
  BlockReader blocks(fileSection);
  while (auto block = blocks.next()) storeAttachment(outDir, hooks, ts, *block, env);
}

}  // namespace quorvel::reader
