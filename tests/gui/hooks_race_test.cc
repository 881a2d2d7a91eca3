// SPDX-License-Identifier: GPL-3.0-or-later
// The window's hooks called from other threads while the event loop runs:
// from the reader's receive task and from plain threads, also while the
// window closes and is destroyed. Every change must reach the event thread in
// the order each thread made it, none may be lost while the window lives, and
// none may touch it once it is gone. scripts/tsan.sh runs this binary under
// ThreadSanitizer with more rounds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QTimer>

#include "app/gui/inbox_model.h"
#include "app/gui/reader_window.h"
#include "common/base64.h"
#include "common/fs.h"
#include "common/path.h"
#include "fake_connection.h"
#include "loop_fixture.h"
#include "reader/keys/seal.h"
#include "reader/store/submission_text.h"

namespace quorvel::app {
namespace {

using namespace std::chrono_literals;
using reader::testing::FakeConnection;
using reader::testing::LoopEnv;

#if defined(__SANITIZE_THREAD__)
constexpr int kReceiveRounds = 100;
constexpr int kThreadRounds = 20;
constexpr int kHooksPerThread = 330;
constexpr int kDestroyRounds = 300;
#else
constexpr int kReceiveRounds = 20;
constexpr int kThreadRounds = 4;
constexpr int kHooksPerThread = 250;
constexpr int kDestroyRounds = 40;
#endif
constexpr int kThreads = 3;  // plain threads, numbered from 1; 0 is the receive task
// The window keeps its last 1000 event lines: a round that made more could
// not be followed line by line.
static_assert(kThreads * kHooksPerThread < 1000);

// What each sender handed to the window's hooks, written as the change the
// window should show for it.
class SentLog {
 public:
  explicit SentLog(int senders) : changes_(senders), rows_(senders) {}

