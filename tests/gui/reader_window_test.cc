// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/reader_window.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/gui/elided_label.h"
#include "app/gui/quit_signals.h"
#include "common/fs.h"
#include "common/path.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

// Tests of the reader window, run through the window fixture. Most tests first put submission
// files in the inbox folder or report them through the fixture's submit and hooks_, then start the
// window with startOK and show it. They check what appears in its rows, content pane, events list,
// labels and status, and what calls_ recorded of warnings, opens, alerts, folders and
// notifications. choice_ and the calls_ fields set what the open warning answers and how an open
// ends. Several tests report from other threads and check that the window only changes when the
// event loop takes those reports.
TEST_F(ReaderWindowTest, InitialWidgets) {
  EXPECT_EQ(window_.windowTitle(), "Quorvel Reader");
  // The window opens at the same size as the first size the language tests hold every text to.
  EXPECT_EQ(window_.size(), QSize(900, 560));
  EXPECT_EQ(child("titleLabel")->text(), "Quorvel Reader");
  EXPECT_TRUE(child("titleLabel")->font().bold());
  EXPECT_EQ(status(), "Starting...");
  EXPECT_EQ(child("listHeading")->text(), "Submissions");
  EXPECT_EQ(child("contentHeading")->text(), "Content");
  EXPECT_EQ(child("eventsHeading")->text(), "Events");
  EXPECT_TRUE(content()->isReadOnly());
  // Before any start the new-key notice and the window itself are hidden; a start with a new key
  // shows them.
  EXPECT_FALSE(child("newKeyNotice")->isVisibleTo(&window_));
  EXPECT_FALSE(window_.isVisible());
}

// Screen readers name every control, and each is reached from the keyboard.
TEST_F(ReaderWindowTest, EveryControlHasAnAccessibleNameAndTakesFocus) {
  // The window is started first, so the controls that only appear once it runs are in the count.
  startOK();
  QList<QWidget*> controls;
  for (auto* w : window_.findChildren<QAbstractButton*>()) controls << w;
  for (auto* w : window_.findChildren<QAbstractItemView*>()) {
    // The list's header belongs to the list, which is named and takes focus.
    if (qobject_cast<QHeaderView*>(w) == nullptr) controls << w;
  }
  for (auto* w : window_.findChildren<QTextEdit*>()) controls << w;
  controls << child<ElidedLabel>("keyLabel") << child<ElidedLabel>("addrLabel");
  // A lower bound on how many controls were found, so a lookup that finds nothing cannot pass the
  // checks below.
  ASSERT_GE(controls.size(), 9);
  for (QWidget* w : controls) {
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    // Labels are named for screen readers but are not expected to take Tab focus.
    if (qobject_cast<QLabel*>(w) == nullptr) {
      EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->objectName().toStdString();
    }
  }
  for (auto* b : window_.findChildren<QPushButton*>()) {
    // An ampersand in the text gives each push button an Alt+letter.
    EXPECT_TRUE(b->text().contains('&')) << "no keyboard mnemonic: " << b->text().toStdString();
  }
}

TEST_F(ReaderWindowTest, LabelsNeverReadMarkup) {
  // The error text holds markup that a rich-text label would render. Each label must treat it as
  // plain text, and the events list must show it literally.
  hooks_.errorf(Error("<b>bold</b> &amp; <img src=x>"));
  for (QLabel* l : window_.findChildren<QLabel*>()) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
  }
  EXPECT_EQ(events().last(), "error: <b>bold</b> &amp; <img src=x>");
}

TEST_F(ReaderWindowTest, SplitStartsAtFiftyFivePercent) {
  showAndWait();
  QList<int> sizes = child<QSplitter>("split")->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // The first pane takes 55 percent of the splitter, give or take one point.
  EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 0.55, 0.01);
}

