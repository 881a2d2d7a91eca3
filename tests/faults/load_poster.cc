// SPDX-License-Identifier: GPL-3.0-or-later
// Posts many sealed submissions into a loopback reader's mailbox from one
// process, for the load run (scripts/load.sh): ten thousand quorvel-send
// processes would measure process start-up instead of the reader.
//
//   quorvel-load-poster ADDRESS KEY_FILE COUNT
//
// Submission i (from 0) carries the message "load submission <i> of <COUNT>"
// on its first line.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"

namespace {

using namespace quorvel;

void say(std::string_view text) { (void)fs::WriteAll(STDOUT_FILENO, text, "stdout"); }

Status post(const std::string& address, const std::string& keyFile, long count) {
  QV_ASSIGN_OR_RETURN_WRAP(std::string recipient, mailbox::ParseRecipient(address), "address");
  QV_ASSIGN_OR_RETURN_WRAP(std::string hex, fs::ReadFile(keyFile), "key file");
  QV_ASSIGN_OR_RETURN_WRAP(auto raw, reader::decodeHex(TrimSpace(hex)), "key file");
  QV_ASSIGN_OR_RETURN_WRAP(reader::PrivateKey key, reader::PrivateKey::FromBytes(raw), "key file");
  QV_ASSIGN_OR_RETURN(mailbox::Mailbox box,
                      mailbox::Mailbox::Open(mailbox::IdentityText(recipient)));
  const std::string padding(512, '.');
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    std::string text = fmt::format("load submission {} of {}\n{}", i, count, padding);
    QV_ASSIGN_OR_RETURN(std::string sealed, reader::Seal(key.PublicKey(), text));
    QV_RETURN_IF_ERROR(box.Post(sealed, mailbox::Kind::kMessage));
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  say(fmt::format("posted {} submissions in {:.1f} s\n", count, secs));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 0;
  if (count <= 0) {
    say("usage: quorvel-load-poster ADDRESS KEY_FILE COUNT\n");
    return 2;
  }
  if (auto posted = post(argv[1], argv[2], count); !posted) {
    say(fmt::format("quorvel-load-poster: {}\n", posted.error().message()));
    return 1;
  }
  return 0;
}