  void add(int sender, std::string change) {
    std::lock_guard lock(mu_);
    changes_[sender].push_back(std::move(change));
  }
  void addRow(int sender, std::string change, std::string path) {
    std::lock_guard lock(mu_);
    changes_[sender].push_back(std::move(change));
    rows_[sender].push_back(std::move(path));
  }
  std::vector<std::string> changes(int sender) {
    std::lock_guard lock(mu_);
    return changes_[sender];
  }
  std::vector<std::string> rowPaths(int sender) {
    std::lock_guard lock(mu_);
    return rows_[sender];
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<std::string>> changes_;
  std::vector<std::vector<std::string>> rows_;
};

// The window's hooks, each call first noted in `sent` on the calling thread
// as the event line the window should show for it.
reader::Hooks noting(const reader::Hooks& window, SentLog& sent, int sender) {
  namespace event = reader::event;
  auto note = reader::Overload{
      [&sent, sender](const event::Log& e) { sent.add(sender, e.line); },
      [&sent, sender](const event::Address& e) { sent.add(sender, "Inbox address: " + e.address); },
      [&sent, sender](const event::Text& e) {
        sent.addRow(sender, "New submission: " + path::Base(e.path), e.path);
      },
      [&sent, sender](const event::Attachment& e) {
        sent.add(sender,
                 fmt::format("Attachment saved: {} ({} bytes)", path::Base(e.path), e.size));
      },
      [&sent, sender](const event::Failure& e) { sent.add(sender, "error: " + e.error.message()); },
      [](const auto&) {},
  };
  return reader::Hooks{[window, note](const reader::Event& e) {
    std::visit(note, e);
    window.Emit(e);
  }};
}

// Notes each change the window shows, in the order it shows them: every
// change adds one line to the event list. The window runs its posted changes
// through a child object of its own, the one child that is neither a widget,
// a layout, the model, the folder watch nor a timer; the filter sees each
// change arrive there before it runs, so no change runs before the one ahead
// of it is noted, and calling sample() afterwards notes the last. (Filtering
// on that child rather than on the event leaves the event unread until its
// receiver takes it over.)
class WindowWatch : public QObject {
 public:
  explicit WindowWatch(ReaderWindow& window)
      : events_(window.findChild<QListWidget*>("events")),
        model_(window.findChild<QAbstractItemView*>("list")->model()),
        last_(events_->count()) {
    for (QObject* child : window.children()) {
      if (child->isWidgetType() || qobject_cast<QLayout*>(child) ||
          qobject_cast<QAbstractItemModel*>(child) || qobject_cast<QFileSystemWatcher*>(child) ||
          qobject_cast<QTimer*>(child)) {
        continue;
      }
      EXPECT_EQ(runner_, nullptr) << "a second candidate for the change runner";
      runner_ = child;
    }
    EXPECT_NE(runner_, nullptr);
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WindowWatch() override { stop(); }

  // Call before the window is destroyed.
  void stop() { QCoreApplication::instance()->removeEventFilter(this); }

  // Notes the change since the last sample, if any. Event thread only, and
  // only while the window lives.
  void sample() {
    const int now = events_->count();
    if (now == last_ + 1) {
      seen_.push_back(events_->item(now - 1)->text().mid(10).toStdString());
    } else if (now != last_) {
      seen_.push_back("events jumped");  // two at once: one went unseen
    }
    last_ = now;
  }
  const std::vector<std::string>& seen() const { return seen_; }
  // The inbox rows; none before a start.
  const QAbstractItemModel* model() const { return model_; }

 protected:
  bool eventFilter(QObject* receiver, QEvent*) override {
    if (receiver == runner_) sample();
    return false;
  }

 private:
  QObject* runner_ = nullptr;
  QListWidget* events_;
  QAbstractItemModel* model_;
  int last_;
  std::vector<std::string> seen_;
};

// Runs the event loop until `done` holds, asking every millisecond; false
// when it still does not after `limit`.
bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.exit(0);
  });
  QTimer::singleShot(limit, &loop, [&] { loop.exit(1); });
  poll.start(1);
  return loop.exec() == 0;
}

// The plain threads mark every change with "<tN>"; the receive task's carry
// no mark.
int senderOf(const std::string& change) {
  std::size_t mark = change.find("<t");
  return mark == std::string::npos ? 0 : change[mark + 2] - '0';
}

std::vector<std::string> seenFrom(const std::vector<std::string>& seen, int sender) {
  std::vector<std::string> out;
  for (const std::string& change : seen) {
    if (senderOf(change) == sender) out.push_back(change);
  }
  return out;
}

// The `i`th call of plain thread `t`, cycling through every hook.
void callHook(const reader::Hooks& hooks, int t, int i) {
  switch (i % 5) {
    case 0:
      hooks.logf("<t{}> log {}", t, i);
      break;
    case 1:
      hooks.Emit(reader::event::Address{fmt::format("<t{}>.addr{}@gw", t, i)});
      break;
    case 2:
      hooks.Emit(reader::event::Text{fmt::format("/in/<t{}>-{}.txt", t, i),
                                     fmt::format("<t{}> text {}", t, i)});
      break;
    case 3:
      hooks.Emit(reader::event::Attachment{fmt::format("/in/<t{}>-{}.bin", t, i), i});
      break;
    default:
      hooks.errorf(Error::Wrap(fmt::format("<t{}> step {}", t, i), Error("failed")));
  }
}

// What nym-client delivers for a round: sealed submissions, two with an
// attachment, and one sealed for other key-derivation settings.
const std::vector<std::string>& receivedFrames() {
  static const std::vector<std::string> frames = [] {
    auto frame = [](std::string_view text, const reader::SealOptions& opts = {}) {
      auto sealed = reader::Seal(reader::testing::TestKey().PublicKey(), text, opts);
      EXPECT_TRUE(sealed) << sealed.error().message();
      return R"({"type":"received","message":")" + base64::Encode(sealed.value_or("")) + R"("})";
    };
    std::vector<std::string> out;
    out.reserve(8);
    for (int i = 0; i < 8; ++i) out.push_back(frame(fmt::format("message {}\nline two", i)));
    for (int i = 0; i < 2; ++i) {
      const reader::Attachment files[] = {{"notes.txt", fmt::format("file {}", i)}};
      out.push_back(frame(reader::BuildSubmissionText(fmt::format("with file {}", i), files)));
    }
    reader::SealOptions otherSettings;
    otherSettings.info = "another envelope";
    out.push_back(frame("for someone else", otherSettings));
    return out;
  }();
  return frames;
}

// A started window whose receive task runs the reader's receive loop over a
// scripted connection.
struct StartedWindow {
  explicit StartedWindow(SentLog& sent) {
    window->startWith([&](const reader::Hooks& hooks) -> Result<RunningReader> {
      env.hooks = noting(hooks, sent, 0);
      return RunningReader{.outDir = env.cfg.OutDir,
                           .receiveLoop =
                               [this] {
                                 env.Run(ws);
                                 loopEnded.set_value();
                               },
                           .close = [this] { env.Close(ws); }};
    });
  }
  bool loopHasEnded() { return ended.wait_for(0s) == std::future_status::ready; }

