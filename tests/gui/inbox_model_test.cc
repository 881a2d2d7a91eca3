// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox as the window lists it: whole inboxes of earlier runs, files
// added and deleted by hand, changes one second at a time, and the new and
// read marks across a restart.
#include "app/gui/inbox_model.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QFont>
#include <QSignalSpy>

#include "app/gui/read_marks.h"
#include "common/fs.h"
#include "common/path.h"
#include "tests/storage/fault_fs.h"

namespace quorvel::app {
namespace {

using Names = std::vector<std::string>;

// An inbox directory and the reader's state directory beside it.
class InboxModelTest : public ::testing::Test {
 protected:
  // Each test gets its own root from mkdtemp; only the inbox is made here, so the state directory
  // starts missing and the model begins with no index and no read marks.
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template has to be a writable array rather than
    // a string literal.
    char tmpl[] = "/tmp/quorvel-inbox-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_TRUE(fs::MkdirAll(inbox(), 0700));
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  std::string inbox() const { return root_ + "/inbox"; }
  std::string state() const { return root_ + "/state"; }
  void put(const std::string& name, const std::string& data = "x") {
    ASSERT_TRUE(fs::WriteNewFile(path::Join({inbox(), name}), data, 0600));
  }
  // The row's cells but its size, the empty ones left out.
  static std::string display(const InboxModel& m, int row) {
    QStringList cells;
    for (int c = 0; c < InboxModel::kSize; ++c) {
      const QString cell = m.data(m.index(row, c), Qt::DisplayRole).toString();
      if (!cell.isEmpty()) cells << cell;
    }
    return cells.join(" | ").toStdString();
  }
  // A row counts as new while column 0's font is bold: the rows start bold and lose it once setNew
  // marks them read.
  static bool bold(const InboxModel& m, int row) {
    return m.data(m.index(row, 0), Qt::FontRole).value<QFont>().bold();
  }

