// SPDX-License-Identifier: GPL-3.0-or-later
// Working in the inbox: sorting on each column, searching the texts off the
// event thread, "new only", and deleting a submission's files.
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/read_marks.h"
#include "reader/store/inbox_index.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

// The received times of the listed rows, in the list's order.
QStringList times(const QStringList& rows) {
  QStringList out;
  for (const QString& r : rows) out << r.left(19);
  return out;
}

TEST_F(ReaderWindowTest, SortsOnEveryColumnOverTheWholeInbox) {
  put("20250101-000001.txt", "banana");
  put("20250101-000001-a", "1");
  put("20250101-000001-b", "2");
  put("20250101-000002.txt", "Apple" + std::string(5000, ' '));
  put("20250101-000003.txt", "cherry");
  put("20250101-000003-a", std::string(500, 'x'));
  // More rows than the list hands out at first, the largest the oldest: a
  // sort must take in rows not yet shown.
  for (int i = 0; i < InboxModel::kBatch; ++i) {
    putUnflushed(fmt::format("20240101-{:06}.txt", i), "zz");
  }
  putUnflushed("20230101-000000.txt", std::string(9000, 'z'));
  startOK();
  ASSERT_TRUE(listed());
  const QString a = "2025-01-01 00:00:01", b = "2025-01-01 00:00:02", c = "2025-01-01 00:00:03";
  EXPECT_EQ(times(rows()).mid(0, 3), QStringList({c, b, a})) << "received, newest first";

  struct Case {
    int column;
    Qt::SortOrder order;
    QStringList first;
  };
  const Case cases[] = {
      {InboxModel::kText, Qt::AscendingOrder, {b, a, c}},  // regardless of case
      {InboxModel::kAttachments, Qt::DescendingOrder, {a, c, b}},
      {InboxModel::kSize, Qt::DescendingOrder, {"2023-01-01 00:00:00", b, c, a}},
      {InboxModel::kReceived, Qt::AscendingOrder, {"2023-01-01 00:00:00"}},
      {InboxModel::kReceived, Qt::DescendingOrder, {c, b, a}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.column);
    list()->sortByColumn(k.column, k.order);
    EXPECT_EQ(times(rows()).mid(0, static_cast<int>(k.first.size())), k.first);
  }
  EXPECT_EQ(rows().size(), InboxModel::kBatch + 4);

  // A row keeps its place in the order when it arrives.
  list()->sortByColumn(InboxModel::kSize, Qt::DescendingOrder);
  submit("20260101-000000.txt", std::string(20000, 'n'));
  ASSERT_TRUE(waitFor([&] { return rows().first().startsWith("2026-01-01"); }));
  // Opening a row in another order opens that row.
  clickRow(2);
  EXPECT_EQ(content()->toPlainText().toStdString(), "Apple" + std::string(5000, ' '));
}

