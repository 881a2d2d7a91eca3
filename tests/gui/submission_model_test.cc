/*
 * Checks how makeEntry turns a stored text's path and preview into a row label, and how
 * SubmissionModel orders and hands out entries. The label is the file name with one final ".txt"
 * dropped, two spaces, then the preview with newlines read as spaces, cut at 80 bytes with "..."
 * added. Invalid UTF-8 becomes U+FFFD, and hidden reordering and control characters are spelled
 * out. prepend puts each entry at row 0, so the last one added is shown first.
 */
#include "app/gui/submission_model.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

// One table row: a name printed when the row fails, the input path and preview, and the label
// expected.
struct LabelCase {
  const char* name;
  std::string path;
  std::string preview;
  QString want;
};

TEST(MakeEntry, RowLabel) {
  const std::string a80(80, 'a');
  const std::string e2 = "\xc3\xa9";  // é, two bytes
  // "a" plus 40 two-byte é is 81 bytes. The 80-byte cut keeps "a", 39 whole é (78 bytes) and the
  // first byte of the 40th, and that lone byte is shown as U+FFFD before "...".
  std::string cutInside = "a";        // the 80-byte cut falls inside the 40th é
  for (int i = 0; i < 40; ++i) cutInside += e2;

  const LabelCase cases[] = {
      {"two lines", "/in/20240501-101500.txt", "first\nsecond", "20240501-101500  first second"},
      {"80 bytes whole", "/in/20240501-101500.txt", a80,
       QString::fromStdString("20240501-101500  " + a80)},
      {"81 bytes cut", "/in/20240501-101500.txt", a80 + "b",
       QString::fromStdString("20240501-101500  " + a80 + "...")},
      {"collision counter", "/in/20240501-101500-1.txt", "hi", "20240501-101500-1  hi"},
      {"empty message", "/in/20240501-101500.txt", "", "20240501-101500  "},
      {"only the final .txt goes", "rel/a.txt.txt", "x", "a.txt  x"},
      {"invalid UTF-8", "/in/\xff.txt", "bad \xfe byte",
       QString::fromUtf8("\xef\xbf\xbd  bad \xef\xbf\xbd byte")},
      {"hidden reordering and controls shown", "/in/t.txt", "invoice\u202Efdp.exe \x1b[2J",
       QString::fromUtf8("t  invoice<U+202E>fdp.exe \\x1b[2J")},
      {"cut inside a character", "/in/t.txt", cutInside,
       QString::fromUtf8("t  a" + std::string(cutInside, 1, 78) + "\xef\xbf\xbd...")},
  };
  // The label may replace bytes, but the entry's path must stay exactly the path given.
  for (const LabelCase& c : cases) {
    SubmissionEntry entry = makeEntry(c.path, c.preview);
    EXPECT_EQ(entry.label, c.want) << c.name;
    EXPECT_EQ(entry.path, c.path) << c.name;
  }
}

TEST(SubmissionModel, NewestFirst) {
  SubmissionModel model;
  model.prepend(makeEntry("/in/1.txt", "one"));
  model.prepend(makeEntry("/in/2.txt", "two"));
  model.prepend(makeEntry("/in/3.txt", "three"));

  ASSERT_EQ(model.rowCount(), 3);
  // Row 0 holds the last entry prepended and row 2 the first.
  EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "3  three");
  EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(), "1  one");
  EXPECT_EQ(model.entryAt(0)->path, "/in/3.txt");
  // entryAt gives nullptr for any row outside 0 to rowCount() - 1, on either side.
  EXPECT_EQ(model.entryAt(3), nullptr);
  EXPECT_EQ(model.entryAt(-1), nullptr);
  // A flat list: no row has children.
  EXPECT_EQ(model.rowCount(model.index(0)), 0);
}

}  // namespace
}  // namespace quorvel::app