  std::string root_;
};

TEST_F(InboxModelTest, LargeInboxIsHandedOutInBatches) {
  // Two full batches plus 50 need more than one fetchMore. kBatch is 200 (the next test shows
  // kBatch + 9 as 00:02:09), so total is 450.
  const int total = 2 * InboxModel::kBatch + 50;
  for (int i = 0; i < total; ++i) {
    put(fmt::format("20250101-{:06}.txt", i), fmt::format("message {}\nsecond line", i));
  }
  InboxModel m(inbox(), state(), state());
  ASSERT_TRUE(m.rescan());
  EXPECT_EQ(m.rowCount(), InboxModel::kBatch);
  // newCount covers the whole inbox, not just the rows handed out so far.
  EXPECT_EQ(m.newCount(), total) << "rows not yet shown count as new too";
  // The newest name comes first: 449 gives minute 449 / 100 = 4 and second 449 % 100 = 49, so
  // "00:04:49". The preview joins the two lines with a space.
  EXPECT_EQ(display(m, 0), fmt::format("2025-01-01 00:0{}:{} | message {} second line",
                                       (total - 1) / 100, (total - 1) % 100, total - 1));
  while (m.canFetchMore({})) m.fetchMore({});
  EXPECT_EQ(m.rowCount(), total);
  EXPECT_EQ(display(m, total - 1), "2025-01-01 00:00:00 | message 0 second line");
}

TEST_F(InboxModelTest, RowsShowPreviewAndAttachmentsSafely) {
  put("20250101-000000.txt", std::string(100, 'a'));
  // The text is "evil" (4 bytes), U+202E (3), "fdp.exe" (7) and ESC "[2J" (4), 18 bytes in all.
  // The two one-byte attachments bring the row to the "20 bytes" checked below.
  put("20250101-000001.txt",
      "evil\xe2\x80\xae"
      "fdp.exe\x1b[2J");
  put("20250101-000001-a.pdf");
  put("20250101-000001-b.pdf");
  InboxModel m(inbox(), state(), state());
  ASSERT_TRUE(m.rescan());
  // The override mark is shown as <U+202E> and the escape byte as \x1b, so neither can reorder or
  // repaint the row. "2" is the attachment count.
  EXPECT_EQ(display(m, 0), "2025-01-01 00:00:01 | evil<U+202E>fdp.exe\\x1b[2J | 2");
  // The preview keeps 80 bytes and adds "..." only when more text follows.
  EXPECT_EQ(display(m, 1), "2025-01-01 00:00:00 | " + std::string(80, 'a') + "...");
  // The size counts the text and every attachment.
  EXPECT_EQ(m.index(0, InboxModel::kSize).data().toString(), "20 bytes");
  EXPECT_EQ(m.index(1, InboxModel::kSize).data().toString(), "100 bytes");
}

// Traced through the cases, a character that would run past byte 80 is dropped whole. 78 a + é
// fills 80 bytes exactly and keeps é. 79 a + é would need byte 81, so é goes. An 80-byte text gets
// no ellipsis.
TEST_F(InboxModelTest, PreviewIsCutBetweenCharacters) {
  const std::string e = "\u00e9", euro = "\u20ac", face = "\U0001F600";
  const struct {
    std::string text, shown;
  } cases[] = {
      {std::string(80, 'a'), std::string(80, 'a')},
      {std::string(78, 'a') + e + "x", std::string(78, 'a') + e + "..."},
      {std::string(79, 'a') + e + "x", std::string(79, 'a') + "..."},
      {std::string(78, 'a') + euro, std::string(78, 'a') + "..."},
      {std::string(77, 'a') + face, std::string(77, 'a') + "..."},
      {std::string(79, 'a') + face, std::string(79, 'a') + "..."},
  };
  for (const auto& c : cases) {
    // All cases share one file name, so the previous case's file is unlinked before it is written
    // again.
    const std::string file = path::Join({inbox(), "cut.txt"});
    (void)unlink(file.c_str());
    ASSERT_TRUE(fs::WriteNewFile(file, c.text, 0600));
    EXPECT_EQ(readPreview(file).toStdString(), c.shown) << c.text.size() << " bytes";
  }
}

// A FIFO planted under a text file's name neither blocks the window nor has
// its bytes shown.
TEST_F(InboxModelTest, PreviewOfAFifoReturnsAtOnceAndIsEmpty) {
  const std::string fifo = path::Join({inbox(), "20250101-000000.txt"});
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No writer: a blocking open would wait for one.
  auto preview = std::async(std::launch::async, [&] { return readPreview(fifo); });
  if (preview.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "readPreview blocked on a FIFO without a writer";
    // Let it go: a writer ends the open, and its byte the read.
    const int w = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(w, 0);
    EXPECT_EQ(write(w, "x", 1), 1);
    close(w);
  }
  EXPECT_EQ(preview.get().toStdString(), "");
  // A writer that has written: nothing of it is read.
  const int w = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(w, 0);
  EXPECT_EQ(write(w, "hello", 5), 5);
  EXPECT_EQ(readPreview(fifo).toStdString(), "");
  close(w);
}

TEST_F(InboxModelTest, FilesAddedAndDeletedByHandAreFollowed) {
  put("20250101-000000.txt", "old");
  put("20250101-000001.txt", "middle");
  InboxModel m(inbox(), state(), state());
  ASSERT_TRUE(m.rescan());
  ASSERT_EQ(m.rowCount(), 2);

  put("20250101-000002.txt", "newest");
  put("20250101-000001-late.bin");
  // Between the two scans, one row comes, one goes and the middle second gains an attachment.
  ASSERT_EQ(unlink(path::Join({inbox(), "20250101-000000.txt"}).c_str()), 0);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  // The rescan compares by second: one insert for 000002, one removal for 000000, and no reset, so
  // the middle row keeps its place.
  ASSERT_TRUE(m.rescan());
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(reset.count(), 0) << "the rows in between keep their place";
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(m.at(0)->text, "20250101-000002.txt");
  // There is no index here, so the late file is grouped with the 000001 text by its time prefix
  // alone.
  EXPECT_EQ(m.at(1)->attachments, Names{"20250101-000001-late.bin"});

  // A text deleted under a shown row: the row says so instead of failing.
  ASSERT_EQ(unlink(path::Join({inbox(), "20250101-000001.txt"}).c_str()), 0);
  ASSERT_TRUE(m.rescan());
  ASSERT_EQ(m.rowCount(), 2);
  // With only its attachment left, the second keeps its row, and the placeholder stands in for the
  // preview.
  EXPECT_EQ(display(m, 1), "2025-01-01 00:00:01 | (files without a known submission) | 1");
  // A missing inbox directory makes rescan return false.
  EXPECT_FALSE(InboxModel(root_ + "/none", state(), state()).rescan());
}

TEST_F(InboxModelTest, ChangedSecondsAreTakenInInPlace) {
  // That is 210 texts, of which only the first 200 are handed out.
  for (int i = 0; i < InboxModel::kBatch + 10; ++i) put(fmt::format("20250101-{:06}.txt", i));
  InboxModel m(inbox(), state(), state());
  ASSERT_TRUE(m.rescan());
  ASSERT_EQ(m.rowCount(), InboxModel::kBatch);
  // The lambda builds a submission whose text and time come from ts. An empty attachment list with
  // no whole text makes a plain stored submission.
  const auto sub = [](const std::string& ts, Names attachments = {}, std::string whole = {}) {
    return StoredSubmission{ts + ".txt",     ts, 0, ts + ".txt", std::move(attachments),
                            std::move(whole)};
  };
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
  const std::string top = fmt::format("20250101-{:06}", InboxModel::kBatch + 9);
  // Each entry replaces one second's submissions, and an empty list removes the second. Only shown
  // rows emit signals: the new 2026 row inserts and the shown 000208 row is removed, so the count
  // stays at 200. The changes to 000000 and 000002 lie beyond the shown rows and change them
  // silently.
  m.applyChanges({
      {"20250101-000000", {sub("20250101-000000", {"20250101-000000-a"})}},  // not shown yet
      {top, {sub(top, {}, top + ".complete.txt")}},
      {"20250101-000002", {}},  // gone, not shown yet
      {"20260101-000000", {sub("20260101-000000")}},
      {fmt::format("20250101-{:06}", InboxModel::kBatch + 8), {}},
  });
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(m.rowCount(), InboxModel::kBatch);
  // There is no 2026 text file on disk, so its row shows the deleted-file placeholder rather than
  // a preview.
  EXPECT_EQ(display(m, 0), "2026-01-01 00:00:00 | (text file deleted)");
  EXPECT_EQ(display(m, 1), "2025-01-01 00:02:09 | [not stored whole]  x");
  while (m.canFetchMore({})) m.fetchMore({});
  // Fetching the rest gives 210 + 1 - 2 = 209 rows. 000000 stays last with its new attachment, and
  // 000001 comes before it because 000002 is gone.
  ASSERT_EQ(m.rowCount(), InboxModel::kBatch + 9);
  EXPECT_EQ(m.at(m.rowCount() - 1)->attachments, Names{"20250101-000000-a"});
  EXPECT_EQ(m.at(m.rowCount() - 2)->time, "20250101-000001");
  EXPECT_TRUE(m.contains("20260101-000000.txt"));
}

TEST_F(InboxModelTest, ReadMarksLastAcrossARestart) {
  for (const char* name : {"20250101-000000.txt", "20250101-000001.txt", "20250101-000002.txt"}) {
    put(name);
  }
  {
    InboxModel m(inbox(), state(), state());
    ASSERT_TRUE(m.rescan());
    EXPECT_EQ(m.newCount(), 3);
    EXPECT_TRUE(bold(m, 0));
    QSignalSpy counted(&m, &InboxModel::newCountChanged);
    ASSERT_TRUE(m.setNew(0, false));
    ASSERT_TRUE(m.setNew(2, false));
    ASSERT_TRUE(m.setNew(2, true));  // marked new again
    EXPECT_FALSE(bold(m, 0));
    // Each setNew emitted newCountChanged, and the count went 3, 2, 1, then back to 2.
    EXPECT_EQ(counted.count(), 3);
    EXPECT_EQ(m.newCount(), 2);
  }
  InboxModel again(inbox(), state(), state());
  ASSERT_TRUE(again.rescan());
  EXPECT_EQ(again.newCount(), 2);
  EXPECT_FALSE(again.isNew(0));
  EXPECT_TRUE(again.isNew(1));
  EXPECT_TRUE(again.isNew(2));

  // Losing the file loses the marks and nothing else.
  ASSERT_TRUE(fs::RemoveAll(path::Join({state(), kReadMarksName})));
  InboxModel lost(inbox(), state(), state());
  ASSERT_TRUE(lost.rescan());
  EXPECT_EQ(lost.rowCount(), 3);
  EXPECT_EQ(lost.newCount(), 3);
}

// A read error at the start (injected: root reads any file) must not let
// the next save wipe every mark the file holds.
TEST_F(InboxModelTest, UnreadableMarksAreNeverOverwritten) {
  const std::string file = path::Join({state(), kReadMarksName});
  ASSERT_TRUE(fs::MkdirAll(state(), 0700));
  ASSERT_TRUE(fs::WriteNewFile(file, "20250101-000000.txt\n", 0600));
  // The injected reader fails every read with EIO, standing in for a marks file that exists but
  // cannot be read.
  ReadMarks marks(state(), [](const std::string& p) -> Result<std::string> {
    return Fail(Error::Sys("read", p, EIO));
  });
  EXPECT_FALSE(marks.isRead("20250101-000000.txt"));
  // The first change reports the read error and writes nothing, since saving would replace marks
  // that were never loaded.
  Status first = marks.setRead("20250101-000001.txt", true);
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().Is(std::errc::io_error)) << first.error().message();
  EXPECT_TRUE(marks.isRead("20250101-000001.txt")) << "the mark holds for the run";
  // The error is reported only once. Later changes succeed in memory, yet the file on disk stays
  // as it was.
  EXPECT_TRUE(marks.setRead("20250101-000002.txt", true)) << "said once";
  EXPECT_TRUE(marks.setRead("20250101-000001.txt", false));
  EXPECT_EQ(fs::ReadFile(file).value_or("<unreadable>"), "20250101-000000.txt\n");
  EXPECT_FALSE(fs::ReadFile(file + ".new")) << "no half-saved copy either";

