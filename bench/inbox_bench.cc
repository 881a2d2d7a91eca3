// SPDX-License-Identifier: GPL-3.0-or-later
// The window on large and hostile inboxes:
// - opening on 10,000 submissions of 1 KiB text with two attachments each,
//   all named in the index: the time from building the window to the first
//   paint of the submission list, and the resident memory it holds beyond a
//   window on an empty inbox;
// - selecting a message of 24 MB on one line: the longest stall of the event
//   thread until the content pane has painted, and the peak resident memory;
// - one arrival into an inbox of 100,000 files: the CPU time of the whole
//   process (watcher thread and event thread) until the row is listed;
// - a search of the texts of an inbox of 100,000 files and a message of
//   24 MB on one line, the word at its end: the longest stall of the event
//   thread and the time until the search has gone through every text.
//
// Each inbox is made once, in a directory under $TMPDIR, before the timed
// runs; windows are shown off screen.
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>

#include "app/gui/reader_window.h"
#include "common/fs.h"
#include "common/path.h"
#include "reader/store/inbox_index.h"

namespace {

constexpr int kSubmissions = 10000;

// A field of /proc/self/status in KiB.
long statusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

std::string scratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/inbox-bench-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

struct Inbox {
  Inbox() {
    root = scratchDir();
    dir = root + "/inbox";
    state = root + "/state";
    (void)quorvel::fs::MkdirAll(dir, 0700);
    const std::string text(1024, 't');
    for (int i = 0; i < kSubmissions; ++i) {
      // One a second, from 2025-01-01 00:00:00 on (10,000 s is under 3 h).
      const std::string ts = fmt::format("20250101-{:02}{:02}{:02}", i / 3600, i / 60 % 60, i % 60);
      quorvel::reader::IndexEntry entry{ts + ".txt", {ts + "-a.pdf", ts + "-b.jpg"}, ""};
      (void)quorvel::fs::WriteNewFile(quorvel::path::Join({dir, entry.text}), text, 0600);
      for (const std::string& a : entry.attachments) {
        (void)quorvel::fs::WriteNewFile(quorvel::path::Join({dir, a}), "attachment", 0600);
      }
      (void)quorvel::reader::appendIndexEntry(state, entry);
    }
  }
  ~Inbox() { (void)quorvel::fs::RemoveAll(root); }
  std::string root, dir, state;
};

class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// Builds a window on `dir`, shows it and returns once its list has painted
// with rows in it, when the inbox has any.
std::unique_ptr<quorvel::app::ReaderWindow> openWindow(const std::string& dir,
                                                       const std::string& stateDir,
                                                       bool withRows = true) {
  auto window = std::make_unique<quorvel::app::ReaderWindow>();
  window->startWith(
      [&](const quorvel::reader::Hooks&) -> quorvel::Result<quorvel::app::RunningReader> {
        return quorvel::app::RunningReader{
            .outDir = dir, .stateDir = stateDir, .indexDir = stateDir};
      });
  auto* list = window->findChild<QAbstractItemView*>("list");
  PaintWatch watch;
  list->viewport()->installEventFilter(&watch);
  for (;;) {
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!withRows || (list->model() != nullptr && list->model()->rowCount() > 0)) break;
    watch.painted = false;
  }
  list->viewport()->removeEventFilter(&watch);
  return window;
}

// Runs the event loop until `done`, waiting for events in between.
template <class Pred>
void runUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

double cpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(ru.ru_utime) + ms(ru.ru_stime);
}

