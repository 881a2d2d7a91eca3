// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_tour.h"

#include <unistd.h>

#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "app/desk/metadata.h"
#include "app/gui/attachment_panel.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/export_dialog.h"
#include "app/gui/folder_warning.h"

namespace quorvel::app {
namespace {

// What the tour's sender and reader say, each recognisable in any language.
constexpr char kText[] = "20260101-000000.txt";
constexpr char kStamp[] = "20260101-000000";
constexpr char kAttachment[] = "sender-report.pdf";
constexpr char kAttachmentFile[] = "20260101-000000-sender-report.pdf";
// A message longer than the content pane shows, cut where a line ends.
constexpr char kLine[] = "SENDER-\n";
const std::string kLongText = [] {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += kLine;
  return text;
}();
// Addresses of the length real ones have: three keys of 44 letters each, no
// place to break a line.
constexpr char kAddress[] =
    "Own1Addr1Identity1Key1In1Base58Letters1Abcdefg.Own1Addr1Encryption1Key1In1Base58Letters1Ab"
    "@Own1Gateway1Identity1Key1In1Base58Letters1Abcd";
constexpr char kNewAddress[] =
    "New1Addr1Identity1Key1In1Base58Letters1Abcdefg.New1Addr1Encryption1Key1In1Base58Letters1Ab"
    "@New1Gateway1Identity1Key1In1Base58Letters1Abcd";
constexpr char kBackgroundAddress[] = "Bg.Addr@Gw";
const std::string kBackgroundKey(64, 'b');
// Lines of the reader and the kernel, not of the window.
constexpr char kWeak[] = "WEAK-CONFINEMENT-CAUSE";
constexpr char kLinkDetail[] = "LINK-DETAIL";
constexpr char kConfinement[] = "CONFINEMENT-LINE";
constexpr char kSandboxProblem[] = "SANDBOX-PROBLEM";
constexpr char kNoFolderProgram[] = "no program to open folders was found";  // FakeOpener's

using Keys = QMap<QString, QStringList>;  // key -> the controls that take it

void take(Keys& keys, const QKeySequence& key, const QString& what) {
  if (!key.isEmpty()) keys[key.toString()] << what;
}

QStringList clashes(const QString& scope, const Keys& keys) {
  QStringList out;
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it.value().size() > 1) {
      out << QStringLiteral("%1: %2 is taken by %3")
                 .arg(scope, it.key(), it.value().join(QStringLiteral(", ")));
    }
  }
  return out;
}

// Lays out what changed, as the event loop would before the next paint.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// Calls `stop` with the modal dialog that shows next, laid out, then
// `then` (which may change it and stop again), and closes it as Escape
// would; `seen` says that it came.
void onNextDialog(const WindowTourTest::Stop& stop, bool& seen,
                  const std::function<void(QDialog*)>& then = {}) {
  QTimer::singleShot(0, [&stop, &seen, then] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    settle();
    stop(dialog, dialog->objectName());
    if (then) then(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

// Runs `open`, which shows a modal dialog and waits for it, with `stop`
// and `then` called as onNextDialog calls them.
void dialogStop(const std::function<void()>& open, const WindowTourTest::Stop& stop,
                const std::function<void(QDialog*)>& then = {}) {
  bool seen = false;
  onNextDialog(stop, seen, then);
  open();
  EXPECT_TRUE(seen) << "no dialog was shown";
}

}  // namespace

QStringList windowClashes(QWidget* window, const QString& name) {
  Keys keys;
  QStringList out;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    if (w->window() != window) continue;  // a dialog of its own
    if (auto* b = qobject_cast<QAbstractButton*>(w)) take(keys, b->shortcut(), b->text());
    if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && l->buddy() != nullptr) {
      take(keys, QKeySequence::mnemonic(l->text()), l->text());
    }
    Keys menu;
    for (QAction* a : w->actions()) {
      for (const QKeySequence& key : a->shortcuts()) take(keys, key, a->text());
      take(menu, QKeySequence::mnemonic(a->text()), a->text());
    }
    if (w->contextMenuPolicy() == Qt::ActionsContextMenu) {
      out << clashes(name + QStringLiteral(", context menu of ") + w->objectName(), menu);
    }
  }
  return clashes(name, keys) + out;
}

