// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/path.h"

#include <gtest/gtest.h>

namespace quorvel::path {
namespace {

// Clean collapses repeated slashes, drops "." and trailing slashes, and resolves ".." against the
// element before it. A relative path keeps any ".." it cannot resolve, a rooted one drops it at
// "/", and an empty result becomes ".".
TEST(Path, Clean) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a//b/./c/", "a/b/c"},
      {"usb//q/", "usb/q"},
      {"a/..", "."},
      {"..", ".."},
      {"../..", "../.."},
      {"../../etc/passwd", "../../etc/passwd"},
      {"a/../../b", "../b"},
      {"../a/..", ".."},
      {"/..", "/"},
      {"/../a/../..", "/"},
      {"/a/b/../../c", "/c"},
      {"./k//key.hex", "k/key.hex"},
      {"...", "..."},
      {"a/.../b", "a/.../b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

// Join skips empty elements and cleans the result, so "../x" after "/in" gives "/x". With nothing
// left it returns "" rather than Clean's ".".
TEST(Path, Join) {
  EXPECT_EQ(Join({"/home/u", ".quorvel-reader", "privkey.hex"}),
            "/home/u/.quorvel-reader/privkey.hex");
  EXPECT_EQ(Join({"usb//q/", "quorvel-inbox"}), "usb/q/quorvel-inbox");
  EXPECT_EQ(Join({"/in", "20240101-120000-/"}), "/in/20240101-120000-");
  EXPECT_EQ(Join({"/in", "../x"}), "/x");
  EXPECT_EQ(Join({"", "a", "", "b"}), "a/b");
  EXPECT_EQ(Join({"/", "a"}), "/a");
  EXPECT_EQ(Join({"", ""}), "");
  EXPECT_EQ(Join({}), "");
}

// The name an attachment is stored under is the last element of its
// cleaned name; it must never climb out of the inbox.
TEST(Path, BaseOfCleanedAttachmentNames) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"dir/sub/file.txt", "file.txt"},
      {"/", "/"},
      {"///", "/"},
      {"..", ".."},
      {"a/..", "."},
      {"", "."},
      {"x/", "x"},
  };
  // Cleaning resolves ".." before Base takes the last element, so "../../etc/passwd" gives
  // "passwd", while "/", ".." and "." come back as they are.
  for (const auto& c : cases) EXPECT_EQ(Base(Clean(c.name)), c.want) << c.name;
}

// Base strips trailing slashes, and Dir returns a cleaned parent, so "./k//key.hex" gives "k".
// Both turn an empty path into ".".
TEST(Path, BaseAndDirUncleaned) {
  EXPECT_EQ(Base("/in/20240101-120000.txt"), "20240101-120000.txt");
  EXPECT_EQ(Base("a//"), "a");
  EXPECT_EQ(Base(""), ".");
  EXPECT_EQ(Dir("key.hex"), ".");
  EXPECT_EQ(Dir("/a"), "/");
  EXPECT_EQ(Dir("/home/u/.quorvel-reader/privkey.hex"), "/home/u/.quorvel-reader");
  EXPECT_EQ(Dir("./k//key.hex"), "k");
  EXPECT_EQ(Dir(""), ".");
}

}  // namespace
}  // namespace quorvel::path
