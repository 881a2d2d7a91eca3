// SPDX-License-Identifier: GPL-3.0-or-later
// Searches the inbox's texts off the event thread: first the start of every
// text (what the list shows), then the whole texts, a piece at a time, so
// that neither a text of 24 MB on one line nor 100,000 files hold the
// window, and each submission found is handed on as it is found. A new
// search cancels the one before; it ends between two pieces of a file.
//
// Thread safety: start, add and the destructor on one thread (the event
// thread). The sink runs on the search's own threads, never after the
// destructor returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QString>

namespace quorvel::app {

struct SearchItem {
  std::string key;   // the submission's
  std::string text;  // its text file's name in the inbox directory
};

// Whether `text`, read in pieces, holds `query` regardless of case; the
// pieces may cut a character or the query anywhere.
class TextMatcher {
 public:
  explicit TextMatcher(QString query);
  ~TextMatcher();
  // Takes the next piece; true once the query was seen.
  bool feed(std::string_view piece);

 private:
  struct Decoder;
  QString query_;
  std::unique_ptr<Decoder> decoder_;
  QString tail_;  // the end of the text so far that a match may start in
  bool found_ = false;
};

class TextSearch {
 public:
  // The submissions found since the last call, by run; `done` on a run's
  // last call, which may find nothing.
  using Sink = std::function<void(std::uint64_t run, std::vector<std::string> found, bool done)>;

  TextSearch(std::string inboxDir, Sink sink);
  ~TextSearch();
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;

  // Searches `items` for `query` (not empty) and returns the run's number.
  // The run before is cancelled; a batch it found just before may still be
  // handed on, under its own number, for the caller to drop.
  std::uint64_t start(QString query, std::vector<SearchItem> items);
  // Searches `items` too, in the current run: submissions that arrived while
  // a search was open.
  void add(std::vector<SearchItem> items);
  void cancel();

  // Runs before the whole texts of each batch are read: a test seam that can
  // hold the search there, after the starts of the texts were searched.
  void setBeforeWholeTexts(std::function<void()> hook) { beforeWhole_ = std::move(hook); }

 private:
  struct Run;
  void work(const std::shared_ptr<Run>& run);
  void spawn(const std::shared_ptr<Run>& run);

  const std::string inboxDir_;
  const Sink sink_;
  std::function<void()> beforeWhole_;
  std::shared_ptr<Run> current_;
  std::uint64_t runs_ = 0;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Worker> workers_;  // each ends soon after a cancel
};

}  // namespace quorvel::app
