// SPDX-License-Identifier: GPL-3.0-or-later
// Stores one submission with the reader's own storage code, so that a test
// can kill the process at any moment of the write.
//
//   quorvel-store-driver OUTDIR SUBMISSION_FILE
//
// Says "storing" once the submission is in memory, then one line per hook
// call, then "done".
#include <unistd.h>

#include <string>
#include <string_view>

#include "common/fs.h"
#include "reader/store/storage.h"

namespace {

void say(std::string_view line) {
  std::string text = std::string(line) + "\n";
  (void)quorvel::fs::WriteAll(STDOUT_FILENO, text, "stdout");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel;
  if (argc != 3) {
    say("usage: quorvel-store-driver OUTDIR SUBMISSION_FILE");
    return 2;
  }
  auto text = fs::ReadFile(argv[2]);
  if (!text) {
    say("error " + text.error().message());
    return 1;
  }
  reader::Hooks hooks;
  hooks.Submission = [](const std::string& p, const std::string&) { say("submission " + p); };
  hooks.Attachment = [](const std::string& p, std::int64_t n) {
    say("attachment " + p + " " + std::to_string(n));
  };
  hooks.Error = [](const Error& e) { say("error " + e.message()); };
  say("storing");
  reader::saveSubmission(argv[1], hooks, *text);
  say("done");
  return 0;
}
