// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the window on a large inbox: 10,000 submissions of 1 KiB text with
// two attachments each, all named in the index. Measures the time from
// building the window to the first paint of the submission list, and the
// resident memory the open window holds beyond a window on an empty inbox.
//
// The inbox is made once, in a directory under $TMPDIR, before the timed
// runs. Each iteration builds a new window on it, shows it off screen and
// runs the event loop until the list's viewport has painted.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>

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

struct Inbox {
  Inbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/inbox-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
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

// Builds a window on `dir`, shows it and returns once its list has painted.
std::unique_ptr<quorvel::app::ReaderWindow> openWindow(const std::string& dir,
                                                       const std::string& stateDir) {
  auto window = std::make_unique<quorvel::app::ReaderWindow>();
  window->startWith([&](quorvel::reader::Hooks) -> quorvel::Result<quorvel::app::RunningReader> {
    return quorvel::app::RunningReader{.outDir = dir, .stateDir = stateDir};
  });
  auto* list = window->findChild<QListView*>("list");
  PaintWatch watch;
  list->viewport()->installEventFilter(&watch);
  while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  list->viewport()->removeEventFilter(&watch);
  return window;
}

void BM_OpenLargeInbox(benchmark::State& state) {
  static Inbox inbox;
  // A window on an empty inbox first: what Qt itself loads (fonts, style)
  // is not counted against the inbox.
  const std::string empty = inbox.root + "/empty";
  (void)quorvel::fs::MkdirAll(empty, 0700);
  openWindow(empty, "").reset();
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
    auto* list = window->findChild<QListView*>("list");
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