TEST_F(ReaderWindowTest, StartShowsTheWholeInboxKeyAndNotices) {
  put("20240101-090000.txt", "from an earlier run");
  // Named after the first submission's stem, this file counts as its attachment, which the row
  // shows as the trailing [1].
  put("20240101-090000-scan.pdf", "12345");
  put("20250101-090000.txt", "also earlier");
  // Makes the start report a newly made key, which shows the notice naming the private key file.
  newKey_ = true;
  startOK();
  ASSERT_TRUE(listed());
  // Rows are newest first, each with its time, two spaces and the start of the text.
  EXPECT_EQ(rows(), QStringList({"2025-01-01 09:00:00  also earlier",
                                 "2024-01-01 09:00:00  from an earlier run  [1]"}));
  EXPECT_EQ(child("newCountLabel")->text(), "2 new submissions");
  EXPECT_EQ(window_.windowTitle(), "Quorvel Reader");

  EXPECT_EQ(child<ElidedLabel>("keyLabel")->fullText().toStdString(), kPublicKey);
  QTest::mouseClick(child<QPushButton>("copyKey"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kPublicKey);

  EXPECT_TRUE(child("loopbackNotice")->isVisibleTo(&window_));
  EXPECT_TRUE(child("loopbackNotice")->text().contains("loopback stand-in"));
  const QString notice = child("newKeyNotice")->text();
  EXPECT_TRUE(child("newKeyNotice")->isVisibleTo(&window_));
  EXPECT_TRUE(notice.contains(QString::fromStdString(state_ + "/privkey.hex")))
      << notice.toStdString();
  EXPECT_TRUE(notice.contains("back it up")) << notice.toStdString();

  // An address wider than the window: both ends in view, copied whole.
  showAndWait();
  // This address is 4 + 400 + 5 = 409 characters, far wider than the 900-pixel window, so the
  // label must drop its middle.
  const std::string address = "Head" + std::string(400, 'x') + "@Tail";
  hooks_.Emit(reader::event::Address{address});
  auto* addr = child<ElidedLabel>("addrLabel");
  EXPECT_TRUE(addr->text().startsWith("Head")) << addr->text().toStdString();
  EXPECT_TRUE(addr->text().endsWith("@Tail")) << addr->text().toStdString();
  // The elided text fits the label's width, while the clipboard below still gets all 409
  // characters.
  EXPECT_LE(addr->fontMetrics().horizontalAdvance(addr->text()), addr->width());
  QTest::mouseClick(child<QPushButton>("copyAddr"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);
}

TEST_F(ReaderWindowTest, EventsStayWithTimesAndTheConnectionHasItsOwnLine) {
  startOK();
  hooks_.Emit(reader::event::Log{"Connecting to Nym mixnet"});
  hooks_.Emit(reader::event::Address{"Id.Enc@Gw"});
  // The status follows the address and link-state reports, not log lines: the ready log line after
  // the reconnect leaves it unchanged.
  EXPECT_EQ(status(), "Connected -- waiting for submissions.");
  hooks_.linkf(reader::LinkState::kReconnecting, "nym-client exited");
  // The error carries an escape sequence and a right-to-left override. The events list shows the
  // escape as \x1b and the override as <U+202E>, so neither can act on the text around it.
  hooks_.errorf(Error("save attachment \"a\x1b[2J\xe2\x80\xae\": disk full"));
  hooks_.Emit(reader::event::Log{"Nym mixnet connection ready."});
  EXPECT_EQ(status(), "Reconnecting to nym-client... nym-client exited");
  hooks_.linkf(reader::LinkState::kConnected, "");
  // This submission has one attachment, so the events list gains the new-submission line and then
  // the attachment's saved line.
  submit("20250101-090000.txt", "hello", "20250101-090000", {"a.bin"});
  hooks_.linkf(reader::LinkState::kStopped, "");
  EXPECT_EQ(status(), "Stopped -- not receiving submissions.");
  EXPECT_EQ(events(), QStringList({
                          "Connecting to Nym mixnet",
                          "Inbox address: Id.Enc@Gw",
                          "Reconnecting to nym-client... nym-client exited",
                          "error: save attachment \"a\\x1b[2J<U+202E>\": disk full",
                          "Nym mixnet connection ready.",
                          "Connected -- waiting for submissions.",
                          "New submission: 20250101-090000.txt",
                          "Attachment saved: 20250101-090000-a.bin (13 bytes)",
                          "Stopped -- not receiving submissions.",
                      }));
  auto* e = child<QListWidget>("events");
  // Each event line starts with its time as HH:mm:ss, the first eight characters.
  EXPECT_TRUE(QTime::fromString(e->item(0)->text().left(8), "HH:mm:ss").isValid())
      << e->item(0)->text().toStdString();
}

TEST_F(ReaderWindowTest, SelectingMarksReadAndItCanBeMarkedNewAgain) {
  // Stored with a tab and a zero-width space. The content shows the tab as it is and the
  // zero-width space as <U+200B>.
  put("20250101-090000.txt", "first\ttext \xe2\x80\x8b hidden");
  put("20250101-090001.txt", "second");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  // Row 1 is the older file, since rows are newest first; bold marks a submission not yet read.
  ASSERT_TRUE(bold(1));
  clickRow(1);
  EXPECT_EQ(content()->toPlainText(), "first\ttext <U+200B> hidden");
  // Opening row 1 marks only that row read, taking the new count from 2 to 1.
  EXPECT_FALSE(bold(1));
  EXPECT_TRUE(bold(0));
  EXPECT_EQ(child("newCountLabel")->text(), "1 new submission");

  list()->setFocus();
  // Ctrl+U on the list marks the selected submission new again, so the count returns to 2.
  QTest::keyClick(list(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(bold(1));
  EXPECT_EQ(child("newCountLabel")->text(), "2 new submissions");
  // The title stays the same whatever the new count.
  EXPECT_EQ(window_.windowTitle(), "Quorvel Reader");
}

// A Persian message keeps its zero-width non-joiners and an emoji its
// joiner; a reversal or a line separator, in the text or in a name, shows.
TEST_F(ReaderWindowTest, MessageShownAsSentAndNamesCannotDisguiseThemselves) {
  // Persian with a zero-width non-joiner, and an emoji sequence joined by a zero-width joiner;
  // both joiners must come through unchanged.
  const std::string persian = "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
  const std::string emoji = "\U0001F469\u200D\U0001F4BB";
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  submit("20250101-090000.txt", persian + " " + emoji + "\n\u202Efdp.exe", "20250101-090000",
         {"photo.jpg\u2028.desktop", "evil\u202Efdp.exe"});
  ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }));
  clickRow(0);
  // The joiners stay as sent, but the right-to-left override after the newline is shown as
  // <U+202E>, so the name it precedes reads as written.
  EXPECT_EQ(content()->toPlainText().toStdString(), persian + " " + emoji + "\n<U+202E>fdp.exe");
  ASSERT_EQ(attachments()->count(), 2);
  // An override or a line separator in an attachment's name is shown as a visible token too, so
  // the name cannot pass for another file type.
  EXPECT_EQ(attachments()->item(0)->text().toStdString(),
            "20250101-090000-evil<U+202E>fdp.exe  (22 bytes)");
  EXPECT_EQ(attachments()->item(1)->text().toStdString(),
            "20250101-090000-photo.jpg<U+2028>.desktop  (28 bytes)");
  EXPECT_TRUE(
      events().contains("Attachment saved: 20250101-090000-photo.jpg<U+2028>.desktop (28 bytes)"))
      << events().join("\n").toStdString();
}

TEST_F(ReaderWindowTest, NewSubmissionsArriveOnTopAndLeaveTheSelection) {
  put("20250101-090000.txt", "older");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  // Row 0 is the only submission and becomes the selection.
  clickRow(0);
  submit("20250101-090001.txt", "newer");
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows().first(), "2025-01-01 09:00:01  newer");
  // The new row goes on top, so the selected submission moves from row 0 to row 1 and stays
  // selected and shown.
  EXPECT_EQ(list()->currentIndex().row(), 1);
  EXPECT_EQ(content()->toPlainText(), "older");
}

