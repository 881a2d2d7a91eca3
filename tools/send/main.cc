// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-send: posts a submission to a reader that runs the loopback
// nym-client on this machine, built as the submitter's side builds it: the
// submission text sealed to the reader's public key.
//
//   quorvel-send -to ADDRESS -key HEX [-m TEXT | -message-file PATH] [FILE...]
//   quorvel-send -to ADDRESS -raw FILE
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/flags.h"
#include "common/fs.h"
#include "common/path.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"
#include "reader/keys/key_text.h"
#include "reader/keys/seal.h"
#include "reader/store/submission_text.h"

namespace {

using namespace quorvel;

// Flag values, each empty when the flag was not given. `files` holds the remaining positional
// arguments.
struct Options {
  std::string to;
  std::string key;
  std::string message;
  std::string messageFile;
  std::string raw;
  std::vector<std::string> files;
};

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// What goes into the mailbox: a sealed submission, or a raw frame's bytes.
Result<std::string> buildPayload(const Options& o) {
  if (!o.raw.empty()) {
    // Raw mode excludes every option that builds a submission.
    if (!o.key.empty() || !o.message.empty() || !o.messageFile.empty() || !o.files.empty()) {
      return Fail("-raw takes the frame as it is: no -key, message or files with it");
    }
    QV_ASSIGN_OR_RETURN_WRAP(std::string frame, fs::ReadFile(o.raw), "raw frame");
    return frame;
  }
  if (o.key.empty()) return Fail("-key is required: the reader's public key in hex");
  auto pub = reader::decodeHex(o.key);
  if (!pub) return FailWrap("bad key", std::move(pub).error());
  // A key that is not 32 bytes is reported by its hex length. For example a 62-digit key gives "62
  // hex digits, 64 expected".
  if (pub->size() != 32) {
    return Fail(fmt::format("bad key: {} hex digits, 64 expected", o.key.size()));
  }
  // -m and -message-file exclude each other. Without either, the message is empty.
  if (!o.message.empty() && !o.messageFile.empty()) {
    return Fail("give the message with -m or with -message-file, not both");
  }
  std::string message = o.message;
  if (!o.messageFile.empty()) {
    QV_ASSIGN_OR_RETURN_WRAP(message, fs::ReadFile(o.messageFile), "message file");
  }
  std::vector<reader::Attachment> attachments;
  for (const std::string& file : o.files) {
    QV_ASSIGN_OR_RETURN_WRAP(std::string data, fs::ReadFile(file), "attachment");
    // An attachment is named by the base name of its path, so the directories are not sent.
    attachments.push_back({path::Base(file), std::move(data)});
  }
  std::string text = reader::BuildSubmissionText(message, attachments);
  return reader::Seal(*pub, text);
}

Status send(const Options& o) {
  if (o.to.empty()) return Fail("-to is required: the reader's inbox address");
  auto recipient = mailbox::ParseRecipient(o.to);
  if (!recipient) return FailWrap("bad address", std::move(recipient).error());
  // The address and the payload are both checked before the mailbox is opened. Bad input therefore
  // creates no mailbox directory, since Open creates what is missing by default.
  QV_ASSIGN_OR_RETURN(std::string payload, buildPayload(o));
  QV_ASSIGN_OR_RETURN(mailbox::Mailbox box,
                      mailbox::Mailbox::Open(mailbox::IdentityText(*recipient)));
  // Without -raw the payload is a sealed submission, posted as a message for the loopback client
  // to frame.
  auto kind = o.raw.empty() ? mailbox::Kind::kMessage : mailbox::Kind::kRawFrame;
  QV_ASSIGN_OR_RETURN(mailbox::Entry entry, box.Post(payload, kind));
  print(stdout, fmt::format("posted {} ({} bytes) to the loopback mailbox {}\n",
                            o.raw.empty() ? "a sealed submission" : "a raw frame", payload.size(),
                            box.Path() + "/" + entry.name));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Each flag writes into its field of `o`. What the parser does not take as a flag stays for Args
  // as attachment paths.
  app::FlagSet flags(argv[0]);
  flags.StringVar(&o.to, "to", "", "inbox address of the reader (identity.encryption@gateway)");
  flags.StringVar(&o.key, "key", "", "public key of the reader (64 hex digits)");
  flags.StringVar(&o.message, "m", "", "message text");
  flags.StringVar(&o.messageFile, "message-file", "", "read the message text from this file");
  flags.StringVar(&o.raw, "raw", "",
                  "post this file's bytes as one WebSocket frame, unsealed (for tests)");
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseOutcome outcome = flags.Parse(args);
  // On help or a parse error, prints the parser's output and the note on attachments, then exits
  // with the parser's status.
  if (!outcome.parsed()) {
    print(stderr, outcome.output);
    print(stderr,
          "\nThe remaining arguments are files to attach. The message goes only to a\n"
          "reader that runs the loopback nym-client on this machine.\n");
    return outcome.exitStatus;
  }
  o.files = flags.Args();
  // Any failure of send is printed with the program's name and gives exit status 1.
  if (auto sent = send(o); !sent) {
    print(stderr, fmt::format("quorvel-send: {}\n", sent.error().message()));
    return 1;
  }
  return 0;
}
