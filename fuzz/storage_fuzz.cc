// SPDX-License-Identifier: GPL-3.0-or-later
// Storing a decrypted submission text in a scratch inbox, with a fixed clock
// so that names collide with files already there. Nothing may be created
// outside the inbox, no hook may name a path outside it, no file that was
// there may change, and every file stored must be reported and hold what
// the report says. At most kMaxAttachments attachments are stored, and when
// anything of the text is not stored as message or attachment, the whole
// text is kept beside the text file and said so in one Error line.
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/fs.h"
#include "common/path.h"
#include "fuzz_check.h"
#include "reader/store/storage.h"
#include "reader/store/storage_fs.h"
#include "scratch_dir.h"

namespace {

namespace stdfs = std::filesystem;

// 2024-05-06 07:08:09 UTC.
constexpr std::string_view kTs = "20240506-070809";
const std::chrono::system_clock::time_point kNow{std::chrono::seconds(1714979289)};

// The real calls without the flushes: durability is not under test, and
// skipping fsync keeps thousands of runs a second; one fixed time names them.
class NoSyncFs : public quorvel::EnvWrapper {
 public:
  NoSyncFs() : EnvWrapper(Env::Default()) {}
  quorvel::Status sync(int, const std::string&) override { return {}; }
  quorvel::Status syncDir(const std::string&) override { return {}; }
  std::chrono::system_clock::time_point wallNow() override { return kNow; }
};

// Files already in the inbox, named as this second's submission and its
// likely attachments would be.
const std::map<std::string, std::string>& preexisting() {
  static const std::map<std::string, std::string> files = {
      {std::string(kTs) + ".txt", "earlier submission"},
      {std::string(kTs) + "-1.txt", "earlier submission 1"},
      {std::string(kTs) + "-a.txt", "earlier attachment"},
      {std::string(kTs) + "-passwd", "earlier passwd"},
      {std::string(kTs) + "-", "earlier nameless"},
  };
  return files;
}

std::string readFile(const std::string& p) {
  auto r = quorvel::fs::ReadFile(p);
  FUZZ_CHECK(r.has_value());
  return *r;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : stdfs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void putFile(const std::string& p, std::string_view content) {
  FUZZ_CHECK(quorvel::fs::WriteNewFile(p, content, 0600).has_value());
}

struct Dirs {
  std::string root, inbox, outside;
};

const Dirs& dirs() {
  static const Dirs d = [] {
    Dirs made{quorvel::fuzz::scratchDir(), quorvel::fuzz::scratchDir() + "/inbox",
              quorvel::fuzz::scratchDir() + "/outside"};
    FUZZ_CHECK(::mkdir(made.inbox.c_str(), 0700) == 0);
    FUZZ_CHECK(::mkdir(made.outside.c_str(), 0700) == 0);
    putFile(made.outside + "/sentinel", "outside");
    return made;
  }();
  return d;
}

// The inbox's own file for `p`: directly inside it, under a name of its own.
std::string inboxName(const std::string& p) {
  FUZZ_CHECK(quorvel::path::Clean(p) == p);
  FUZZ_CHECK(quorvel::path::Dir(p) == dirs().inbox);
  const std::string name = quorvel::path::Base(p);
  FUZZ_CHECK(name != "." && name != ".." && name != "/" && !name.empty());
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view plaintext = fuzz::asText(data, size);
  const Dirs& d = dirs();

  for (const auto& e : stdfs::directory_iterator(d.inbox)) stdfs::remove_all(e.path());
  for (const auto& [name, content] : preexisting()) putFile(d.inbox + "/" + name, content);

  struct Stored {
    std::string name;
    std::int64_t size;
  };
  std::vector<Stored> submissions, attachments;
  std::vector<std::string> errors;
  NoSyncFs fs;
  reader::StorageEnv env;
  env.sys = &fs;
  for (const reader::StoreNote& note : reader::saveSubmission(d.inbox, plaintext, env).notes) {
    if (const auto* t = std::get_if<reader::TextStored>(&note)) {
      FUZZ_CHECK(attachments.empty());
      submissions.push_back({inboxName(t->path), -1});
    } else if (const auto* a = std::get_if<reader::AttachmentStored>(&note)) {
      attachments.push_back({inboxName(a->path), a->size});
    } else {
      errors.push_back(std::get<Error>(note).message());
    }
  }

  // Nothing outside the inbox.
  FUZZ_CHECK(entries(d.root) == (std::set<std::string>{"inbox", "outside"}));
  FUZZ_CHECK(entries(d.outside) == std::set<std::string>{"sentinel"});
  FUZZ_CHECK(readFile(d.outside + "/sentinel") == "outside");

  // Nothing overwritten.
  for (const auto& [name, content] : preexisting()) {
    FUZZ_CHECK(readFile(d.inbox + "/" + name) == content);
  }

  // The text file holds the message text: everything before "\n---FILE:".
  FUZZ_CHECK(submissions.size() == 1);
  const std::size_t marker = plaintext.find("\n---FILE:");
  FUZZ_CHECK(readFile(d.inbox + "/" + submissions[0].name) == plaintext.substr(0, marker));
  FUZZ_CHECK(attachments.size() <= static_cast<std::size_t>(reader::kMaxAttachments));

  // What the text holds beyond the message, read here on its own: blocks,
  // and lines that belong to none.
  std::size_t blocks = 0;
  bool stray = false;
  if (marker != std::string_view::npos) {
    std::string_view section = plaintext.substr(marker + 1);
    bool inBlock = false;
    for (std::size_t at = 0;;) {
      std::size_t end = section.find('\n', at);
      std::string_view line = section.substr(at, end == std::string_view::npos ? end : end - at);
      if (line.size() >= 11 && line.starts_with("---FILE:") && line.ends_with("---")) {
        inBlock = line.size() > 11;
        if (inBlock) ++blocks;
      }
      if (!inBlock && !line.empty()) stray = true;
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
  }

  // Every error line of an attachment is followed by the whole-text line,
  // which is the last and comes exactly when something was not stored.
  const std::string wholePrefix =
      "submission " + d.inbox + "/" + submissions[0].name + " not stored whole (";
  const std::string keptIn = "; whole text kept in " + d.inbox + "/";
  std::string wholeName;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const std::string& e = errors[i];
    if (i + 1 < errors.size()) {
      FUZZ_CHECK(e.starts_with("attachment decode \"") || e.starts_with("save attachment \""));
    } else {
      FUZZ_CHECK(e.starts_with(wholePrefix));
      const std::size_t at = e.find(keptIn);
      FUZZ_CHECK(at != std::string::npos);
      wholeName = e.substr(at + keptIn.size());
    }
  }
  const bool incomplete =
      stray || blocks > static_cast<std::size_t>(reader::kMaxAttachments) || !errors.empty();
  FUZZ_CHECK(incomplete == !wholeName.empty());
  if (marker == std::string_view::npos) FUZZ_CHECK(attachments.empty() && errors.empty());
  FUZZ_CHECK(blocks == attachments.size() + (errors.empty() ? 0 : errors.size() - 1) +
                           (blocks > static_cast<std::size_t>(reader::kMaxAttachments)
                                ? blocks - reader::kMaxAttachments
                                : 0));
  if (!wholeName.empty()) {
    FUZZ_CHECK(wholeName.find(".complete") != std::string::npos);
    FUZZ_CHECK(readFile(d.inbox + "/" + wholeName) == plaintext);
  }

  // Exactly the reported files were added, regular files holding what was
  // reported, and no temporary is left behind.
  std::set<std::string> expected;
  for (const auto& [name, content] : preexisting()) expected.insert(name);
  for (const auto& s : submissions) FUZZ_CHECK(expected.insert(s.name).second);
  if (!wholeName.empty()) FUZZ_CHECK(expected.insert(wholeName).second);
  for (const auto& a : attachments) {
    FUZZ_CHECK(expected.insert(a.name).second);
    const stdfs::path p = d.inbox + "/" + a.name;
    FUZZ_CHECK(stdfs::is_regular_file(stdfs::symlink_status(p)));
    FUZZ_CHECK(static_cast<std::int64_t>(stdfs::file_size(p)) == a.size);
  }
  FUZZ_CHECK(entries(d.inbox) == expected);
  return 0;
}