  // A file that is not there yet is no read error.
  ReadMarks fresh(root_ + "/fresh");
  ASSERT_TRUE(fresh.setRead("20250101-000003.txt", true));
  EXPECT_EQ(fs::ReadFile(root_ + "/fresh/read-marks").value_or(""), "20250101-000003.txt\n");
}

// A save that fails at any step says so, keeps the mark for the run and
// leaves the saved list as it was, with no half-written copy beside it.
TEST_F(InboxModelTest, FailedSaveKeepsTheSavedMarks) {
  const std::string file = path::Join({state(), kReadMarksName});
  ASSERT_TRUE(fs::MkdirAll(state(), 0700));
  ASSERT_TRUE(fs::WriteNewFile(file, "20250101-000000.txt\n", 0600));
  for (const char* op : {"open", "writeAll", "sync", "rename"}) {
    SCOPED_TRACE(op);
    // A fresh FaultFs for each operation makes exactly one step of the save fail.
    reader::testing::FaultFs env;
    env.failOps = {op};
    // Reads go to the real file system, so the existing mark loads, and only the save runs through
    // the faulting environment.
    ReadMarks marks(state(), fs::ReadFile, env);
    Status saved = marks.setRead("20250101-000001.txt", true);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message().starts_with("save read marks: injected "))
        << saved.error().message();
    EXPECT_TRUE(marks.isRead("20250101-000001.txt")) << "the mark holds for the run";
    EXPECT_EQ(fs::ReadFile(file).value_or("<unreadable>"), "20250101-000000.txt\n");
    EXPECT_FALSE(fs::ReadFile(file + ".new"));
  }
}

// "-1.txt" could pass for a text file's name. The index line makes it the attachment of 000000, so
// one row is listed, not two.
TEST_F(InboxModelTest, IndexDecidesOverNames) {
  put("20250101-000000.txt", "text");
  put("20250101-000000-1.txt", "an attachment named 1.txt");
  ASSERT_TRUE(
      reader::appendIndexEntry(state(), {"20250101-000000.txt", {"20250101-000000-1.txt"}, ""}));
  InboxModel m(inbox(), state(), state());
  ASSERT_TRUE(m.rescan());
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.at(0)->attachments, Names{"20250101-000000-1.txt"});
}

}  // namespace
}  // namespace quorvel::app
