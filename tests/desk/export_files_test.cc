// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/export_files.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch.h"

namespace quorvel::desk {
namespace {

// A read error comes back as "<message>", so it shows up in the failed comparison.
std::string read(const std::string& file) {
  Result<std::string> text = fs::ReadFile(file);
  return text ? *text : "<" + text.error().message() + ">";
}

// report.pdf and "report (2).pdf" exist, so the copy lands at "(3)". A name without an extension
// gets " (2)" at its end. The existing files keep their contents, and the new file has mode 0600.
TEST(ExportFiles, NeverOverwritesAndTakesTheNextFreeName) {
  Scratch s;
  const std::string from = s.put("in/report.pdf", "new");
  const std::string dest = s.dir("stick");
  s.put("stick/report.pdf", "theirs 1");
  s.put("stick/report (2).pdf", "theirs 2");
  s.put("stick/notes", "theirs 3");

  Result<std::string> a = CopyNoOverwrite(from, dest, "report.pdf");
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(*a, "report (3).pdf");
  Result<std::string> b = CopyNoOverwrite(from, dest, "notes");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, "notes (2)");
  EXPECT_EQ(read(dest + "/report.pdf"), "theirs 1");
  EXPECT_EQ(read(dest + "/report (2).pdf"), "theirs 2");
  EXPECT_EQ(read(dest + "/notes"), "theirs 3");
  EXPECT_EQ(read(dest + "/report (3).pdf"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dest + "/notes (2)").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A missing source fails with no_such_file_or_directory.
TEST(ExportFiles, AFailedCopyLeavesNothingBehind) {
  Scratch s;
  const std::string dest = s.dir("stick");
  Result<std::string> missing = CopyNoOverwrite(s.root() + "/gone", dest, "gone");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(std::errc::no_such_file_or_directory));
  // A directory cannot be read as a file: the partial copy is removed.
  Result<std::string> dir = CopyNoOverwrite(s.dir("a-dir"), dest, "a-dir");
  ASSERT_FALSE(dir);
  Result<std::string> left = fs::ReadFile(dest + "/a-dir");
  EXPECT_FALSE(left) << "partial copy left";
}

// The result is the text file, its ".complete*.txt" siblings and the given attachments. "-1.txt"
// is a different submission and is left out.
TEST(ExportFiles, SubmissionFilesIncludeTheWholeTextFiles) {
  Scratch s;
  for (const char* n :
       {"20250101-090000.txt", "20250101-090000.complete.txt", "20250101-090000.complete-1.txt",
        "20250101-090000-1.txt", "20250101-090000-a.pdf"}) {
    s.put(n, "x");
  }
  EXPECT_EQ(SubmissionFiles(s.root(), "20250101-090000.txt", {"20250101-090000-a.pdf"}),
            (std::vector<std::string>{"20250101-090000.txt", "20250101-090000.complete-1.txt",
                                      "20250101-090000.complete.txt", "20250101-090000-a.pdf"}));
  // With no text file name, only the attachments are returned.
  EXPECT_EQ(SubmissionFiles(s.root(), "", {"x"}), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace quorvel::desk
