// SPDX-License-Identifier: GPL-3.0-or-later
// A real console reader receives on a data directory, with the loopback
// client it carries, and a window on the same directory views its inbox:
// what was stored before and what arrives while it is open appear, one
// nym-client runs, a delete during a burst of arrivals loses nothing else,
// and closing the window leaves the reader receiving.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/gui/inbox_filter.h"
#include "app/gui/inbox_model.h"
#include "app/gui/read_marks.h"
#include "app/gui/reader_window.h"
#include "app/gui/shared_inbox.h"
#include "common/fs.h"
#include "common/path.h"
#include "process_helpers.h"
#include "reader/instance.h"
#include "reader/link/client_process.h"
#include "reader/receive_confinement.h"
#include "reader/store/inbox_index.h"
#include "reader_output.h"

namespace quorvel::e2e {
namespace {

// The console reader built beside the tests, and the sending tool that submits to its address.
const std::string kReader = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";
const std::string kSend = QUORVEL_SEND;
// Up to 90 s for the reader to print its address. kBurst submissions are sent while a delete runs.
constexpr auto kStartTimeout = milliseconds(90000);
constexpr int kBurst = 200;

// Only the stored texts, sorted, so two listings compare equal and front() and back() are stable.
std::vector<std::string> texts(const std::string& dir) {
  std::vector<std::string> names = ListDir(dir);
  std::erase_if(names, [](const std::string& n) { return !n.ends_with(".txt"); });
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the event loop until `done` holds; false after `limit`.
template <class Pred>
bool pumpUntil(Pred done, milliseconds limit) {
  // steady_clock, so a change of the wall clock cannot stretch or cut the limit.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Each 5 ms wait runs the event loop, so the window can take in arrivals while the test polls.
    QTest::qWait(5);
  }
  return true;
}

class ViewerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test needs the loopback client, since it counts and stops nym-client processes itself.
    if (!reader::carriesLoopbackClient()) GTEST_SKIP() << "this build carries a real nym-client";
    data_ = scratch_.Sub("data");
    // The pid in the id keeps concurrent runs apart when processes are looked up by "--id".
    id_ = fmt::format("viewer-e2e-{}", ::getpid());
    port_ = std::to_string(FreePort());
    // Home, temporary and runtime directories all go inside the scratch directory, so nothing is
    // shared with the machine's own.
    env_.Set("HOME", scratch_.Sub("home", true))
        .Set("TMPDIR", scratch_.Sub("tmp", true))
        .Set("XDG_RUNTIME_DIR", scratch_.Sub("run", true));
    env_.Unset("NYM_HOME_DIR").Unset("QUORVEL_DEBUG");
    console_.emplace(
        std::vector<std::string>{kReader, "-data-dir", data_, "-id", id_, "-ws-port", port_}, env_,
        scratch_.Sub("console.out"), scratch_.Sub("console.err"));
    // An empty address means the reader never reported its start, and its stderr is printed.
    address_ =
        WaitForReaderStart(scratch_.Sub("console.out"), scratch_.Sub("console.err"), kStartTimeout);
    ASSERT_FALSE(address_.empty()) << ReadText(scratch_.Sub("console.err"));
    // The same config the console resolves from these flags, so cfg_'s OutDir and KeyFile are the
    // reader's own paths.
    reader::Config asked;
    asked.InboxID = id_;
    asked.WSPort = std::stoll(port_);
    asked.DataDir = data_;
    Result<reader::Config> cfg = reader::resolveDefaults(asked);
    ASSERT_TRUE(cfg);
    cfg_ = *cfg;
    // send() needs this key together with the address.
    publicKey_ = PublicKeyHexOf(cfg_.KeyFile);
  }
  void TearDown() override {
    // If SetUp failed before the console started, there is nothing to stop.
    if (!console_) return;
    console_->Signal(SIGINT);
    EXPECT_TRUE(console_->Wait(milliseconds(30000)));
    console_.reset();
    // After the reader exits, no process carrying its id may remain.
    EXPECT_TRUE(ProcessesWith("--id " + id_).empty()) << "a nym-client outlived the reader";
  }