// A submission of this run shows the preview the store made of it, cut at
// whole characters; one of an earlier run is read from its file.
TEST_F(ReaderWindowTest, RowsOfThisRunShowTheStoresPreview) {
  put("20250101-090000.txt", "earlier, from the file");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  // The é takes bytes 79 and 80 in UTF-8, so a cut at 80 bytes would fall inside it.
  const std::string text = std::string(79, 'x') + "\u00e9 and more";
  put("20250101-090001.txt", text);
  // The reported text carries a second line that the file lacks. A row containing it shows that
  // the row came from the report, with its newline shown as a space.
  hooks_.Emit(reader::event::Text{dir_ + "/20250101-090001.txt", text + "\nline two"});
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows().first().toStdString(), "2025-01-01 09:00:01  " + text + " line two");
  // The submission from before the start has no report and is read from its file.
  EXPECT_EQ(rows().last(), "2025-01-01 09:00:00  earlier, from the file");
}

TEST_F(ReaderWindowTest, DeletedByHandShowsAsGoneAndOpensNoNeighbour) {
  put("20250101-090000.txt", "stays");
  put("20250101-090001.txt", "deleted soon");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  // Row 0 is the newer file, the one deleted below.
  clickRow(0);
  ASSERT_EQ(content()->toPlainText(), "deleted soon");
  ASSERT_EQ(unlink((dir_ + "/20250101-090001.txt").c_str()), 0);
  // The folder watch picks it up.
  QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 1, 10000);
  EXPECT_EQ(content()->toPlainText(), "This submission was deleted from the inbox folder.");
  // The row that is left stays bold (unread), showing the window did not open it in place of the
  // deleted one.
  EXPECT_TRUE(bold(0)) << "the remaining row was not opened";
}

