// SPDX-License-Identifier: GPL-3.0-or-later
// One reader per directory, and a data directory that is never made on a
// drive that is not there.
#include "reader/store/dir_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"

namespace quorvel::reader {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

class DirLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }
  std::string root_;
};

TEST_F(DirLockTest, SecondLockFailsNamingTheDirectoryUntilTheFirstIsGone) {
  auto first = lockDirectory(root_, "inbox");
  ASSERT_TRUE(first) << first.error().message();
  auto second = lockDirectory(root_, "inbox");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "inbox " + root_ + " is in use by another quorvel-reader");
  first->Close();
  EXPECT_TRUE(lockDirectory(root_, "inbox"));
}

TEST_F(DirLockTest, ReaderDirectoriesLockedOnceEachAndTogether) {
  const std::string inbox = root_ + "/quorvel-inbox";
  ASSERT_TRUE(fs::MkdirAll(inbox, 0700));
  {
    // The inbox may be the data directory itself.
    auto same = lockReaderDirectories(root_, root_ + "/.");
    ASSERT_TRUE(same) << same.error().message();
    EXPECT_EQ(same->size(), 1u);
  }
  auto held = lockReaderDirectories(root_, inbox);
  ASSERT_TRUE(held) << held.error().message();
  EXPECT_EQ(held->size(), 2u);

  ASSERT_TRUE(fs::MkdirAll(root_ + "/elsewhere", 0700));
  auto data = lockReaderDirectories(root_, root_ + "/elsewhere");
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().message(), "data dir " + root_ + " is in use by another quorvel-reader");
  auto box = lockReaderDirectories("", inbox);
  ASSERT_FALSE(box);
  EXPECT_EQ(box.error().message(), "inbox " + inbox + " is in use by another quorvel-reader");
}

// Two readers with one key but different inboxes would share the key and
// nym-client's identity.
TEST_F(DirLockTest, KeyDirectoryLockedWhateverTheInbox) {
  const std::string keys = root_ + "/.quorvel-reader";
  const std::string first = root_ + "/one", second = root_ + "/two";
  for (const std::string& d : {keys, first, second}) ASSERT_TRUE(fs::MkdirAll(d, 0700));
  auto held = lockReaderDirectories("", first, keys);
  ASSERT_TRUE(held) << held.error().message();
  EXPECT_EQ(held->size(), 2u);
  auto other = lockReaderDirectories("", second, keys);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "key dir " + keys + " is in use by another quorvel-reader");
  held->clear();
  // The key beside the inbox in the data directory: one lock for both.
  auto together = lockReaderDirectories(root_, root_, root_ + "/.");
  ASSERT_TRUE(together) << together.error().message();
  EXPECT_EQ(together->size(), 1u);
}

// A reader that waits says so once, holds nothing while it waits (so that
// a reader whose directories overlap in another order is not kept out),
// and takes all of them once the holder lets go.
TEST_F(DirLockTest, WaitingReaderTakesOverOnceTheHolderLetsGo) {
  const std::string data = root_ + "/data", inbox = root_ + "/inbox";
  for (const std::string& d : {data, inbox}) ASSERT_TRUE(fs::MkdirAll(d, 0700));
  auto holder = lockDirectory(inbox, "inbox");
  ASSERT_TRUE(holder);

  std::vector<std::string> told;
  int waits = 0;
  HeldWait held;
  held.onHeld = [&](const Error& e) { told.push_back(e.message()); };
  held.wait = [&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, held.pause);
    EXPECT_TRUE(lockDirectory(data, "data dir")) << "the data dir is held while waiting";
    if (++waits == 3) holder->Close();
    return true;
  };
  auto locks = lockReaderDirectories(data, inbox, "", Env::Default(), held);
  ASSERT_TRUE(locks) << locks.error().message();
  EXPECT_EQ(locks->size(), 2u);
  EXPECT_EQ(waits, 3);
  EXPECT_THAT(told, ElementsAre("inbox " + inbox + " is in use by another quorvel-reader"));
  EXPECT_FALSE(lockDirectory(inbox, "inbox"));
  EXPECT_FALSE(lockDirectory(data, "data dir"));

  // A stop ends the wait with the reason it waited; another failure is not
  // waited on.
  held.wait = [](std::chrono::milliseconds) { return false; };
  auto stopped = lockReaderDirectories(data, inbox, "", Env::Default(), held);
  ASSERT_FALSE(stopped);
  EXPECT_THAT(stopped.error().message(), AllOf(StartsWith("stopped while waiting: "),
                                               EndsWith(" is in use by another quorvel-reader")));
  held.wait = [](std::chrono::milliseconds) -> bool {
    ADD_FAILURE() << "waited";
    return false;
  };
  EXPECT_FALSE(lockReaderDirectories(data, root_ + "/missing", "", Env::Default(), held));
}

// Shell completion ends a directory with "/"; the parent is the same.
TEST_F(DirLockTest, DataDirWithTrailingSlashes) {
  ASSERT_TRUE(fs::MkdirAll(root_ + "/usb", 0700));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  for (const std::string& dir :
       {std::string("usb/q/"), std::string("usb//q/"), root_ + "/usb/a/"}) {
    Status made = makeDataDir(dir);
    EXPECT_TRUE(made) << dir << ": " << made.error().message();
    struct stat st;
    EXPECT_EQ(::stat(dir.c_str(), &st), 0) << dir;
  }
  ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(DirLockTest, DataDirMadeOnlyInsideAnExistingParent) {
  const std::string stick = root_ + "/media/stick";
  const std::string missing = stick + "/quorvel";
  Status made = makeDataDir(missing);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "data dir " + missing +
                                        " cannot be reached (is the drive mounted?): stat " +
                                        stick + ": no such file or directory");
  EXPECT_TRUE(made.error().Is(std::errc::no_such_file_or_directory));
  struct stat st;
  EXPECT_NE(::stat((root_ + "/media").c_str(), &st), 0) << "a parent was created";

  ASSERT_TRUE(fs::MkdirAll(stick, 0700));
  ASSERT_TRUE(makeDataDir(missing));
  ASSERT_EQ(::stat(missing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(makeDataDir(missing)) << "an existing data directory is taken as it is";
}

}  // namespace
}  // namespace quorvel::reader