QStringList WindowTourTest::untranslatedTexts() {
  const std::size_t submissionBytes =
      kLongText.size() + std::string("data of ").size() + std::string(kAttachment).size();
  return {QString::fromLatin1(kText), QString::fromLatin1(kAttachmentFile),
          QString::fromLatin1(kLine).trimmed(), QString::fromLatin1(kAddress),
          QString::fromLatin1(kNewAddress), QString::fromLatin1(kBackgroundAddress),
          QString::fromStdString(kPublicKey), QString::fromStdString(kBackgroundKey),
          QString::fromLatin1(kWeak), QString::fromLatin1(kLinkDetail),
          QString::fromLatin1(kConfinement), QString::fromLatin1(kSandboxProblem),
          QString::fromLatin1(kNoFolderProgram),
          // desk's own words, a cause the dialog passes on as it is.
          QString::fromStdString(desk::FindMat2("/nonexistent/mat2", {}).error().message()),
          // The submission's size as the list shows sizes of a KiB and more:
          // in the units of the C locale, in every language. Its files are
          // the long text and the attachment that submit() writes.
          QLocale::c().formattedDataSize(static_cast<qint64>(submissionBytes))};
}

void WindowTourTest::tour(const Stop& stop, const Texts& texts) {
  tourReceiving(stop);
  if (HasFatalFailure()) return;
  tourDialogs(stop);
  if (HasFatalFailure()) return;

  // Receiving stopped, the address changed and a search: every banner.
  hooks_.linkf(reader::LinkState::kStopped, kLinkDetail);
  hooks_.Emit(reader::event::AddressChanged{kAddress, kNewAddress});
  QSignalSpy searched(&window_, &ReaderWindow::searchFinished);
  child<QLineEdit>("search")->setText(QStringLiteral("SENDER"));
  ASSERT_TRUE(waitFor([&] {
    return searched.count() == 1 && child<QWidget>("addressBanner")->isVisible() &&
           child<QWidget>("stopBanner")->isVisible();
  }));
  settle();
  stop(&window_, QStringLiteral("window, stopped, address changed, searched"));

  // The open submission's text deleted by hand: the row and the pane say so.
  child<QLineEdit>("search")->clear();
  ASSERT_EQ(::unlink(path::Join({dir_, kText}).c_str()), 0);
  ASSERT_TRUE(waitFor([this] {
    return !content()->toPlainText().startsWith(QString::fromLatin1(kLine).trimmed());
  }));
  settle();
  stop(&window_, QStringLiteral("window, the open text deleted"));

  tourViewing(stop);

  if (texts) {
    texts(QStringLiteral("notifications"),
          {notificationSummary(), notificationBody(1), notificationBody(3),
           alarmBody(Alarm::kStopped), alarmBody(Alarm::kAddressChanged)});
  }
}

void WindowTourTest::tourReceiving(const Stop& stop) {
  // A first start in a weakly confined loopback build: every notice.
  newKey_ = true;
  weakConfinement_ = kWeak;
  startOK();
  ASSERT_TRUE(listed());
  settle();
  stop(&window_, QStringLiteral("window"));

  hooks_.Emit(reader::event::Address{kAddress});
  submit(kText, kLongText, kStamp, {kAttachment});
  ASSERT_TRUE(waitFor([this] { return rows().size() == 1; }));
  clickRow(0);
  // The attachment, and the whole text the pane shows only the start of.
  ASSERT_TRUE(waitFor([this] { return attachments()->count() == 2; }));
  settle();
  stop(&window_, QStringLiteral("window, a submission open"));
}

