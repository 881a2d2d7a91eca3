#include "app/gui/reader_window.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include "common/fs.h"

namespace quorvel::app {
namespace {

using namespace std::chrono_literals;

// A window built as runGUI builds it, its hooks, and a directory for
// submission files.
class ReaderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quorvel-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  QLabel* label(const char* name) { return window_.findChild<QLabel*>(name); }
  QString status() { return label("statusLabel")->text(); }
  QLineEdit* addrEntry() { return window_.findChild<QLineEdit*>("addrEntry"); }
  QListView* list() { return window_.findChild<QListView*>("list"); }
  QPlainTextEdit* content() { return window_.findChild<QPlainTextEdit*>("content"); }
  QStringList rows() {
    QStringList out;
    QAbstractItemModel* model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
    return out;
  }
  int selectedRow() {
    QModelIndexList selected = list()->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.first().row() : -1;
  }
  // Selects a row the way a user does: a click on it.
  void clickRow(int row) {
    QRect rect = list()->visualRect(list()->model()->index(row, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // A stored submission: its text file, then the hook.
  std::string submit(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(fs::WriteNewFile(path, text, 0600));
    hooks_.Submission(path, text);
    return path;
  }
  void startOK(std::function<void()> close = nullptr) {
    window_.startWith([&](reader::Hooks) -> Result<RunningReader> {
      return RunningReader{.outDir = dir_, .receiveLoop = [] {}, .close = std::move(close)};
    });
  }

  std::string dir_;
  ReaderWindow window_;
  reader::Hooks hooks_ = window_.makeHooks();
};

TEST_F(ReaderWindowTest, InitialWidgets) {
  EXPECT_EQ(window_.windowTitle(), "Quorvel Reader");
  EXPECT_EQ(window_.size(), QSize(900, 560));
  EXPECT_EQ(label("titleLabel")->text(), "Quorvel Reader");
  EXPECT_TRUE(label("titleLabel")->font().bold());
  EXPECT_FALSE(label("titleLabel")->wordWrap());
  EXPECT_EQ(status(), "Starting...");
  EXPECT_TRUE(label("statusLabel")->wordWrap());
  EXPECT_EQ(label("addrCaption")->text(), "Nym inbox address");
  EXPECT_EQ(addrEntry()->text(), "");
  EXPECT_EQ(addrEntry()->placeholderText(), "Nym inbox address will appear here once connected");
  EXPECT_TRUE(addrEntry()->isReadOnly());
  EXPECT_EQ(label("outDirLabel")->text(), "");
  EXPECT_FALSE(label("outDirLabel")->wordWrap());
  EXPECT_EQ(label("listHeading")->text(), "Submissions");
  EXPECT_EQ(label("contentHeading")->text(), "Content");
  EXPECT_EQ(list()->model()->rowCount(), 0);
  EXPECT_EQ(content()->toPlainText(), "");
  EXPECT_TRUE(content()->isReadOnly());
  EXPECT_EQ(content()->wordWrapMode(), QTextOption::WordWrap);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(ReaderWindowTest, LabelsNeverReadMarkup) {
  hooks_.Error(Error("<b>bold</b> &amp; <img src=x>"));
  for (QLabel* l : window_.findChildren<QLabel*>()) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
  }
  EXPECT_EQ(status(), "error: <b>bold</b> &amp; <img src=x>");
}

TEST_F(ReaderWindowTest, SplitStartsAtThirtyFivePercent) {
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  QList<int> sizes = window_.findChild<QSplitter*>("split")->sizes();
  ASSERT_EQ(sizes.size(), 2);
  double left = double(sizes[0]) / (sizes[0] + sizes[1]);
  EXPECT_NEAR(left, 0.35, 0.01);
}

TEST_F(ReaderWindowTest, HookStatusLines) {
  hooks_.Log("Connecting to Nym mixnet");
  EXPECT_EQ(status(), "Connecting to Nym mixnet");

  hooks_.SelfAddress("Id.Enc@Gw");
  EXPECT_EQ(addrEntry()->text(), "Id.Enc@Gw");
  EXPECT_EQ(addrEntry()->cursorPosition(), 0);
  EXPECT_EQ(status(), "Connected -- waiting for submissions.");

  submit("20240501-101500.txt", "first");
  submit("20240501-101501.txt", "second\nline");
  submit("20240501-101502.txt", "third");
  EXPECT_EQ(rows(), QStringList({"20240501-101502  third", "20240501-101501  second line",
                                 "20240501-101500  first"}));
  EXPECT_EQ(status(), "3 submission(s) received.");

  hooks_.Attachment("/in/20240501-101502-a.bin", 12);
  EXPECT_EQ(status(), "attachment saved: /in/20240501-101502-a.bin (12 bytes)");
  hooks_.Error(Error::Wrap("save attachment \"x\"", Error("disk full")));
  EXPECT_EQ(status(), "error: save attachment \"x\": disk full");
  submit("20240501-101503.txt", "fourth");
  EXPECT_EQ(status(), "4 submission(s) received.");
}

TEST_F(ReaderWindowTest, SelectedRowShowsItsFile) {
  std::string bad = submit("20240501-101500.txt", "caf\xc3\xa9 \xff\nline two");
  std::string gone = submit("20240501-101501.txt", "soon deleted");
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  clickRow(1);
  EXPECT_EQ(content()->toPlainText(), QString::fromUtf8("caf\xc3\xa9 \xef\xbf\xbd\nline two"));

  ASSERT_EQ(unlink(gone.c_str()), 0);
  clickRow(0);
  Result<std::string> readErr = fs::ReadFile(gone);
  ASSERT_FALSE(readErr);
  EXPECT_EQ(content()->toPlainText().toStdString(),
            "error reading " + gone + ": " + readErr.error().message());
  EXPECT_NE(readErr.error().message().find(gone), std::string::npos);
}

TEST_F(ReaderWindowTest, NewRowLeavesSelectionAndContent) {
  submit("20240501-101500.txt", "older");
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

  // Before anything is selected a new row selects nothing and shows nothing.
  submit("20240501-101501.txt", "newer");
  EXPECT_EQ(selectedRow(), -1);
  EXPECT_EQ(content()->toPlainText(), "");

  clickRow(1);
  ASSERT_EQ(content()->toPlainText(), "older");
  submit("20240501-101502.txt", "newest");
  EXPECT_EQ(selectedRow(), 2);
  EXPECT_EQ(rows().at(2), "20240501-101500  older");
  EXPECT_EQ(content()->toPlainText(), "older");
}

TEST_F(ReaderWindowTest, EntriesAreReadOnlyButScrollable) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
  submit("20240501-101500.txt", text);
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  clickRow(0);
  QScrollBar* bar = content()->verticalScrollBar();
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_TRUE(content()->isEnabled());
  EXPECT_TRUE(content()->isReadOnly());

  // An address wider than the entry can still be walked and selected.
  hooks_.SelfAddress(std::string(300, 'A'));
  EXPECT_TRUE(addrEntry()->isEnabled());
  addrEntry()->selectAll();
  EXPECT_EQ(addrEntry()->selectedText().size(), 300);
  QTest::keyClicks(addrEntry(), "x");
  EXPECT_EQ(addrEntry()->text(), QString(300, 'A'));
}

TEST_F(ReaderWindowTest, HooksFromAnotherThreadArePostedInOrder) {
  std::string first = dir_ + "/20240501-101500.txt";
  std::string second = dir_ + "/20240501-101501.txt";
  std::thread receiver([&] {
    hooks_.Submission(first, "one");
    hooks_.Attachment(dir_ + "/20240501-101500-a.bin", 3);
    hooks_.Submission(second, "two");
    hooks_.Error(Error("recv: broken"));
    hooks_.Log("frame dump");
  });
  receiver.join();

  // Nothing changed on the receive task itself.
  EXPECT_EQ(status(), "Starting...");
  EXPECT_EQ(list()->model()->rowCount(), 0);

  QCoreApplication::processEvents();
  EXPECT_EQ(rows(), QStringList({"20240501-101501  two", "20240501-101500  one"}));
  EXPECT_EQ(status(), "frame dump");
}

TEST_F(ReaderWindowTest, HiddenUntilStartReturns) {
  bool visibleDuringStart = true;
  std::promise<void> looped;
  window_.startWith([&](reader::Hooks hooks) -> Result<RunningReader> {
    visibleDuringStart = window_.isVisible();
    // Changes made during the start apply at once, before any event loop.
    hooks.Log("Connecting to Nym mixnet");
    EXPECT_EQ(status(), "Connecting to Nym mixnet");
    hooks.SelfAddress("Id.Enc@Gw");
    return RunningReader{.outDir = "/home/u/quorvel-inbox",
                         .receiveLoop = [&] { looped.set_value(); },
                         .close = [] {}};
  });
  EXPECT_FALSE(visibleDuringStart);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(status(), "Connected -- waiting for submissions.");
  EXPECT_EQ(addrEntry()->text(), "Id.Enc@Gw");
  EXPECT_EQ(label("outDirLabel")->text(), "Submissions saved to: /home/u/quorvel-inbox");
  EXPECT_EQ(looped.get_future().wait_for(30s), std::future_status::ready);
}

TEST_F(ReaderWindowTest, FailedStartStillShowsWindow) {
  bool visibleDuringStart = true;
  window_.startWith([&](reader::Hooks) -> Result<RunningReader> {
    visibleDuringStart = window_.isVisible();
    return FailWrap("mkdir outDir", Error("mkdir /x: permission denied"));
  });
  EXPECT_FALSE(visibleDuringStart);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(status(), "failed to start: mkdir outDir: mkdir /x: permission denied");
  EXPECT_EQ(label("outDirLabel")->text(), "");
  EXPECT_EQ(addrEntry()->text(), "");

  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(ReaderWindowTest, ClosingClosesTheReaderOnce) {
  int closes = 0;
  startOK([&] { ++closes; });
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window_.isVisible());
  window_.close();
  EXPECT_EQ(closes, 1);
}

TEST_F(ReaderWindowTest, ClosingTheWindowEndsTheEventLoop) {
  startOK();
  QTimer::singleShot(0, &window_, &QWidget::close);
  QTimer::singleShot(30s, [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(ReaderWindowTest, HooksOutliveTheWindow) {
  auto window = std::make_unique<ReaderWindow>();
  reader::Hooks hooks = window->makeHooks();
  window.reset();
  std::thread late([&] {
    hooks.Submission("/in/1.txt", "late");
    hooks.Error(Error("late"));
  });
  late.join();
  hooks.Log("late");
  QCoreApplication::processEvents();
  SUCCEED();  // under ASan a use of the destroyed window fails this test
}

}  // namespace
}  // namespace quorvel::app
