// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/text_search.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <QStringDecoder>

#include "common/path.h"
#include "common/unique_fd.h"

namespace quorvel::app {
namespace {

// What a row shows of a text, and what is searched first.
constexpr std::size_t kStartBytes = 80;
// A whole text is read in pieces of this size: a cancel waits for one at
// most, and a text of any length costs no more memory than one.
constexpr std::size_t kPieceBytes = 1 << 20;
// Found submissions are handed on at most this often, so that a flood of
// results costs the event thread a bounded number of refilters.
constexpr auto kHandOn = std::chrono::milliseconds(100);

}  // namespace

struct TextMatcher::Decoder {
  QStringDecoder utf8{QStringDecoder::Utf8};
};

TextMatcher::TextMatcher(QString query)
    : query_(std::move(query)), decoder_(std::make_unique<Decoder>()) {}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::feed(std::string_view piece) {
  if (found_) return true;
  // The decoder keeps a character cut at the end of a piece for the next.
  QString text =
      tail_ + decoder_->utf8(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
  found_ = text.contains(query_, Qt::CaseInsensitive);
  const qsizetype keep = std::min<qsizetype>(text.size(), query_.size() - 1);
  tail_ = text.right(keep);
  return found_;
}

struct TextSearch::Run {
  std::uint64_t number = 0;
  QString query;
  std::atomic<bool> cancelled{false};
  std::mutex mu;
  std::deque<SearchItem> pending;  // under mu
  bool working = false;            // under mu: a thread takes the pending items
};

TextSearch::TextSearch(std::string inboxDir, Sink sink)
    : inboxDir_(std::move(inboxDir)), sink_(std::move(sink)) {}

TextSearch::~TextSearch() {
  cancel();
  for (Worker& w : workers_) w.thread.join();
}

void TextSearch::cancel() {
  if (current_) current_->cancelled.store(true);
  current_.reset();
}

std::uint64_t TextSearch::start(QString query, std::vector<SearchItem> items) {
  cancel();
  // Threads of cancelled runs end at their next piece; those that ended are
  // joined here, so that threads do not pile up over a session.
  std::erase_if(workers_, [](Worker& w) {
    if (!w.ended->load()) return false;
    w.thread.join();
    return true;
  });
  current_ = std::make_shared<Run>();
  current_->number = ++runs_;
  current_->query = std::move(query);
  add(std::move(items));
  return current_->number;
}

void TextSearch::add(std::vector<SearchItem> items) {
  if (!current_) return;
  bool idle;
  {
    std::lock_guard lock(current_->mu);
    for (SearchItem& i : items) current_->pending.push_back(std::move(i));
    idle = !std::exchange(current_->working, true);
  }
  if (idle) spawn(current_);
}

void TextSearch::spawn(const std::shared_ptr<Run>& run) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, run, ended] {
    work(run);
    ended->store(true);
  });
  (void)::pthread_setname_np(thread.native_handle(), "qv-search");
  workers_.push_back({std::move(thread), std::move(ended)});
}

void TextSearch::work(const std::shared_ptr<Run>& run) {
  std::vector<std::string> found;
  auto handedOn = std::chrono::steady_clock::now();
  const auto handOn = [&](bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (found.empty() || run->cancelled.load() || (!force && now - handedOn < kHandOn)) return;
    handedOn = now;
    sink_(run->number, std::exchange(found, {}), false);
  };
  for (;;) {
    std::vector<SearchItem> batch;
    {
      std::lock_guard lock(run->mu);
      if (run->pending.empty() || run->cancelled.load()) {
        run->working = false;
        break;
      }
      batch.assign(std::make_move_iterator(run->pending.begin()),
                   std::make_move_iterator(run->pending.end()));
      run->pending.clear();
    }
    // The starts first: they are what the list shows, and cheap to read.
    std::vector<const SearchItem*> rest;
    for (const SearchItem& item : batch) {
      if (run->cancelled.load()) break;
      char buf[kStartBytes];
      fs::UniqueFd fd(::open(path::Join({inboxDir_, item.text}).c_str(),
                             O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
      ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), buf, sizeof buf);
      std::string start(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      std::replace(start.begin(), start.end(), '\n', ' ');
      if (TextMatcher(run->query).feed(start)) {
        found.push_back(item.key);
        handOn(false);
      } else if (n == static_cast<ssize_t>(sizeof buf)) {
        rest.push_back(&item);
      }
    }
    handOn(true);
    if (beforeWhole_) beforeWhole_();
    std::string piece(kPieceBytes, '\0');
    for (const SearchItem* item : rest) {
      if (run->cancelled.load()) break;
      fs::UniqueFd fd(::open(path::Join({inboxDir_, item->text}).c_str(),
                             O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
      if (fd.get() < 0) continue;
      TextMatcher matcher(run->query);
      for (;;) {
        if (run->cancelled.load()) break;
        const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (matcher.feed(std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
          found.push_back(item->key);
          handOn(false);
          break;
        }
      }
    }
    handOn(true);
  }
  if (!run->cancelled.load()) sink_(run->number, {}, true);
}

}  // namespace quorvel::app
