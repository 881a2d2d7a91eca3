// SPDX-License-Identifier: GPL-3.0-or-later
// The window on an inbox shaped by a hostile source: submissions not stored
// whole, a message of 24 MB on one line, 100,000 files, and more events than
// anyone reads.
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "app/gui/attachment_panel.h"
#include "app/gui/attachment_viewer.h"
#include "reader/store/inbox_index.h"
#include "reader/store/storage_names.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

// A sender names the files: a name holding "%2" or "%3" must not take in
// the status or the viewer's output that the event's text puts after it.
TEST(HostileNames, ViewerEndKeepsANameWithPlaceholders) {
  AttachmentPanel panel;
  auto owned = std::make_unique<DesktopViewer>();
  DesktopViewer* viewer = owned.get();
  panel.setViewer(std::move(owned));
  QSignalSpy events(&panel, &AttachmentPanel::eventOccurred);
  emit viewer->viewerEnded(QStringLiteral("/inbox/a%2b%3.pdf"), 3, "first\nlast %1\n");
  emit viewer->viewerEnded(QStringLiteral("/inbox/c%2.pdf"), 4, {});
  ASSERT_EQ(events.count(), 2);
  EXPECT_EQ(events.at(0).at(0).toString(),
            QStringLiteral("The sandboxed viewer of a%2b%3.pdf ended with status 3: last %1"));
  EXPECT_EQ(events.at(1).at(0).toString(),
            QStringLiteral("The sandboxed viewer of c%2.pdf ended with status 4"));
}

TEST_F(ReaderWindowTest, SubmissionNotStoredWholeIsMarkedAndNamesItsWholeText) {
  const std::string text = reader::textName("20250101-090000", 0);
  const std::string whole = reader::wholeTextName(text, 0);
  put(text, "the message");
  put("20250101-090000-a.pdf", "pdf");
  put(whole, "the message\n---FILE:a.pdf---\ncGRm\nstray text\n");
  ASSERT_TRUE(reader::appendIndexEntry(state_, {text, {"20250101-090000-a.pdf"}, whole}));
  // Stored before the index existed: grouped by its second alone.
  const std::string older = reader::textName("20240101-090000", 0);
  put(older, "older");
  put(reader::wholeTextName(older, 0), "older, whole");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  EXPECT_EQ(rows(), QStringList({"2025-01-01 09:00:00  [not stored whole]  the message  [1]",
                                 "2024-01-01 09:00:00  [not stored whole]  older"}));
  clickRow(0);
  EXPECT_EQ(content()->toPlainText(), "the message");
  auto* notice = child("contentNotice");
  EXPECT_TRUE(notice->isVisibleTo(&window_));
  EXPECT_TRUE(notice->text().startsWith("Not stored whole")) << notice->text().toStdString();
  EXPECT_TRUE(notice->text().contains(QString::fromStdString(whole)))
      << notice->text().toStdString();
  ASSERT_EQ(attachments()->count(), 2) << "the whole text is there to open";
  EXPECT_TRUE(attachments()->item(1)->text().startsWith(QString::fromStdString(whole)));

  clickRow(1);
  EXPECT_TRUE(notice->text().contains(QString::fromStdString(reader::wholeTextName(older, 0))));
  put("20250101-090001.txt", "stored whole");
  ASSERT_TRUE(waitFor([&] { return rows().size() == 3; }));
  clickRow(0);
  EXPECT_FALSE(notice->isVisibleTo(&window_));
  EXPECT_EQ(attachments()->count(), 0);
}

TEST_F(ReaderWindowTest, MessageOfOneLongLineShowsItsStartOnly) {
  // 24 MB on one line, with a two-byte character across the cut.
  std::string big(256 * 1024 - 1, 'a');
  big += "\xc3\xa9";
  big.resize(std::size_t{24} * 1000 * 1000, 'b');
  put("20250101-090000.txt", big);
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  clickRow(0);
  QString shownText = content()->toPlainText();
  EXPECT_GT(shownText.count('\n'), 1) << "laid out in paragraphs, not as one";
  shownText.remove('\n');
  EXPECT_EQ(shownText.size(), 256 * 1024 - 1);
  EXPECT_TRUE(shownText.endsWith('a'));
  auto* notice = child("contentNotice");
  EXPECT_TRUE(notice->isVisibleTo(&window_));
  EXPECT_EQ(notice->text().toStdString(),
            "Showing the first 256 KiB of 22.89 MiB. The whole text is 20250101-090000.txt, "
            "listed with the attachments.");
  ASSERT_EQ(attachments()->count(), 1);
  EXPECT_TRUE(attachments()->item(0)->text().startsWith("20250101-090000.txt"));
}

TEST_F(ReaderWindowTest, EventsKeepTheNewestThousand) {
  for (int i = 0; i < 1050; ++i) hooks_.Emit(reader::event::Log{fmt::format("event {}", i)});
  const QStringList e = events();
  ASSERT_EQ(e.size(), 1000);
  EXPECT_EQ(e.first(), "event 50");
  EXPECT_EQ(e.last(), "event 1049");
}

// 100 submissions of 1,000 one-byte attachments each are listed, and one
// more arrival comes in as one row, the others left in place.
TEST_F(ReaderWindowTest, InboxOfAHundredThousandFilesTakesOneArrival) {
  for (int s = 0; s < 100; ++s) {
    const std::string ts = fmt::format("20250101-00{:02}{:02}", s / 60, s % 60);
    reader::IndexEntry entry{reader::textName(ts, 0), {}, ""};
    putUnflushed(entry.text, fmt::format("message {}", s));
    for (int a = 0; a < 1000; ++a) {
      entry.attachments.push_back(reader::attachmentName(ts, fmt::format("{}.bin", a), 0));
      putUnflushed(entry.attachments.back(), "x");
    }
    ASSERT_TRUE(reader::appendIndexEntry(state_, entry));
  }
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  ASSERT_EQ(rows().size(), 100);
  EXPECT_EQ(rows().first(), "2025-01-01 00:01:39  message 99  [1000]");
  // At the default size every column is in view, the attachment count
  // whole; the rest of a row is elided, never scrolled to sideways.
  EXPECT_EQ(window_.size(), QSize(900, 560));
  EXPECT_EQ(list()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  const QRect view = list()->viewport()->rect();
  for (int column = 0; column < InboxModel::kColumns; ++column) {
    const QRect cell = list()->visualRect(list()->model()->index(0, column));
    EXPECT_TRUE(view.contains(cell)) << column;
  }
  EXPECT_GT(list()->columnWidth(InboxModel::kAttachments),
            list()->fontMetrics().horizontalAdvance("1000"));
  EXPECT_GT(list()->columnWidth(InboxModel::kText), 100);

  auto* model = qobject_cast<InboxFilter*>(list()->model())->inbox();
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  submit("20250102-000000.txt", "one more", "20250102-000000", {"a.bin"});
  ASSERT_TRUE(
      reader::appendIndexEntry(state_, {"20250102-000000.txt", {"20250102-000000-a.bin"}, ""}));
  ASSERT_TRUE(waitFor([&] { return rows().first().endsWith("[1]"); }));
  EXPECT_EQ(rows().size(), 101);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(reset.count(), 0);
}

}  // namespace
}  // namespace quorvel::app