  // The tool runs to its end, and a non-zero exit fails the test with its stderr. The burst thread
  // calls this too.
  void send(const std::string& message) {
    std::string err;
    EXPECT_EQ(
        RunToEnd({kSend, "-to", address_, "-key", publicKey_, "-m", message}, env_, nullptr, &err),
        0)
        << err;
  }
  // The text column of each row of the list, or no rows while the list has no model.
  static QStringList rows(app::ReaderWindow& window) {
    QStringList out;
    QAbstractItemModel* model = window.findChild<QTreeView*>("list")->model();
    for (int r = 0; model != nullptr && r < model->rowCount(); ++r) {
      out << model->index(r, app::InboxModel::kText).data().toString();
    }
    return out;
  }
  // -1 when no row has that text.
  static int rowOf(app::ReaderWindow& window, const QString& text) {
    return static_cast<int>(rows(window).indexOf(text));
  }
  // Sets the current row, which the window reads as a selection: the marks check below shows a
  // selected row counts as read.
  static void select(app::ReaderWindow& window, int row) {
    auto* list = window.findChild<QTreeView*>("list");
    list->setCurrentIndex(list->model()->index(row, 0));
  }
  std::string inbox() const { return cfg_.OutDir; }

  ScratchDir scratch_;
  Env env_;
  std::string data_, id_, port_, address_, publicKey_;
  std::optional<Process> console_;
  reader::Config cfg_;
};

TEST_F(ViewerE2E, WindowViewsTheInboxOfARunningConsoleReader) {
  send("stored before the window");
  ASSERT_TRUE(WaitUntil([&] { return texts(inbox()).size() == 1; }, milliseconds(30000)));

  auto window = std::make_unique<app::ReaderWindow>();
  // Every delete is confirmed at once, so deleteSelected() goes ahead without a dialog.
  window->setDeleteConfirm([](QWidget*, const QString&, const QStringList&) { return true; });
  window->setSharedInbox(app::sharedInbox(cfg_));
  // With a shared inbox the window must only view it, so any attempt to start its own reader fails
  // the test.
  window->startWith([](const reader::Hooks&) -> Result<app::RunningReader> {
    ADD_FAILURE() << "the window started a reader beside the console's";
    return Fail(Error("no"));
  });
  ASSERT_TRUE(window->viewing());
  ASSERT_TRUE(pumpUntil([&] { return rows(*window).contains("stored before the window"); },
                        milliseconds(30000)));
  // "run --id" matches nym-client processes: the window must not have started a second one.
  EXPECT_EQ(ProcessesWith("run --id " + id_).size(), 1u) << "nym-client runs once";
  // Nothing is sent until the window reports the background reader as connected; on timeout the
  // label's text is printed.
  ASSERT_TRUE(pumpUntil(
      [&] {
        return window->findChild<QLabel*>("statusLabel")
            ->text()
            .startsWith("Background reader: Connected");
      },
      milliseconds(30000)))
      << window->findChild<QLabel*>("statusLabel")->text().toStdString();

  send("stored while open");
  ASSERT_TRUE(
      pumpUntil([&] { return rows(*window).contains("stored while open"); }, milliseconds(30000)));
  // Both read; the one stored before goes during the burst.
  select(*window, rowOf(*window, "stored while open"));
  // The old submission is left selected, so it is the one deleted.
  select(*window, rowOf(*window, "stored before the window"));
  const std::vector<std::string> before = texts(inbox());
  ASSERT_EQ(before.size(), 2u);
  // Both came in one second, perhaps: told apart by their texts.
  const bool firstIsOld =
      ReadText(path::Join({inbox(), before.front()})) == "stored before the window";
  const std::string victim = firstIsOld ? before.front() : before.back();
  const std::string kept = firstIsOld ? before.back() : before.front();

  // Atomic because the burst thread counts while the main thread reads.
  std::atomic<int> sent{0};
  std::thread burst([&] {
    for (int i = 0; i < kBurst; ++i) {
      send(fmt::format("burst {}", i));
      ++sent;
    }
  });
  // The event loop keeps running while a quarter of the burst goes out, and the delete then lands
  // in the middle of the arrivals.
  const bool midway = pumpUntil([&] { return sent >= kBurst / 4; }, milliseconds(120000));
  if (midway) window->deleteSelected();
  // Joined before any ASSERT can return, because a std::thread destroyed while still joinable ends
  // the process.
  burst.join();
  ASSERT_TRUE(midway);
  // 200 arrivals plus the kept submission make 201 files, and then 201 rows.
  ASSERT_TRUE(pumpUntil([&] { return texts(inbox()).size() == kBurst + 1; }, milliseconds(60000)))
      << texts(inbox()).size();
  ASSERT_TRUE(pumpUntil([&] { return rows(*window).size() == kBurst + 1; }, milliseconds(30000)));
  EXPECT_FALSE(rows(*window).contains("stored before the window"));

  // Every other submission has its index line, and the other mark stays.
  Result<std::vector<reader::IndexEntry>> index =
      reader::readIndexEntries(reader::receiveStateDir(cfg_.KeyFile));
  // The index's text names, sorted, must match the files exactly, with no line left for the
  // deleted one.
  ASSERT_TRUE(index);
  std::vector<std::string> indexed;
  for (const auto& e : *index) indexed.push_back(e.text);
  std::sort(indexed.begin(), indexed.end());
  EXPECT_EQ(indexed, texts(inbox()));
  EXPECT_EQ(std::count(indexed.begin(), indexed.end(), victim), 0);
  // The read-marks file beside the key file must hold only the kept name. A missing file reads as
  // empty and fails the check.
  const std::string marks =
      fs::ReadFile(path::Join({path::Dir(cfg_.KeyFile), app::kReadMarksName})).value_or("");
  EXPECT_EQ(marks, kept + "\n");

  // Closing the window leaves the reader receiving.
  EXPECT_TRUE(window->close());
  window.reset();
  send("after the window");
  EXPECT_TRUE(WaitUntil([&] { return texts(inbox()).size() == kBurst + 2; }, milliseconds(30000)));
  EXPECT_EQ(::kill(console_->pid(), 0), 0);
  EXPECT_EQ(ProcessesWith("run --id " + id_).size(), 1u);
}

