// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard use of every window and dialog: each Alt+letter belongs to one
// control only. A letter that two controls share only moves the focus
// between them, and pressing it then does nothing.
#include <functional>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTimer>

#include "app/gui/attachment_panel.h"
#include "app/gui/export_dialog.h"
#include "app/gui/folder_warning.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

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

// The clashes among the keys that `window` hands out: the mnemonics of its
// buttons and check boxes (hidden ones too, since what hides them can
// change) and of its labels with a buddy, and the shortcuts of its actions;
// then, for each control with a context menu of actions, the clashes in
// that menu.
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

// Runs `open`, which shows a modal dialog and waits for it; collects the
// dialog's clashes and closes it as Escape would.
QStringList dialogClashes(const std::function<void()>& open) {
  QStringList out;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    seen = true;
    out = windowClashes(box, box->objectName());
    if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
  });
  open();
  if (!seen) out << QStringLiteral("no dialog was shown");
  return out;
}

class MnemonicsTest : public ReaderWindowTest {};

TEST_F(MnemonicsTest, EveryWindowAndDialogGivesEachKeyToOneControl) {
  startOK();
  ASSERT_TRUE(listed());
  QStringList found = windowClashes(&window_, QStringLiteral("window"));

  // The open warning with and without the sandbox, and the question that
  // confirms an open without it.
  found << dialogClashes([this] { askBeforeOpening(&window_, "x.pdf", {}); });
  found << dialogClashes([this] { askBeforeOpening(&window_, "x.pdf", "bwrap is missing"); });
  QStringList confirm;
  QTimer::singleShot(0, [&confirm] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QTimer::singleShot(0, [&confirm] {
      QWidget* second = QApplication::activeModalWidget();
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(second->objectName(), "openWithoutSandboxConfirm");
      confirm = windowClashes(second, second->objectName());
      qobject_cast<QDialog*>(second)->reject();
    });
    box->findChild<QPushButton*>("openWithoutSandbox")->click();
  });
  askBeforeOpening(&window_, "x.pdf", {});
  found << confirm;

  found << dialogClashes([this] { askBeforeShowingFolder(&window_); });
  found << dialogClashes([this] { showFailure(&window_, "Quorvel Reader", "it failed"); });

  // The export dialog, every control of it built, mat2 or not.
  put("20260101-000000.txt", "text");
  found << dialogClashes([this] {
    ExportDialog dialog(dir_, {"20260101-000000.txt"},
                        ExportTools{.mat2 = root_ + "/no-mat2", .bwrap = root_ + "/no-bwrap"},
                        &window_);
    dialog.exec();
  });

  // The question before a delete, as the window asks it.
  ASSERT_TRUE(waitFor([this] { return rows().size() == 1; }));
  clickRow(0);
  found << dialogClashes([this] { child<QPushButton>("deleteSubmission")->click(); });
  EXPECT_EQ(rows().size(), 1);  // the question was cancelled

  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// "Open..." is one key press away wherever the focus is: Alt+O opens the
// selected attachment, the first one as soon as a submission is selected,
// after the warning as ever.
TEST_F(MnemonicsTest, AltOOpensTheSelectedAttachment) {
  showAndWait();
  startOK();
  ASSERT_TRUE(listed());
  submit("20260102-030405.txt", "with a file", "20260102-030405", {"report.pdf"});
  ASSERT_TRUE(waitFor([this] { return rows().size() == 1; }));
  clickRow(0);
  ASSERT_TRUE(waitFor([this] { return attachments()->count() == 1; }));
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_O, Qt::AltModifier);
  // The button takes the key as a click that it shows for a moment first.
  ASSERT_TRUE(waitFor([this] { return !calls_.warned.isEmpty(); }));
  EXPECT_EQ(calls_.warned, QStringList{"20260102-030405-report.pdf"});
}

}  // namespace
}  // namespace quorvel::app