TEST_F(ReaderWindowTest, SearchFindsStartsFirstThenWholeTextsWithoutHoldingTheWindow) {
  put("20250101-000001.txt", "the Needle is here");
  // 24 MB on one line, the word at its very end, across no line break.
  std::string huge(24 << 20, 'x');
  huge += " NEEDLE";
  putUnflushed("20250101-000002.txt", huge);
  put("20250101-000003.txt", "nothing of the kind");
  put("20250101-000004.txt", "nee\ndle: broken by a line");

  // The first search is held before the whole texts until released.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  struct Releaser {
    std::promise<void>& p;
    bool done = false;
    void operator()() {
      if (!std::exchange(done, true)) p.set_value();
    }
    ~Releaser() { (*this)(); }
  } releaser{release};
  int holds = 0;
  window_.setSearchHold([released, &holds]() mutable {
    if (holds++ == 0) released.wait();
  });
  startOK();
  ASSERT_TRUE(listed());
  QSignalSpy finished(&window_, &ReaderWindow::searchFinished);
  auto* search = child<QLineEdit>("search");

  // The starts are searched and listed while the whole texts wait: the
  // event thread takes the results in as they come.
  search->setText("needle");
  ASSERT_TRUE(
      waitFor([&] { return rows() == QStringList({"2025-01-01 00:00:01  the Needle is here"}); }));
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(child("searchStatus")->text(), "Searching...");

  // A new search cancels the held one: its results come without waiting
  // for it, and the old ones go.
  search->setText("of the");
  ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
  EXPECT_EQ(finished.last().at(0).toInt(), 1);
  EXPECT_EQ(times(rows()), QStringList({"2025-01-01 00:00:03"}));

  releaser();
  search->setText("needle");
  ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
  EXPECT_EQ(finished.last().at(0).toInt(), 2);
  EXPECT_EQ(times(rows()), QStringList({"2025-01-01 00:00:02", "2025-01-01 00:00:01"}));
  EXPECT_EQ(child("searchStatus")->text(), "2 submissions found");

  // What arrives during a search is searched too.
  submit("20250101-000005.txt", "one more needle");
  submit("20250101-000006.txt", "no match");
  ASSERT_TRUE(waitFor([&] { return rows().size() == 3; }));
  EXPECT_EQ(times(rows()).first(), "2025-01-01 00:00:05");

  search->clear();
  EXPECT_TRUE(waitFor([&] { return rows().size() == 6; }));
  EXPECT_FALSE(child("searchStatus")->isVisible());
}

TEST_F(ReaderWindowTest, NewOnlyListsWhatWasNotOpenedAndKeepsTheOpenOne) {
  put("20250101-000001.txt", "one");
  put("20250101-000002.txt", "two");
  put("20250101-000003.txt", "three");
  startOK();
  ASSERT_TRUE(listed());
  clickRow(0);  // three
  clickRow(1);  // two, open now
  child<QCheckBox>("newOnly")->setChecked(true);
  EXPECT_EQ(times(rows()), QStringList({"2025-01-01 00:00:02", "2025-01-01 00:00:01"}))
      << "the open one stays until another is opened";
  clickRow(1);  // one
  EXPECT_EQ(content()->toPlainText(), "one");
  EXPECT_EQ(times(rows()), QStringList({"2025-01-01 00:00:01"}));

  submit("20250101-000004.txt", "four");
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));
  EXPECT_EQ(times(rows()).first(), "2025-01-01 00:00:04");
  child<QCheckBox>("newOnly")->setChecked(false);
  EXPECT_EQ(rows().size(), 4);
}

class DeleteTest : public ReaderWindowTest {
 protected:
  void SetUp() override {
    ReaderWindowTest::SetUp();
    text_ = "20250101-090000.txt";
    attachments_ = {"20250101-090000-a.pdf",
                    "20250101-090000-evil\xe2\x80\xae"
                    "fdp.exe"};
    whole_ = "20250101-090000.complete.txt";
    put(text_, "to be deleted");
    for (const std::string& a : attachments_) put(a, "data");
    put(whole_, "whole");
    ASSERT_TRUE(reader::appendIndexEntry(state_, {text_, attachments_, whole_}));
    put("20250101-080000.txt", "stays");
    ASSERT_TRUE(reader::appendIndexEntry(state_, {"20250101-080000.txt", {}, ""}));
    put(secret_, "not the inbox's");
    window_.setDeleteConfirm([this](QWidget*, const QString& text, const QStringList& files) {
      asked_ << text + "\n" + files.join('\n');
      if (beforeRemoval_) beforeRemoval_();
      return confirm_;
    });
    startOK();
    ASSERT_TRUE(listed());
    ASSERT_EQ(rows().size(), 3);
  }
  bool exists(const std::string& name) {
    struct stat st {};
    return ::lstat(path::Join({dir_, name}).c_str(), &st) == 0;
  }
  std::vector<std::string> indexTexts() {
    std::vector<std::string> out;
    for (const auto& e :
         reader::readIndexEntries(state_).value_or(std::vector<reader::IndexEntry>{}))
      out.push_back(e.text);
    return out;
  }
  std::string readMarks() {
    return fs::ReadFile(path::Join({state_, kReadMarksName})).value_or("");
  }

