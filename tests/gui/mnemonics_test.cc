// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard use of every window and dialog: each Alt+letter belongs to one
// control only. A letter that two controls share only moves the focus
// between them, and pressing it then does nothing.
#include <gtest/gtest.h>
#include <QPushButton>

#include "window_tour.h"

namespace quorvel::app {
namespace {

class MnemonicsTest : public WindowTourTest {};

TEST_F(MnemonicsTest, EveryWindowAndDialogGivesEachKeyToOneControl) {
  QStringList found;
  tour([&found](QWidget* window, const QString& name) { found << windowClashes(window, name); });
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