TEST_F(ReaderWindowTest, AttachmentsOpenOnlyAfterTheWarningInTheSandboxFirst) {
  submit("20250101-090000.txt", "see files", "20250101-090000", {"a.pdf", "b\xe2\x80\xaegpj.exe"});
  startOK();
  showAndWait();
  // With no submission shown, export has nothing to act on and stays disabled.
  EXPECT_FALSE(child<QPushButton>("exportButton")->isEnabled()) << "nothing shown to export";
  ASSERT_TRUE(listed());
  clickRow(0);
  EXPECT_TRUE(child<QPushButton>("exportButton")->isEnabled());
  ASSERT_EQ(attachments()->count(), 2);
  EXPECT_EQ(attachments()->item(0)->text(), "20250101-090000-a.pdf  (13 bytes)");
  EXPECT_EQ(attachments()->item(1)->text(), "20250101-090000-b<U+202E>gpj.exe  (19 bytes)");
  // Listing and selecting a submission opens none of its attachments.
  EXPECT_TRUE(calls_.opened.isEmpty()) << "nothing opens by itself";

  auto* open = child<QPushButton>("openButton");
  // The first click is warned about and not opened, so the warning's answer here is to decline.
  QTest::mouseClick(open, Qt::LeftButton);  // declined
  EXPECT_EQ(calls_.warned, QStringList({"20250101-090000-a.pdf"}));
  EXPECT_TRUE(calls_.opened.isEmpty());

  choice_ = OpenChoice::kSandbox;
  QTest::mouseClick(open, Qt::LeftButton);
  const QString a = QString::fromStdString(dir_ + "/20250101-090000-a.pdf");
  EXPECT_EQ(calls_.opened, QStringList({a + " [sandbox]"}));
  EXPECT_TRUE(events().contains("Opened 20250101-090000-a.pdf in the sandbox with Viewer"));
  // After a sandboxed open, the same attachment opens in the sandbox again with no new warning;
  // warned stays at 2 while opened reaches 2.
  QTest::mouseClick(open, Qt::LeftButton);  // the sandbox again, without asking
  EXPECT_EQ(calls_.warned.size(), 2);
  EXPECT_EQ(calls_.opened, QStringList({a + " [sandbox]", a + " [sandbox]"}));

  // Without the sandbox: asked every time, and the keyboard asks too.
  choice_ = OpenChoice::kWithoutSandbox;
  attachments()->setCurrentRow(1);
  // Return on the attachments list opens the selected attachment. Without the sandbox each open is
  // warned again, so two presses add two warnings and two opens.
  QTest::keyClick(attachments(), Qt::Key_Return);
  QTest::keyClick(attachments(), Qt::Key_Return);
  EXPECT_EQ(calls_.warned.mid(2),
            QStringList({"20250101-090000-b<U+202E>gpj.exe", "20250101-090000-b<U+202E>gpj.exe"}));
  EXPECT_EQ(calls_.opened.size(), 4);
  EXPECT_TRUE(calls_.opened.last().endsWith(" [unsandboxed]"));

  // Opening the folder needs no warning: warned stays at 4 and the folder opened is the inbox
  // folder.
  QTest::mouseClick(child<QPushButton>("folderButton"), Qt::LeftButton);
  EXPECT_EQ(calls_.folders, QStringList({QString::fromStdString(dir_)}));
  EXPECT_EQ(calls_.warned.size(), 4);
  EXPECT_TRUE(calls_.alerts.isEmpty());
}