  LoopEnv env;
  FakeConnection ws;
  std::promise<void> loopEnded;
  std::future<void> ended = loopEnded.get_future();
  std::unique_ptr<ReaderWindow> window = std::make_unique<ReaderWindow>();
};

TEST(WindowHooks, ReceiveTaskChangesArriveInOrder) {
  for (int round = 0; round < kReceiveRounds; ++round) {
    SentLog sent(1);
    StartedWindow started(sent);
    WindowWatch watch(*started.window);
    for (const std::string& frame : receivedFrames()) started.ws.Push(frame);
    started.ws.PushError(FakeConnection::Kind::kEndOfStream, "eof");

    ASSERT_TRUE(runEventLoopUntil([&] {
      watch.sample();
      return started.loopHasEnded() && watch.seen().size() >= sent.changes(0).size();
    })) << "round "
        << round;

    std::vector<std::string> changes = sent.changes(0);
    ASSERT_EQ(watch.seen(), changes) << "round " << round;
    // Every kind of change the receive task makes was among them.
    for (const char* kind :
         {"[debug] frame: ", "New submission: ", "Attachment saved: ", "error: decrypt failed: "}) {
      EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const std::string& c) {
        return c.starts_with(kind);
      })) << kind;
    }
    // Every stored text becomes a row of the inbox.
    const QAbstractItemModel* model = watch.model();
    ASSERT_NE(model, nullptr);
    QStringList previews;
    for (const std::string& path : sent.rowPaths(0)) {
      Result<std::string> text = fs::ReadFile(path);
      ASSERT_TRUE(text) << path;
      previews << QString::fromStdString(text->substr(0, text->find('\n')));
    }
    EXPECT_TRUE(runEventLoopUntil([&] {
      QStringList rows;
      for (int r = 0; r < model->rowCount(); ++r) {
        rows << model->index(r, InboxModel::kText).data().toString();
      }
      return std::all_of(previews.begin(), previews.end(), [&](const QString& p) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const QString& r) { return r.contains(p); });
      });
    })) << "round "
        << round;
  }
}

TEST(WindowHooks, PlainThreadChangesArriveInOrder) {
  for (int round = 0; round < kThreadRounds; ++round) {
    ReaderWindow window;
    WindowWatch watch(window);
    SentLog sent(kThreads + 1);
    reader::Hooks hooks[kThreads + 1];
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
      hooks[t] = noting(window.makeHooks(), sent, t);
      threads.emplace_back([&, t] {
        for (int i = 0; i < kHooksPerThread; ++i) callHook(hooks[t], t, i);
      });
    }
    const std::size_t total = std::size_t{kThreads} * kHooksPerThread;
    bool arrived = runEventLoopUntil([&] {
      watch.sample();
      return watch.seen().size() >= total;
    });
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(arrived) << "round " << round << ": " << watch.seen().size() << " of " << total;

    ASSERT_EQ(watch.seen().size(), total);
    for (int t = 1; t <= kThreads; ++t) {
      ASSERT_EQ(seenFrom(watch.seen(), t), sent.changes(t)) << "round " << round << " thread " << t;
    }
  }
}

// The receive task and plain threads keep calling the hooks while the window
// is closed and destroyed, or destroyed while the reader still runs.
TEST(WindowHooks, WindowGoesAwayWhileHooksFire) {
  receivedFrames();  // sealed before any close wipes guarded memory
  std::mt19937 rng(11);
  std::size_t seenTotal = 0;
  for (int round = 0; round < kDestroyRounds; ++round) {
    const bool closeFirst = round % 2 == 0;
    SentLog sent(kThreads + 1);
    StartedWindow started(sent);
    WindowWatch watch(*started.window);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      const std::vector<std::string>& frames = receivedFrames();
      for (std::size_t i = 0; !stop; ++i) {
        if (started.ws.Pending() < 4) {
          started.ws.Push(frames[i % frames.size()]);
        } else {
          std::this_thread::yield();
        }
      }
    });
    for (int t = 1; t <= kThreads; ++t) {
      threads.emplace_back([&, t, hooks = noting(started.window->makeHooks(), sent, t)] {
        // Paced a little, so that a loaded machine's event thread is not
        // buried under changes faster than it can show them.
        for (int i = 0; !stop; ++i) {
          callHook(hooks, t, i);
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
      });
    }

    std::vector<std::string> seen;
    const std::size_t target = rng() % 60;
    const bool reached = runEventLoopUntil(
        [&] {
          if (watch.seen().size() < target) return false;
          watch.sample();
          watch.stop();
          seen = watch.seen();
          if (closeFirst) started.window->close();  // closes the reader
          started.window.reset();
          return true;
        },
        300s);
    // The hooks go on for a while after the window is gone.
    if (reached) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    stop = true;
    for (std::thread& t : threads) t.join();
    if (!reached) {
      started.env.Close(started.ws);
      (void)started.ended.wait_for(30s);
      FAIL() << "round " << round << ": " << watch.seen().size() << " of " << target << " seen";
    }
    started.env.Close(started.ws);
    ASSERT_EQ(started.ended.wait_for(30s), std::future_status::ready) << "round " << round;
    QCoreApplication::processEvents();  // nothing may be left for the destroyed window

    seenTotal += seen.size();
    for (int sender = 0; sender <= kThreads; ++sender) {
      std::vector<std::string> from = seenFrom(seen, sender);
      std::vector<std::string> changes = sent.changes(sender);
      ASSERT_LE(from.size(), changes.size())
          << "round " << round << " sender " << sender << ": " << ::testing::PrintToString(from);
      EXPECT_TRUE(std::equal(from.begin(), from.end(), changes.begin()))
          << "round " << round << " sender " << sender;
    }
    // Closed by the window or the test, never ended by the connection.
    for (const std::string& change : sent.changes(0)) {
      EXPECT_EQ(change.find("connection closed"), std::string::npos) << change;
    }
  }
  EXPECT_GT(seenTotal, std::size_t{0});
}

}  // namespace
}  // namespace quorvel::app
