// SPDX-License-Identifier: GPL-3.0-or-later
// The address text that quorvel-send checks and the mailbox between it and
// the loopback client.
#include "mailbox/mailbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "mailbox/recipient_text.h"
#include "nym/address.h"
#include "process_helpers.h"

namespace quorvel::mailbox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The success value is compared with the 96 input bytes, so ParseRecipient returns the identity,
// encryption and gateway keys joined in that order.
TEST(ParseRecipient, Forms) {
  std::string bytes;
  // Since 7 and 256 share no factor, i * 7 + 1 gives 96 different byte values, so a key parsed
  // into the wrong slot cannot compare equal by chance.
  for (int i = 0; i < 96; ++i) bytes += static_cast<char>(i * 7 + 1);
  std::string id = nym::encodeBase58(bytes.substr(0, 32));
  std::string enc = nym::encodeBase58(bytes.substr(32, 32));
  std::string gw = nym::encodeBase58(bytes.substr(64, 32));
  // Each part is the Base58 text of one 32-byte slice, in the form identity.encryption@gateway.
  EXPECT_EQ(ParseRecipient(id + "." + enc + "@" + gw), bytes);
  EXPECT_EQ(FormatRecipientText(bytes), id + "." + enc + "@" + gw);
  EXPECT_EQ(IdentityText(bytes), id);

  // The 31-byte and 33-byte keys are valid Base58, so only the decoded byte count can reject them.
  std::string shortKey = nym::encodeBase58(bytes.substr(0, 31));
  std::string longKey = nym::encodeBase58(bytes.substr(0, 33));
  struct Case {
    std::string text;
    const char* error;
  };
  // The first four cases break the layout of dots and at signs; the rest keep the layout and put
  // one bad key in it. The digit 0 is not in the Base58 alphabet. The 200-character key is
  // reported by its character count, not its decoded size.
  const Case cases[] = {
      {id + "." + enc, "not of the form"},
      {id + "@" + gw + "." + enc, "not of the form"},
      {id + "." + enc + "@" + gw + "@" + gw, "not of the form"},
      {id + ".." + enc + "@" + gw, "not of the form"},
      {"." + enc + "@" + gw, "identity key is empty"},
      {id + "." + enc + "@" + gw.substr(0, gw.size() - 1) + "0", "gateway key: invalid Base58"},
      {shortKey + "." + enc + "@" + gw, "identity key is 31 bytes, 32 expected"},
      {id + "." + longKey + "@" + gw, "encryption key is 33 bytes"},
      {id + "." + std::string(200, 'z') + "@" + gw, "encryption key has 200 characters"},
  };
  // Each text must fail with its expected substring; streaming the text names the case that broke.
  for (const Case& c : cases) {
    auto r = ParseRecipient(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_THAT(r.error().message(), HasSubstr(c.error)) << c.text;
  }
}

// NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, before what it tests starts any
class MailboxTest : public ::testing::Test {
 protected:
  // Pointing XDG_RUNTIME_DIR at the scratch directory makes every mailbox root of this fixture
  // fall inside it.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", scratch_.path().c_str(), 1);
  }
  // An earlier value is restored; if there was none, the variable is unset instead of being set to
  // an empty string.
  void TearDown() override {
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // NOLINTEND(concurrency-mt-unsafe)
  std::string root() const {
    // Expected root: with euid 1000 this is <scratch>/quorvel-loopback-1000.
    return scratch_.path() + "/quorvel-loopback-" + std::to_string(::geteuid());
  }

  // Built before SetUp and removed after TearDown, together with all mailboxes made in it.
  e2e::ScratchDir scratch_;
  // Left empty when XDG_RUNTIME_DIR was not set at SetUp.
  std::optional<std::string> old_;
};

TEST_F(MailboxTest, PostListReadRemove) {
  EXPECT_EQ(Root(), root());
  auto box = Mailbox::Open("AbC1");
  ASSERT_TRUE(box) << box.error().message();
  EXPECT_EQ(box->Path(), root() + "/AbC1");
  // Both the shared root and the mailbox itself must have mode 0700, with no group or other bits.
  struct stat st {};
  ASSERT_EQ(::stat(root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(box->Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::vector<std::string> posted;
  // Index 5 is the only raw frame, so the checks below see the kind kept for each entry.
  for (int i = 0; i < 12; ++i) {
    auto e = box->Post("m" + std::to_string(i), i == 5 ? Kind::kRawFrame : Kind::kMessage);
    ASSERT_TRUE(e);
    posted.push_back(e->name);
  }
  // Unfinished posts and foreign files are not messages.
  ASSERT_TRUE(Mailbox::Open("AbC1")->Post("x", Kind::kMessage));
  // A dot name ending in .tmp is an unfinished post, and notes.txt has no message name; List must
  // skip both.
  std::string partial = box->Path() + "/.00000000000000000000-x.msg.tmp";
  ASSERT_TRUE(fs::WriteNewFile(partial, "half", 0600));
  ASSERT_TRUE(fs::WriteNewFile(box->Path() + "/notes.txt", "", 0600));

  auto list = box->List();
  ASSERT_TRUE(list);
  // 13 is the twelve posts plus "x", which was posted through a second Open of the same mailbox.
  ASSERT_EQ(list->size(), 13u);
  for (int i = 0; i < 12; ++i) {
    // The first twelve entries must come back in the order they were posted; the thirteenth is
    // "x".
    EXPECT_EQ((*list)[i].name, posted[i]) << "not in posting order";
    EXPECT_EQ((*list)[i].kind, i == 5 ? Kind::kRawFrame : Kind::kMessage);
    EXPECT_EQ(box->Read((*list)[i]), "m" + std::to_string(i));
  }
  // After one removal the list is down to 12, and reading the removed entry fails.
  ASSERT_TRUE(box->Remove((*list)[0]));
  EXPECT_EQ(box->List()->size(), 12u);
  EXPECT_FALSE(box->Read((*list)[0]));
}

// The root is made 0700 first and then chmod to 0770, so the group-write bit comes from the chmod.
TEST_F(MailboxTest, RefusesDirectoriesOthersCouldChange) {
  ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
  ASSERT_EQ(::chmod(root().c_str(), 0770), 0);
  auto box = Mailbox::Open("AbC1");
  ASSERT_FALSE(box);
  EXPECT_THAT(box.error().message(), HasSubstr("writable by others (mode 0770); refusing it"));

  ASSERT_EQ(::chmod(root().c_str(), 0700), 0);
  // A symlink to /tmp inside the root must be refused, not followed.
  ASSERT_EQ(::symlink("/tmp", (root() + "/Link").c_str()), 0);
  box = Mailbox::Open("Link");
  ASSERT_FALSE(box);
  EXPECT_THAT(box.error().message(), HasSubstr("is not a directory"));

  // Only root can chown, so without it this case is skipped.
  if (::geteuid() == 0) {
    // Owned by another user (only root can hand a directory over).
    ASSERT_EQ(::mkdir((root() + "/Foreign").c_str(), 0700), 0);
    ASSERT_EQ(::chown((root() + "/Foreign").c_str(), 12345, 12345), 0);
    box = Mailbox::Open("Foreign");
    ASSERT_FALSE(box);
    EXPECT_THAT(box.error().message(), HasSubstr("belongs to uid 12345"));
  }
  // Empty, "..", a slash, and characters outside the Base58 alphabet are each rejected as mailbox
  // names.
  for (const char* bad : {"", "..", "a/b", "0OIl"}) EXPECT_FALSE(Mailbox::Open(bad)) << bad;
}

}  // namespace
}  // namespace quorvel::mailbox