TEST_F(ReaderWindowTest, WithoutSandboxTheWarningSaysWhyAndOpensOnlyWhenConfirmedUnsandboxed) {
  submit("20250101-090000.txt", "see files", "20250101-090000", {"a.pdf"});
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  clickRow(0);
  // A sandbox problem is passed to the warning, which records it after the name, and the sandbox
  // choice is no longer offered.
  calls_.sandboxProblem = "bubblewrap (bwrap) is not installed";
  choice_ = OpenChoice::kSandbox;  // not offered: nothing opens
  // The sandbox answer cannot take effect while the sandbox is unavailable, so this click opens
  // nothing.
  QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
  EXPECT_EQ(calls_.warned,
            QStringList({"20250101-090000-a.pdf / bubblewrap (bwrap) is not installed"}));
  EXPECT_TRUE(calls_.opened.isEmpty());
  choice_ = OpenChoice::kWithoutSandbox;
  QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
  ASSERT_EQ(calls_.opened.size(), 1);
  EXPECT_TRUE(calls_.opened[0].endsWith(" [unsandboxed]"));
}

TEST_F(ReaderWindowTest, AFailedOpenNamesTheCauseInEventsAndAMessageBox) {
  submit("20250101-090000.txt", "see files", "20250101-090000", {"a.pdf"});
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  clickRow(0);
  // The open fails with this cause, which must reach both the events list and the message box.
  calls_.openFailure = "no application is set to open files of type application/pdf";
  choice_ = OpenChoice::kSandbox;
  QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
  EXPECT_TRUE(
      events().contains("Could not open 20250101-090000-a.pdf: no application is set to "
                        "open files of type application/pdf"))
      << events().join("\n").toStdString();
  EXPECT_EQ(calls_.alerts,
            QStringList({"Could not open attachment: \"20250101-090000-a.pdf\" could not be "
                         "opened: no application is set to open files of type application/pdf"}));
}