void BM_OpenLargeInbox(benchmark::State& state) {
  static Inbox inbox;
  // A window on an empty inbox first: what Qt itself loads (fonts, style)
  // is not counted against the inbox.
  const std::string empty = inbox.root + "/empty";
  (void)quorvel::fs::MkdirAll(empty, 0700);
  openWindow(empty, "", false).reset();
  QCoreApplication::processEvents();
  const long rssBefore = statusKiB("VmRSS");
  long rssOpen = 0;
  long trimmed = 0;
  for (auto _ : state) {
    auto window = openWindow(inbox.dir, inbox.state);
    state.PauseTiming();
    rssOpen = std::max(rssOpen, statusKiB("VmRSS"));
    malloc_trim(0);
    trimmed = std::max(trimmed, statusKiB("VmRSS"));
    auto* list = window->findChild<QAbstractItemView*>("list");
    if (list->model()->rowCount() >= kSubmissions) state.SkipWithError("every row was loaded");
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rss_open_MiB"] = static_cast<double>(rssOpen) / 1024.0;
  state.counters["rss_growth_MiB"] = static_cast<double>(rssOpen - rssBefore) / 1024.0;
  state.counters["rss_trimmed_growth_MiB"] = static_cast<double>(trimmed - rssBefore) / 1024.0;
  state.counters["submissions"] = kSubmissions;
}
BENCHMARK(BM_OpenLargeInbox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 24 MB of text: one paragraph of short words, or (`lines`) short lines,
// each a paragraph of its own that the pane lays out in its own direction.
struct HugeMessage {
  explicit HugeMessage(bool lines) {
    root = scratchDir();
    dir = root + "/inbox";
    (void)quorvel::fs::MkdirAll(dir, 0700);
    std::string text(std::size_t{24} * 1000 * 1000, 'w');
    for (std::size_t i = 5; i < text.size(); i += 6) text[i] = ' ';
    if (lines) {
      for (std::size_t i = 39; i < text.size(); i += 40) text[i] = '\n';
    }
    (void)quorvel::fs::WriteNewFile(dir + "/20250101-000000.txt", text, 0600);
  }
  ~HugeMessage() { (void)quorvel::fs::RemoveAll(root); }
  std::string root, dir;
};

void BM_SelectHugeMessage(benchmark::State& state) {
  static HugeMessage words(false);
  static HugeMessage lines(true);
  const HugeMessage& inbox = state.range(0) == 0 ? words : lines;
  double worstStall = 0;
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = openWindow(inbox.dir, "");
    auto* list = window->findChild<QAbstractItemView*>("list");
    auto* content = window->findChild<QTextEdit*>("content");
    runUntil([&] { return list->model()->rowCount() == 1; });
    // No row current yet, whatever focus did on showing: the selection
    // below is the one that fills the pane.
    list->selectionModel()->clearCurrentIndex();
    content->clear();
    QCoreApplication::processEvents();
    PaintWatch painted;
    content->viewport()->installEventFilter(&painted);
    malloc_trim(0);
    // Peak resident memory from here on.
    if (FILE* f = fopen("/proc/self/clear_refs", "w")) fputs("5", f), fclose(f);
    state.ResumeTiming();
    // Each step of the event thread is timed on its own: the selection and
    // every round of events after it until the pane has painted.
    QElapsedTimer step;
    step.start();
    list->setCurrentIndex(list->model()->index(0, 0));
    worstStall = std::max(worstStall, static_cast<double>(step.nsecsElapsed()) / 1e6);
    QElapsedTimer limit;
    limit.start();
    while (!painted.painted) {
      if (limit.elapsed() > 60000) {
        state.SkipWithError("the content pane never painted");
        break;
      }
      step.restart();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      worstStall = std::max(worstStall, static_cast<double>(step.nsecsElapsed()) / 1e6);
    }
    state.PauseTiming();
    peak = std::max(peak, statusKiB("VmHWM"));
    content->viewport()->removeEventFilter(&painted);
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["worst_stall_ms"] = worstStall;
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_SelectHugeMessage)
    ->ArgName("short_lines")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A file as a copy by hand leaves it: not flushed to disk.
void putUnflushed(const std::string& file, std::string_view data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    std::abort();
  }
  ::close(fd);
}

// 100 submissions of 1,000 one-byte attachments, all indexed.
struct ManyFiles {
  ManyFiles() {
    root = scratchDir();
    dir = root + "/inbox";
    stateDir = root + "/state";
    (void)quorvel::fs::MkdirAll(dir, 0700);
    for (int s = 0; s < 100; ++s) {
      const std::string ts = fmt::format("20250101-00{:02}{:02}", s / 60, s % 60);
      quorvel::reader::IndexEntry entry{ts + ".txt", {}, ""};
      putUnflushed(quorvel::path::Join({dir, entry.text}), "text");
      for (int a = 0; a < 999; ++a) {
        entry.attachments.push_back(fmt::format("{}-{}.bin", ts, a));
        putUnflushed(quorvel::path::Join({dir, entry.attachments.back()}), "x");
      }
      (void)quorvel::reader::appendIndexEntry(stateDir, entry);
    }
  }
  ~ManyFiles() { (void)quorvel::fs::RemoveAll(root); }
  std::string root, dir, stateDir;
};

void BM_ArrivalIntoLargeInbox(benchmark::State& state) {
  static ManyFiles inbox;
  auto window = openWindow(inbox.dir, inbox.stateDir);
  auto* list = window->findChild<QAbstractItemView*>("list");
  runUntil([&] { return list->model()->rowCount() == 100; });
  double cpu = 0;
  int n = 0;
  for (auto _ : state) {
    // As the store leaves it: the text under its name, then its index line.
    const std::string ts = fmt::format("20260101-{:06}", n++);
    const int rows = list->model()->rowCount();
    const double before = cpuMs();
    (void)quorvel::fs::WriteNewFile(quorvel::path::Join({inbox.dir, ts + ".txt"}), "new", 0600);
    (void)quorvel::reader::appendIndexEntry(inbox.stateDir, {ts + ".txt", {}, ""});
    runUntil([&] { return list->model()->rowCount() == rows + 1; });
    cpu += cpuMs() - before;
  }
  state.counters["cpu_ms_per_arrival"] = cpu / n;
  state.counters["files"] = 100000;
  window.reset();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_ArrivalIntoLargeInbox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_SearchHostileInbox(benchmark::State& state) {
  static ManyFiles inbox;
  static const bool huge = [] {
    std::string text(std::size_t{24} * 1000 * 1000, 'w');
    text += " needle";
    putUnflushed(quorvel::path::Join({inbox.dir, "20270101-000000.txt"}), text);
    return true;
  }();
  (void)huge;
  auto window = openWindow(inbox.dir, inbox.stateDir);
  auto* list = window->findChild<QAbstractItemView*>("list");
  auto* search = window->findChild<QLineEdit*>("search");
  runUntil([&] { return list->model()->rowCount() >= 101; });
  int finished = -1;
  QObject::connect(window.get(), &quorvel::app::ReaderWindow::searchFinished,
                   [&](int found) { finished = found; });
  double worstStall = 0;
  for (auto _ : state) {
    finished = -1;
    QElapsedTimer step;
    step.start();
    search->setText(QStringLiteral("needle"));
    worstStall = std::max(worstStall, static_cast<double>(step.nsecsElapsed()) / 1e6);
    while (finished < 0) {
      step.restart();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
      worstStall = std::max(worstStall, static_cast<double>(step.nsecsElapsed()) / 1e6);
    }
    if (finished != 1) state.SkipWithError("the message was not found");
    state.PauseTiming();
    search->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["worst_stall_ms"] = worstStall;
  state.counters["files"] = 100001;
  window.reset();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_SearchHostileInbox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
