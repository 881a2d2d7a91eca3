// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting a submission removes its entries and nothing they point to.
#include "reader/store/inbox_removal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"

namespace quorvel::reader {
namespace {

TEST(InboxRemoval, RemovesEntriesItselfNeverWhatTheyPointTo) {
  std::string tmpl = ::testing::TempDir() + "quorvel-remove-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX of tmpl in place, so tmpl becomes the path of the new
  // directory and root copies it.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string root = tmpl, inbox = root + "/inbox", outside = root + "/secret";
  ASSERT_TRUE(fs::MkdirAll(inbox + "/20250101-000000-dir", 0700));
  ASSERT_TRUE(fs::WriteNewFile(outside, "keep me", 0600));
  ASSERT_TRUE(fs::WriteNewFile(inbox + "/20250101-000000.txt", "text", 0600));
  // Two links lead to the same file outside the inbox: this one by an absolute path, and the next
  // one by "../secret", which resolves from the inbox to root/secret.
  ASSERT_EQ(::symlink(outside.c_str(), (inbox + "/20250101-000000-a.pdf").c_str()), 0);
  ASSERT_EQ(::symlink("../secret", (inbox + "/20250101-000000-rel").c_str()), 0);

  // Names with a path part ("../secret", "x/../..") and the empty name end up in failed. The
  // missing name ends up in removed.
  const RemovedFiles r = removeInboxFiles(
      inbox, {"20250101-000000.txt", "20250101-000000-a.pdf", "20250101-000000-rel",
              "20250101-000000-missing", "20250101-000000-dir", "../secret", "x/../..", ""});
  // Removed names keep the order they were given in. A name with no entry counts as removed.
  EXPECT_EQ(r.removed,
            (std::vector<std::string>{"20250101-000000.txt", "20250101-000000-a.pdf",
                                      "20250101-000000-rel", "20250101-000000-missing"}));
  // Failures also come in input order: the directory, then the three names that are not plain
  // entry names.
  ASSERT_EQ(r.failed.size(), 4u);
  EXPECT_EQ(r.failed[0].message(), "remove 20250101-000000-dir: is a directory");
  EXPECT_TRUE(r.failed[1].Is(std::errc::invalid_argument));
  EXPECT_TRUE(r.failed[2].Is(std::errc::invalid_argument));
  EXPECT_TRUE(r.failed[3].Is(std::errc::invalid_argument));

  struct stat st {};
  // lstat does not follow links, so a failure here means the link itself is gone, whatever its
  // target.
  EXPECT_NE(::lstat((inbox + "/20250101-000000-a.pdf").c_str(), &st), 0);
  // The directory was refused and not emptied or unlinked, so it still exists.
  EXPECT_EQ(::stat((inbox + "/20250101-000000-dir").c_str(), &st), 0) << "directory refused";
  auto kept = fs::ReadFile(outside);
  ASSERT_TRUE(kept) << "a link's target survives";
  EXPECT_EQ(*kept, "keep me");

  // When the inbox itself is missing, the name fails with no_such_file_or_directory instead of
  // counting as removed, as the missing entry did above.
  const RemovedFiles none = removeInboxFiles(root + "/no-inbox", {"20250101-000000.txt"});
  ASSERT_EQ(none.failed.size(), 1u);
  EXPECT_TRUE(none.failed[0].Is(std::errc::no_such_file_or_directory));
  EXPECT_TRUE(none.removed.empty());
  (void)fs::RemoveAll(root);
}

}  // namespace
}  // namespace quorvel::reader
