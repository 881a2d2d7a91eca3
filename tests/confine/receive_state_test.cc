// SPDX-License-Identifier: GPL-3.0-or-later
// The receive side's own directory beside the key: made by the front end,
// with what an older version kept beside the key moved in once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader/file_modes.h"
#include "reader/receive_confinement.h"

namespace quorvel::reader {
namespace {

namespace sfs = std::filesystem;

class ReceiveStateDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX in place, so the template has to be a writable buffer,
    // which the string's data() gives. On a null return no directory exists, and the ASSERT ends
    // SetUp before any test uses an empty root.
    std::string root = (sfs::temp_directory_path() / "receive-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    root_ = root;
    keyDir_ = root_ / "keys";
    sfs::create_directory(keyDir_);
  }
  void TearDown() override { sfs::remove_all(root_); }

  // Only a path: the key file itself exists only where a test writes it, and the tests below that
  // leave it unwritten still get warnings for the directories.
  std::string keyFile() const { return (keyDir_ / "privkey.hex").string(); }
  // Asks the code under test where this key's receive directory lies; the first test pins that to
  // "quorvel-receive" inside the key's directory.
  sfs::path newDir() const { return receiveStateDir(keyFile()); }
  // Reads the whole file. A file that cannot be opened yields no characters, so the result is an
  // empty string rather than an error.
  static std::string read(const sfs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  sfs::path root_;
  sfs::path keyDir_;
};

TEST_F(ReceiveStateDir, OlderFilesBesideTheKeyAreMovedInOnce) {
  std::ofstream(keyDir_ / "inbox-index") << "old index\n";
  std::ofstream(keyDir_ / "last-address") << "old.address\n";
  std::ofstream(keyDir_ / "read-marks") << "the window's own\n";
  // Two of the three files beside the key belong to the receive side and must move; "read-marks"
  // is another part's and must stay where it is.
  ASSERT_TRUE(prepareReceiveStateDir(keyFile()));

  EXPECT_EQ(newDir(), keyDir_ / "quorvel-receive");
  struct stat st {};
  ASSERT_EQ(::stat(newDir().c_str(), &st), 0);
  // Masking with 07777 keeps the set-user-ID, set-group-ID and sticky bits, so 0700 also proves
  // none of those is set.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(read(newDir() / "inbox-index"), "old index\n");
  EXPECT_EQ(read(newDir() / "last-address"), "old.address\n");
  EXPECT_FALSE(sfs::exists(keyDir_ / "inbox-index"));
  EXPECT_FALSE(sfs::exists(keyDir_ / "last-address"));
  EXPECT_TRUE(sfs::exists(keyDir_ / "read-marks")) << "the window's files stay";

  // A file in both places (an older version run again): neither is lost.
  std::ofstream(keyDir_ / "inbox-index") << "written again by an older version\n";
  // A second run with "inbox-index" in both places keeps the moved copy and leaves the older one
  // beside the key: nothing is overwritten.
  ASSERT_TRUE(prepareReceiveStateDir(keyFile()));
  EXPECT_EQ(read(newDir() / "inbox-index"), "old index\n");
  EXPECT_EQ(read(keyDir_ / "inbox-index"), "written again by an older version\n");
}

TEST_F(ReceiveStateDir, NoKeyDirectoryIsLeftToTheReceiveSide) {
  // As a data directory on a drive that is not mounted: nothing is made.
  const std::string missing = (root_ / "unmounted" / ".quorvel-reader" / "privkey.hex").string();
  // The key's directory is missing. Preparation still succeeds, but no parent is created, so a
  // missing mount point is not filled with new directories.
  ASSERT_TRUE(prepareReceiveStateDir(missing));
  EXPECT_FALSE(sfs::exists(root_ / "unmounted"));
}

TEST_F(ReceiveStateDir, ALinkInItsPlaceIsRefused) {
  sfs::create_directory(root_ / "home");
  // The link points at a real directory, so the refusal must come from seeing the link itself, not
  // from its target.
  sfs::create_directory_symlink(root_ / "home", newDir());
  auto prepared = prepareReceiveStateDir(keyFile());
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().message().find("quorvel-receive"), std::string::npos)
      << prepared.error().message();
}

// The key and its directory as found: what others may do with them is said.
TEST_F(ReceiveStateDir, LooseModesOnTheKeyAreWarned) {
  // Each case sets both modes and lists one word from each expected warning, with the key file's
  // warning before its directory's.
  const struct {
    mode_t key;
    mode_t dir;
    std::vector<std::string> said;  // a word of each warning, in order
  } cases[] = {
      {0600, 0700, {}},
      {0644, 0700, {"key file"}},
      {0600, 0755, {"key's directory"}},
      {0640, 0750, {"key file", "key's directory"}},
  };
  std::ofstream(keyFile()) << "key\n";
  for (const auto& c : cases) {
    // Printed in octal, a failing case shows as "640 750" rather than in decimal.
    SCOPED_TRACE(testing::Message() << std::oct << c.key << " " << c.dir);
    ASSERT_EQ(::chmod(keyFile().c_str(), c.key), 0);
    ASSERT_EQ(::chmod(keyDir_.c_str(), c.dir), 0);
    const std::vector<std::string> warnings = keyModeWarnings(keyFile());
    ASSERT_EQ(warnings.size(), c.said.size()) << testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.said[i]), std::string::npos) << warnings[i];
  }
  // The loop leaves the last case's modes (0640 on the key, 0750 on its directory), so the first
  // warning is the key file's, checked here in full.
  EXPECT_EQ(keyModeWarnings(keyFile()).front(),
            "Warning: the key file " + keyFile() +
                " has mode 0640: other users may read it. Run: chmod 600 " + keyFile());
}

TEST_F(ReceiveStateDir, ADirectoryAboveTheKeyThatOthersMayWriteIsWarnedUnlessSticky) {
  // The key's directory is closed to others, so any warning can only come from the root above it.
  ASSERT_EQ(::chmod(keyDir_.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0777), 0);
  std::vector<std::string> warnings = keyModeWarnings(keyFile());
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  EXPECT_NE(warnings[0].find(root_.string() + " (mode 0777)"), std::string::npos) << warnings[0];
  // With the sticky bit set, others may write the root yet cannot remove what they do not own, and
  // that is not warned.
  ASSERT_EQ(::chmod(root_.c_str(), 01777), 0);  // as /tmp
  EXPECT_TRUE(keyModeWarnings(keyFile()).empty());
  // Puts the root back to 0700 so that nothing in the tree is left open to others.
  ASSERT_EQ(::chmod(root_.c_str(), 0700), 0);
}

TEST_F(ReceiveStateDir, ItsOwnDirectoriesAreTightenedButNeverThroughALink) {
  ASSERT_EQ(::chmod(keyDir_.c_str(), 0755), 0);
  EXPECT_EQ(inboxModeWarnings(keyDir_).size(), 1u);
  ASSERT_TRUE(tightenDir(keyDir_.string()));
  struct stat st {};
  ASSERT_EQ(::stat(keyDir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(inboxModeWarnings(keyDir_).empty());

  sfs::create_directory(root_ / "shared");
  ASSERT_EQ(::chmod((root_ / "shared").c_str(), 0755), 0);
  sfs::create_directory_symlink(root_ / "shared", root_ / "link");
  // tightenDir is handed a link to a 0755 directory. It fails and the target keeps 0755, so the
  // change never passes through the link.
  EXPECT_FALSE(tightenDir((root_ / "link").string()));
  ASSERT_EQ(::stat((root_ / "shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace quorvel::reader