TEST_F(ReaderWindowTest, WarningDefaultsToTheSandboxAndWithoutOneToCancel) {
  // The warning text and its detail are checked as strings, apart from the dialog. The detail
  // names the problem when there is one and suggests a disposable virtual machine.
  EXPECT_TRUE(openWarningText("x.pdf").contains("anonymous source"));
  EXPECT_TRUE(openWarningDetail({}).contains("without network"));
  EXPECT_TRUE(openWarningDetail("bwrap is missing").contains("bwrap is missing"));
  EXPECT_TRUE(openWarningDetail("bwrap is missing").contains("disposable virtual machine"));
  QStringList buttons;
  // Run from a zero-delay timer, this fires inside the modal dialog's own event loop, records the
  // dialog's button texts, then presses Return for its default button.
  auto pressDefault = [&buttons] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    buttons.clear();
    for (QPushButton* b : box->findChildren<QPushButton*>()) buttons << b->text();
    QTest::keyClick(box, Qt::Key_Return);  // the default button
  };
  QTimer::singleShot(0, pressDefault);
  // With the sandbox available, the default button is the sandboxed open.
  EXPECT_EQ(askBeforeOpening(&window_, "x.pdf", {}), OpenChoice::kSandbox);
  EXPECT_TRUE(buttons.contains("Open in &sandbox"));
  EXPECT_TRUE(buttons.contains("Open &without sandbox..."));
  QTimer::singleShot(0, pressDefault);
  // With a sandbox problem, the sandbox button is gone and the default answer is Cancel.
  EXPECT_EQ(askBeforeOpening(&window_, "x.pdf", "bwrap is missing"), OpenChoice::kCancel);
  EXPECT_FALSE(buttons.contains("Open in &sandbox"));
  EXPECT_TRUE(buttons.contains("Open &without sandbox..."));

  // The open without the sandbox is confirmed once more, Cancel the default.
  QString confirm;
  // Clicks Open without sandbox in the first dialog. That opens a second modal dialog, which the
  // inner zero-delay timer, queued before the click, reaches inside that dialog's loop.
  QTimer::singleShot(0, [&confirm] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTimer::singleShot(0, [&confirm] {
      QWidget* second = QApplication::activeModalWidget();
      ASSERT_NE(second, nullptr);
      confirm = second->objectName();
      // Return takes the confirmation's default, Cancel, so the whole ask returns kCancel.
      QTest::keyClick(second, Qt::Key_Return);
    });
    box->findChild<QPushButton*>("openWithoutSandbox")->click();
  });
  EXPECT_EQ(askBeforeOpening(&window_, "x.pdf", {}), OpenChoice::kCancel);
  EXPECT_EQ(confirm, "openWithoutSandboxConfirm");
}

TEST_F(ReaderWindowTest, UnseenArrivalNotifiesWithTheCountOnly) {
  startOK();
  // Hidden, the window is not active, so arrivals count as unseen.
  window_.hide();  // not the active window
  ASSERT_TRUE(listed());
  submit("20250101-090000.txt", "secret preview", "20250101-090000", {"leak.pdf"});
  ASSERT_TRUE(waitFor([&] { return !calls_.notified.empty(); }));
  // Notifications record only a count, here one unseen submission.
  EXPECT_EQ(calls_.notified, (std::vector<int>{1}));
  // A burst is one notification.
  submit("20250101-090001.txt", "another");
  submit("20250101-090002.txt", "and another");
  ASSERT_TRUE(waitFor([&] { return calls_.notified.size() >= 2; }));
  putListed("20250101-085900.txt", "put by hand");
  // The second notification carries the running total of 3 unseen submissions. The file put by
  // hand adds no notification.
  EXPECT_EQ(calls_.notified, (std::vector<int>{1, 3}));
  // Seen as it arrives: no notification.
  window_.show();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  submit("20250101-090003.txt", "in view");
  putListed("20250101-085901.txt", "also put by hand");
  // 3 submitted while hidden, 2 put by hand and 1 submitted in view make 6 rows.
  EXPECT_EQ(rows().size(), 6);
  EXPECT_EQ(calls_.notified, (std::vector<int>{1, 3}));
  for (int n : {1, 2, 7}) {
    const QString body = notificationBody(n);
    EXPECT_TRUE(body.contains(QString::number(n))) << body.toStdString();
    // The body and summary carry only the count: no preview text, attachment name, time stamp or
    // size.
    for (const char* secret : {"secret", "leak", "20250101", "bytes"}) {
      EXPECT_FALSE(body.contains(secret) || notificationSummary().contains(secret));
    }
  }
}

