// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-send as a process: what it refuses, and that what it posts is the
// sealed submission text the reader opens.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"
#include "process_helpers.h"
#include "reader/keys/envelope.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"
#include "reader/store/submission_text.h"

namespace quorvel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Path of the quorvel-send program, given by the QUORVEL_SEND macro.
const std::string kSend = QUORVEL_SEND;

// Each test gets its own scratch directory and runtime directory, a fixed recipient and a fixed
// key, so whatever the sender posts can be found under mailboxDir() and opened with key_.
class Send : public ::testing::Test {
 protected:
  Send() {
    // Points the sender's loopback mailboxes into this test's scratch directory; mailboxDir()
    // rebuilds the same path.
    env_.Set("XDG_RUNTIME_DIR", runtime_);
    std::string recipient;
    // The recipient is the 96 bytes 0x40 through 0x9F; FormatRecipientText turns them into the
    // address text passed to -to.
    for (int i = 0; i < 96; ++i) recipient += static_cast<char>(0x40 + i);
    recipient_ = recipient;
    address_ = mailbox::FormatRecipientText(recipient);
    std::array<std::uint8_t, 32> priv{};
    // Private key bytes 1 through 32; only its public half is given to the sender, and key_ opens
    // what the sender sealed.
    for (std::size_t i = 0; i < priv.size(); ++i) priv[i] = static_cast<std::uint8_t>(i + 1);
    key_ = *reader::PrivateKey::FromBytes(priv);
    keyHex_ = reader::encodeHex(key_.PublicKey());
  }

  // The program path becomes argv[0]; `out` and `err` may be null, as several tests pass.
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), kSend);
    return RunToEnd(args, env_, out, err);
  }

  // <runtime>/quorvel-loopback-<effective uid>/<identity text of the recipient>.
  std::string mailboxDir() const {
    return runtime_ + "/quorvel-loopback-" + std::to_string(::geteuid()) + "/" +
           mailbox::IdentityText(recipient_);
  }

  ScratchDir scratch_;
  // Members are initialised in declaration order, so scratch_ exists before runtime_ is taken from
  // it, and both are ready before the constructor body sets the environment.
  std::string runtime_ = scratch_.Sub("run", true);
  Env env_;
  std::string recipient_, address_, keyHex_;
  reader::PrivateKey key_;
};

TEST_F(Send, PostsTheSealedSubmission) {
  std::string first = scratch_.Sub("first.txt"), second = scratch_.Sub("photo.bin");
  ASSERT_TRUE(fs::WriteNewFile(first, "hello", 0600));
  // The length 3 is given explicitly because the bytes contain a zero, where a plain C-string
  // constructor would stop.
  ASSERT_TRUE(fs::WriteNewFile(second, std::string("\x00\xff\x10", 3), 0600));
  std::string out, err;
  ASSERT_EQ(Run({"-to", address_, "--key=" + keyHex_, "-m", "Hi there", first, second}, &out, &err),
            0)
      << err;
  EXPECT_THAT(out, StartsWith("posted a sealed submission ("));

  // One send with a message and two attachments must post exactly one sealed file.
  std::vector<std::string> files = ListDir(mailboxDir());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(files[0], ::testing::EndsWith(".msg"));
  std::string envelope = ReadText(mailboxDir() + "/" + files[0]);
  auto text = reader::decryptMessage(envelope, key_);
  ASSERT_TRUE(text) << text.error().message();
  const reader::Attachment attachments[] = {{"first.txt", "hello"},
                                            {"photo.bin", std::string("\x00\xff\x10", 3)}};
  // The attachment names are the files' base names, not their scratch paths.
  EXPECT_EQ(*text, reader::BuildSubmissionText("Hi there", attachments));
}

TEST_F(Send, MessageFileAndRawFrame) {
  std::string message = scratch_.Sub("message.txt"), raw = scratch_.Sub("frame.bin");
  ASSERT_TRUE(fs::WriteNewFile(message, "from a file\nsecond line", 0600));
  ASSERT_TRUE(fs::WriteNewFile(raw, std::string("\x01\x07junk", 6), 0600));
  ASSERT_EQ(Run({"-to", address_, "-key", keyHex_, "-message-file", message}, nullptr, nullptr), 0);
  // A -raw send takes no key and posts the frame bytes exactly as they are, as a ".raw" file.
  ASSERT_EQ(Run({"-to", address_, "-raw", raw}, nullptr, nullptr), 0);
  std::vector<std::string> files = ListDir(mailboxDir());
  ASSERT_EQ(files.size(), 2u);
  // This expects ListDir to list the sealed file first and the raw frame second.
  auto text = reader::decryptMessage(ReadText(mailboxDir() + "/" + files[0]), key_);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "from a file\nsecond line");
  EXPECT_THAT(files[1], ::testing::EndsWith(".raw"));
  EXPECT_EQ(ReadText(mailboxDir() + "/" + files[1]), std::string("\x01\x07junk", 6));
}

TEST_F(Send, Refusals) {
  std::string badAddress = address_;
  badAddress[3] = '0';  // not in the Base58 alphabet
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  // Dropping the key's first two hex digits triggers the "62 hex digits" error, while replacing
  // them with "zz" keeps the length but not the hex. Cutting the address at '@' removes the
  // gateway part. An unknown flag exits with 2, every other refusal with 1.
  const Case cases[] = {
      {{"-key", keyHex_, "-m", "x"}, 1, "quorvel-send: -to is required"},
      {{"-to", badAddress, "-key", keyHex_}, 1, "quorvel-send: bad address: identity key: invalid"},
      {{"-to", address_.substr(0, address_.find('@')), "-key", keyHex_},
       1,
       "quorvel-send: bad address: not of the form identity.encryption@gateway"},
      {{"-to", address_}, 1, "quorvel-send: -key is required"},
      {{"-to", address_, "-key", keyHex_.substr(2)}, 1, "quorvel-send: bad key: 62 hex digits"},
      {{"-to", address_, "-key", "zz" + keyHex_.substr(2)}, 1, "quorvel-send: bad key: "},
      {{"-to", address_, "-key", keyHex_, "-m", "x", "-message-file", "f"}, 1, "not both"},
      {{"-to", address_, "-key", keyHex_, "/nonexistent/file"},
       1,
       "quorvel-send: attachment: open /nonexistent/file: no such file or directory"},
      {{"-to", address_, "-raw", "/nonexistent/frame"}, 1, "quorvel-send: raw frame: open"},
      {{"-to", address_, "-raw", "/nonexistent/frame", "-m", "x"}, 1, "no -key, message or files"},
      {{"-nope"}, 2, "flag provided but not defined: -nope"},
  };
  for (const Case& c : cases) {
    std::string err;
    // The expected error is streamed into the message, so a wrong status names its case.
    EXPECT_EQ(Run(c.args, nullptr, &err), c.status) << c.error;
    EXPECT_THAT(err, HasSubstr(c.error));
  }
  // Whatever the reason for a refusal, none of them may leave a file in the mailbox.
  EXPECT_TRUE(ListDir(mailboxDir()).empty()) << "a refused send posted something";
}

}  // namespace
}  // namespace quorvel::e2e