// Context switches of every thread of this process so far.
long switches() {
  // Adds the voluntary and non-voluntary counts from every thread's status file, taking the number
  // after the colon.
  long total = 0;
  for (const std::string& task : ListDir("/proc/self/task")) {
    for (const std::string& line : Lines(ReadText("/proc/self/task/" + task + "/status"))) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// Measurements for docs/performance.md, not a check: run by hand with
// --gtest_also_run_disabled_tests. The time from a submission stored by the
// console reader (its text file's change time: when it was renamed into
// the inbox, after the store flushed it) to its row in the
// viewer, and the viewer's wake-ups over 30 s with nothing arriving.
TEST_F(ViewerE2E, DISABLED_MeasureArrivalToRowAndIdleWakeUps) {
  // Viewer only: the start hook always fails.
  app::ReaderWindow window;
  window.setSharedInbox(app::sharedInbox(cfg_));
  window.startWith(
      [](const reader::Hooks&) -> Result<app::RunningReader> { return Fail(Error("no")); });
  ASSERT_TRUE(window.viewing());
  ASSERT_TRUE(pumpUntil(
      [&] {
        return window.findChild<QLabel*>("statusLabel")
            ->text()
            .startsWith("Background reader: Connected");
      },
      milliseconds(30000)));
  std::vector<double> ms;
  for (int i = 0; i < 50; ++i) {
    const QString text = QString::fromStdString(fmt::format("timed {}", i));
    send(text.toStdString());
    // Set at the first poll that finds the row, so it is late by up to one 5 ms wait plus a poll.
    std::chrono::system_clock::time_point seen;
    ASSERT_TRUE(pumpUntil(
        [&] {
          if (!rows(window).contains(text)) return false;
          seen = std::chrono::system_clock::now();
          return true;
        },
        milliseconds(30000)));
    std::string stored;
    // The file is found by its content, since names carry only a stamp.
    for (const std::string& name : texts(inbox())) {
      if (ReadText(path::Join({inbox(), name})) == text.toStdString()) stored = name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path::Join({inbox(), stored}).c_str(), &st), 0);
    // Change time as a system_clock time, the clock `seen` is read from.
    const auto storedAt = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
    ms.push_back(std::chrono::duration<double, std::milli>(seen - storedAt).count());
  }
  // With 50 samples: median ms[25], p95 ms[47], max the last one.
  std::sort(ms.begin(), ms.end());
  std::printf("arrival to row (ms): median %.1f, p95 %.1f, max %.1f\n", ms[ms.size() / 2],
              ms[ms.size() * 95 / 100], ms.back());

  // Counts every thread of the process, the test's own as well, over 30 s of an idle event loop.
  const long before = switches();
  QEventLoop idle;
  QTimer::singleShot(30000, &idle, &QEventLoop::quit);
  idle.exec();
  std::printf("idle 30 s: %ld context switches over all threads\n", switches() - before);
}

}  // namespace
}  // namespace quorvel::e2e