void WindowTourTest::tourDialogs(const Stop& stop) {
  // The open warning with and without the sandbox, and the question that
  // confirms an open without it.
  dialogStop([this] { askBeforeOpening(&window_, kAttachmentFile, {}); }, stop);
  dialogStop([this] { askBeforeOpening(&window_, kAttachmentFile, kSandboxProblem); }, stop);
  bool confirmed = false;
  dialogStop([this] { askBeforeOpening(&window_, kAttachmentFile, {}); },
             [](QWidget*, const QString&) {},  // as above
             [&](QDialog* warning) {
               onNextDialog(stop, confirmed);
               warning->findChild<QPushButton*>("openWithoutSandbox")->click();
             });
  EXPECT_TRUE(confirmed) << "no confirmation was asked";

  dialogStop([this] { askBeforeShowingFolder(&window_); }, stop);
  // A failure as the window shows it: "Show in folder" without a program
  // for folders.
  window_.setFailureBox(showFailure);
  calls_.folderFails = true;
  dialogStop([this] { child<QPushButton>("folderButton")->click(); }, stop);
  calls_.folderFails = false;

  // The export dialog without mat2, before and after an export of the
  // files as they are.
  const std::string destination = root_ + "/export";
  ASSERT_TRUE(fs::MkdirAll(destination, 0700));
  dialogStop(
      [this] {
        ExportDialog dialog(dir_, {kText, kAttachmentFile},
                            ExportTools{.mat2 = root_ + "/no-mat2", .bwrap = root_ + "/no-bwrap"},
                            &window_);
        dialog.exec();
      },
      stop,
      [&](QDialog* d) {
        auto* dialog = qobject_cast<ExportDialog*>(d);
        QSignalSpy exported(dialog, &ExportDialog::exported);
        dialog->setDestination(QString::fromStdString(destination));
        dialog->startExport();
        ASSERT_TRUE(waitFor([&] { return exported.count() == 1; }));
        settle();
        stop(dialog, QStringLiteral("exportDialog, exported"));
      });
  // With mat2 but no usable sandbox: the warning, and nothing read yet.
  ASSERT_TRUE(fs::WriteNewFile(root_ + "/mat2", "#!/bin/sh\nexit 1\n", 0700));
  dialogStop(
      [this] {
        ExportDialog dialog(dir_, {kText, kAttachmentFile},
                            ExportTools{.mat2 = root_ + "/mat2", .bwrap = root_ + "/no-bwrap"},
                            &window_);
        dialog.exec();
      },
      [&stop](QWidget* dialog, const QString& name) {
        stop(dialog, name + QStringLiteral(" without a sandbox"));
      },
      // Read without it, by a mat2 that fails on every file: each held back.
      [&stop](QDialog* d) {
        auto* dialog = qobject_cast<ExportDialog*>(d);
        QSignalSpy inspected(dialog, &ExportDialog::inspected);
        dialog->readWithoutSandbox();
        ASSERT_TRUE(waitFor([&] { return inspected.count() == 1; }));
        settle();
        stop(dialog, QStringLiteral("exportDialog, read without a sandbox"));
      });

  // The question before a delete, as the window asks it; cancelled.
  dialogStop([this] { child<QPushButton>("deleteSubmission")->click(); }, stop);
  EXPECT_EQ(rows().size(), 1);
}

void WindowTourTest::tourViewing(const Stop& stop) {
  ASSERT_TRUE(fs::MkdirAll(state_, 0700));
  const auto fail = [](const reader::Hooks&) -> Result<RunningReader> {
    return Fail("the inbox is in use by another quorvel-reader");
  };
  // A reader in the background that stopped receiving.
  {
    ReaderWindow viewer;
    viewer.setSharedInbox(SharedInbox{
        .outDir = dir_,
        .stateDir = state_,
        .indexDir = state_,
        .heldByAnother = [] { return true; },
        .readState =
            [] {
              return std::optional<BackgroundReader>(
                  BackgroundReader{.link = reader::LinkState::kStopped,
                                   .address = kBackgroundAddress,
                                   .publicKeyHex = kBackgroundKey,
                                   .since = "2026-01-01 08:00",
                                   .lastArrival = "2026-01-01 09:00",
                                   .confinement = kConfinement});
            },
    });
    viewer.startWith(fail);
    ASSERT_TRUE(viewer.viewing());
    settle();
    stop(&viewer, QStringLiteral("viewer, the background reader stopped"));
  }
  // One that has ended.
  {
    ReaderWindow viewer;
    viewer.setSharedInbox(SharedInbox{
        .outDir = dir_,
        .stateDir = state_,
        .indexDir = state_,
        .heldByAnother = [] { return false; },
        .readState = [] { return std::optional<BackgroundReader>(); },
    });
    viewer.startWith(fail);
    ASSERT_TRUE(viewer.viewing());
    settle();
    stop(&viewer, QStringLiteral("viewer, the background reader ended"));
  }
}

}  // namespace quorvel::app
