// SPDX-License-Identifier: GPL-3.0-or-later
// Stores one submission with the reader's own storage code, so that a test
// can kill the process at any moment of the write.
//
//   quorvel-store-driver OUTDIR SUBMISSION_FILE
//
// Says "storing" once the submission is in memory, then one line per file
// stored or failure, then "done".
#include <unistd.h>

#include <string>
#include <string_view>
#include <variant>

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
  say("storing");
  reader::SubmissionStore store(argv[1], *text);
  while (auto notes = store.Next()) {
    for (const reader::StoreNote& note : *notes) {
      if (const auto* t = std::get_if<reader::TextStored>(&note)) {
        say("submission " + t->path);
      } else if (const auto* a = std::get_if<reader::AttachmentStored>(&note)) {
        say("attachment " + a->path + " " + std::to_string(a->size));
      } else {
        say("error " + std::get<Error>(note).message());
      }
    }
  }
  say("done");
  return 0;
}
