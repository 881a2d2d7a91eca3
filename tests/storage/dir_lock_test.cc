// SPDX-License-Identifier: GPL-3.0-or-later
// One reader per directory, and a data directory that is never made on a
// drive that is not there.
#include "reader/store/dir_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"

namespace quorvel::reader {
namespace {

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

  auto data = lockReaderDirectories(root_, root_ + "/elsewhere");
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().message(), "data dir " + root_ + " is in use by another quorvel-reader");
  auto box = lockReaderDirectories("", inbox);
  ASSERT_FALSE(box);
  EXPECT_EQ(box.error().message(), "inbox " + inbox + " is in use by another quorvel-reader");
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