TEST_F(ReaderWindowTest, HooksFromAnotherThreadArePostedInOrder) {
  startOK();
  put("20240501-101500.txt", "one");
  // Reports made on another thread only post to the event thread; none take effect until events
  // are processed.
  std::thread receiver([&] {
    hooks_.Emit(reader::event::Text{dir_ + "/20240501-101500.txt", "one"});
    hooks_.errorf(Error("recv: broken"));
    hooks_.Emit(reader::event::Log{"frame dump"});
  });
  receiver.join();
  // After join, all three reports have been made, and the events list is still empty.
  EXPECT_TRUE(events().isEmpty()) << "nothing changed on the receive task itself";
  QCoreApplication::processEvents();
  // One processEvents call delivers them in the order they were made.
  EXPECT_EQ(events(), QStringList({"New submission: 20240501-101500.txt", "error: recv: broken",
                                   "frame dump"}));
  ASSERT_TRUE(waitFor([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows(), QStringList({"2024-05-01 10:15:00  one"}));
}

TEST_F(ReaderWindowTest, HiddenUntilStartReturns) {
  bool visibleDuringStart = true;
  std::promise<void> looped;
  // The start function runs before the window is shown, on the calling thread.
  window_.startWith([&](const reader::Hooks& hooks) -> Result<RunningReader> {
    visibleDuringStart = window_.isVisible();
    hooks.Emit(
        reader::event::Log{"Connecting to Nym mixnet"});  // applies at once, before any event loop
    EXPECT_EQ(events(), QStringList({"Connecting to Nym mixnet"}));
    hooks.Emit(reader::event::Address{"Id.Enc@Gw"});
    // The receive loop returned here is run after the start returns, and it sets the promise the
    // end of this test waits on.
    return RunningReader{.outDir = dir_, .receiveLoop = [&] { looped.set_value(); }};
  });
  EXPECT_FALSE(visibleDuringStart);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(status(), "Connected -- waiting for submissions.");
  EXPECT_EQ(child<ElidedLabel>("addrLabel")->fullText(), "Id.Enc@Gw");
  EXPECT_EQ(child("outDirLabel")->text().toStdString(), "Submissions saved to: " + dir_);
  // Waits up to 30 seconds for the receive loop to have run.
  EXPECT_EQ(looped.get_future().wait_for(30s), std::future_status::ready);
}

TEST_F(ReaderWindowTest, FailedStartStillShowsWindow) {
  window_.startWith([&](const reader::Hooks&) -> Result<RunningReader> {
    // The start fails with a wrapped error; the window still shows, and the status gives the full
    // chain of causes.
    return FailWrap("mkdir outDir", Error("mkdir /x: permission denied"));
  });
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(status(), "Failed to start: mkdir outDir: mkdir /x: permission denied");
  EXPECT_EQ(child("outDirLabel")->text(), "");
  EXPECT_TRUE(window_.close());
}

// Closing closes the reader once and waits for the receive loop to end.
TEST_F(ReaderWindowTest, ClosingClosesTheReaderAndJoinsTheLoop) {
  int closes = 0;
  std::promise<void> closed;
  std::atomic<bool> loopEnded{false};
  // The close hook counts its calls and releases the receive loop. The loop then waits on it and
  // sleeps 200 ms before ending.
  startOK([&] { ++closes, closed.set_value(); },
          [&] {
            closed.get_future().wait();
            std::this_thread::sleep_for(200ms);  // still letting go
            loopEnded = true;
          });
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(closes, 1);
  // loopEnded being true when close returns shows that close waited for the loop through its 200
  // ms sleep.
  EXPECT_TRUE(loopEnded);
  window_.close();
  // A second close does not close the reader again.
  EXPECT_EQ(closes, 1);
}

TEST_F(ReaderWindowTest, ClosingTheWindowEndsTheEventLoop) {
  startOK();
  QTimer::singleShot(0, &window_, &QWidget::close);
  // If closing does not end the loop, this timer exits it with 1 after 30 seconds, so the check
  // fails instead of hanging.
  QTimer::singleShot(30s, [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(ReaderWindowTest, ShutdownSignalClosesTheWindow) {
  startOK();
  // QuitSignals runs the given action when the process gets a shutdown signal; here the action
  // closes the window.
  QuitSignals quit([this] { window_.close(); });
  for (int sig : {SIGTERM}) {
    ASSERT_EQ(::raise(sig), 0);
    // The signal's action is given up to 10 seconds to hide the window.
    QTRY_VERIFY_WITH_TIMEOUT(!window_.isVisible(), 10000);
  }
}

// Counts the window's changes as the event thread takes them: each comes as
// a posted event of a type registered at run time.
class ChangeCount : public QObject {
 public:
  // Installed on the application, it sees every event dispatched through it for as long as this
  // object lives.
  ChangeCount() { QCoreApplication::instance()->installEventFilter(this); }
  ~ChangeCount() override { QCoreApplication::instance()->removeEventFilter(this); }
  // Counts events whose type is in the range reserved for user types; the test resets it to 0
  // between phases.
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) ++count;
    // Returning false lets every event continue on to its receiver.
    return false;
  }
};

// The receive task may report after the window is gone: those reports are
// dropped, not delivered to what is left of it.
TEST_F(ReaderWindowTest, HooksOutliveTheWindow) {
  ChangeCount changes;
  auto window = std::make_unique<ReaderWindow>();
  // The hooks are a copy that keeps working after the window that made them is destroyed.
  reader::Hooks hooks = window->makeHooks();
  // A report from another thread while the window lives is seen arriving.
  std::thread([&] { hooks.Emit(reader::event::Log{"early"}); }).join();
  // One report from another thread arrives as exactly one counted event, so a count of 0 later
  // means nothing was posted.
  ASSERT_TRUE(waitFor([&] { return changes.count == 1; }));
  changes.count = 0;

  // gone keeps the late thread waiting until the window is destroyed; called reaches zero once all
  // four reports have returned.
  std::latch gone(1), called(4);
  QObject marker;
  bool markerSeen = false;
  std::thread late([&] {
    gone.wait();
    hooks.Emit(reader::event::Text{"/in/1.txt", "late"});
    called.count_down();
    hooks.errorf(Error("late"));
    called.count_down();
    hooks.linkf(reader::LinkState::kStopped, "late");
    called.count_down();
    hooks.Emit(reader::event::Log{"late"});
    called.count_down();
    // Queued behind anything the calls above posted.
    QMetaObject::invokeMethod(
        &marker, [&] { markerSeen = true; }, Qt::QueuedConnection);
  });
  window.reset();
  gone.count_down();
  // The wait runs before join so the event loop keeps running while the late thread reports.
  const bool reached = waitFor([&] { return markerSeen; });
  late.join();
  ASSERT_TRUE(reached);
  // All four reports returned rather than blocking on the destroyed window.
  EXPECT_TRUE(called.try_wait());
  EXPECT_EQ(changes.count, 0) << "a report reached the destroyed window";
  hooks.Emit(
      reader::event::Log{"late on the event thread"});  // under ASan a use of the window fails here
  EXPECT_EQ(changes.count, 0);
}

}  // namespace
}  // namespace quorvel::app