  std::string text_, whole_;
  std::vector<std::string> attachments_;
  const std::string secret_ = "20250101-070000-secret";  // a file the link points to
  QStringList asked_;
  bool confirm_ = true;
  std::function<void()> beforeRemoval_;
};

TEST_F(DeleteTest, RemovesFilesIndexLineAndReadMarkAfterAskingByName) {
  auto* button = child<QPushButton>("deleteSubmission");
  EXPECT_FALSE(button->isEnabled()) << "nothing to delete yet";
  clickRow(0);
  EXPECT_TRUE(button->isEnabled());
  ASSERT_EQ(readMarks(), text_ + "\n");
  confirm_ = false;
  button->click();
  ASSERT_EQ(asked_.size(), 1);
  EXPECT_EQ(asked_[0],
            "These 4 files of the submission will be removed from the inbox folder for good:\n"
            "20250101-090000.txt\n20250101-090000-a.pdf\n20250101-090000-evil<U+202E>fdp.exe\n"
            "20250101-090000.complete.txt");
  EXPECT_TRUE(exists(text_)) << "cancelled";

  // An attachment turned into a link while the question was open: the link
  // goes, what it points to stays.
  confirm_ = true;
  beforeRemoval_ = [&] {
    ASSERT_EQ(::unlink(path::Join({dir_, attachments_[0]}).c_str()), 0);
    ASSERT_EQ(::symlink(secret_.c_str(), path::Join({dir_, attachments_[0]}).c_str()), 0);
  };
  window_.deleteSelected();
  for (const std::string& name : {text_, attachments_[0], attachments_[1], whole_}) {
    EXPECT_FALSE(exists(name)) << name;
  }
  EXPECT_EQ(fs::ReadFile(path::Join({dir_, secret_})).value_or(""), "not the inbox's");
  EXPECT_EQ(indexTexts(), std::vector<std::string>{"20250101-080000.txt"});
  EXPECT_EQ(readMarks(), "");
  EXPECT_TRUE(calls_.failures.isEmpty()) << calls_.failures.join('\n').toStdString();
  EXPECT_TRUE(events().contains("Deleted 4 files of the submission received 2025-01-01 09:00:00."));
  ASSERT_TRUE(waitFor([&] { return rows().size() == 2; }));  // the secret is listed too
  EXPECT_EQ(times(rows()), QStringList({"2025-01-01 08:00:00", "2025-01-01 07:00:00"}));
}

TEST_F(DeleteTest, SaysWhatCouldNotBeRemovedAndKeepsTheIndexLine) {
  clickRow(0);
  // A directory put in an attachment's place while the question was open.
  beforeRemoval_ = [&] {
    ASSERT_EQ(::unlink(path::Join({dir_, attachments_[0]}).c_str()), 0);
    ASSERT_TRUE(fs::MkdirAll(path::Join({dir_, attachments_[0]}), 0700));
  };
  window_.deleteSelected();
  const QString cause = "remove 20250101-090000-a.pdf: is a directory";
  ASSERT_EQ(calls_.failures.size(), 1);
  EXPECT_EQ(calls_.failures[0], "Not all of the submission could be deleted:\n" + cause);
  EXPECT_TRUE(events().contains("error: could not delete: " + cause));
  EXPECT_FALSE(exists(text_));
  EXPECT_TRUE(exists(attachments_[0]));
  // The line still says which submission the rest belongs to.
  EXPECT_EQ(indexTexts(), (std::vector<std::string>{text_, "20250101-080000.txt"}));
}

}  // namespace
}  // namespace quorvel::app
