// SPDX-License-Identifier: GPL-3.0-or-later
// The window beside a reader that receives in the background: it views that
// reader's inbox, shows what the reader publishes of itself, says when it
// stopped or ended, and receives here when asked.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>

#include "app/gui/elided_label.h"
#include "app/gui/shared_inbox.h"
#include "common/env.h"
#include "nym/address.h"
#include "reader/instance.h"
#include "reader/reader_state.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

class ViewerTest : public ReaderWindowTest {
 protected:
  void SetUp() override {
    ReaderWindowTest::SetUp();
    // The state directory must exist before open(), because the window watches it and publish()
    // writes into it. The background fields set here are what a fresh viewer shows, such as the 64
    // 'b' key checked in the first test.
    ASSERT_TRUE(fs::MkdirAll(state_, 0700));
    background_.address = "Bg.Addr@Gw";
    background_.publicKeyHex = std::string(64, 'b');
    background_.since = "2025-01-01 08:00";
  }

  // Each call returns new callbacks that capture this, so two windows built from it read the same
  // fake state, as in TwoViewersOnOneInboxBothFollowIt.
  SharedInbox shared() {
    return SharedInbox{
        .outDir = dir_,
        .stateDir = state_,
        .indexDir = state_,
        .heldByAnother = [this] { return held_.load(); },
        .readState = [this]() -> std::optional<BackgroundReader> {
          // background_ and live_ are read under mu_ because publish() changes them under the same
          // lock. A copy of background_ is returned, so the window never holds a reference into
          // fixture state.
          std::lock_guard lock(mu_);
          // An empty result is how this fake says no background reader runs. end() and
          // AKilledReaderShowsAsEnded set live_ to false to reach it.
          if (!live_) return std::nullopt;
          return background_;
        },
    };
  }
  // Views unless the start is called: a start that succeeds counts, the
  // first ones fail as `startError_` says while it is set.
  void open() {
    // The shared inbox is set before startWith, because startWith is where the window decides
    // between viewing and starting.
    window_.setSharedInbox(shared());
    window_.startWith([this](const reader::Hooks& hooks) -> Result<RunningReader> {
      // Every call counts, failed or not, so 0 means the window only viewed and 1 means it tried
      // one start.
      ++starts_;
      // std::exchange empties startError_ as it returns it, so only the first start fails. For
      // example "nym-client did not start" fails one start, and a later Receive here succeeds.
      if (!startError_.empty()) return Fail(std::exchange(startError_, std::string()));
      // The address reaches the window through the hook before the start returns, which is why
      // tests later expect "Own.Addr@Gw" in addrLabel.
      hooks.Emit(reader::event::Address{"Own.Addr@Gw"});
      // receiveLoop returns at once and close only counts, so closes_ tells how many started
      // readers the window closed.
      return RunningReader{.outDir = dir_,
                           .stateDir = state_,
                           .indexDir = state_,
                           .publicKeyHex = kPublicKey,
                           .receiveLoop = [] {},
                           .close = [this] { ++closes_; }};
    });
  }
  // The background reader's state as it publishes it anew: a change of the
  // directory the viewer watches.
  void publish(const std::function<void(BackgroundReader&)>& change) {
    {
      // The change happens under mu_, so readState never returns a half-changed state.
      std::lock_guard lock(mu_);
      change(background_);
    }
    // The new content goes to a temporary name and is renamed over "state", so the watched
    // directory sees one replacement. The content is a rising counter, so each write differs even
    // when change alters nothing, as in publish([](BackgroundReader&) {}).
    const std::string tmp = path::Join({state_, "state.tmp"});
    ASSERT_TRUE(fs::WriteNewFile(tmp, std::to_string(++published_), 0600));
    ASSERT_EQ(::rename(tmp.c_str(), path::Join({state_, "state"}).c_str()), 0);
  }
  void end() {
    // held_ is cleared before the publish, so a window that re-reads on this change finds the
    // inbox free and no live state in one pass.
    held_ = false;
    publish([this](BackgroundReader&) { live_ = false; });
  }
  // isVisibleTo(&window_) tells whether the widget would show with the window, so the check also
  // works while the window itself is hidden.
  bool shownNow(const char* name) { return child<QWidget>(name)->isVisibleTo(&window_); }
  QPushButton* receiveHere() { return child<QPushButton>("receiveHere"); }

  // Guards background_ and live_, which readState reads on whatever thread the window calls it
  // from.
  std::mutex mu_;
  BackgroundReader background_;  // under mu_
  bool live_ = true;             // under mu_
  // Read by heldByAnother without mu_. It starts true, so a plain open() finds the inbox held and
  // views.
  std::atomic<bool> held_{true};
  // Atomic so the counts can be read by waitFor while the window's start and close run.
  std::atomic<int> starts_{0};
  std::atomic<int> closes_{0};
  // Plain string: tests set it before the open() or click that leads to a start.
  std::string startError_;
  int published_ = 0;
};

// With held_ true and a live state, the window views without calling the start. It lists the file
// stored before open and the one stored after.
TEST_F(ViewerTest, ViewsTheWholeInboxLiveWithTheBackgroundReadersState) {
  put("20250101-090000.txt", "stored before");
  open();
  EXPECT_TRUE(window_.viewing());
  EXPECT_EQ(starts_, 0) << "no reader of its own: no key, no nym-client, no lock";
  ASSERT_TRUE(listed());
  EXPECT_EQ(rows().size(), 1);
  putListed("20250101-090001.txt", "stored while open");

  EXPECT_TRUE(status().startsWith("Background reader: Connected -- waiting for submissions."))
      << status().toStdString();
  EXPECT_TRUE(status().contains("2025-01-01 08:00"));
  // The key shown comes from the background state, not kPublicKey, because no reader was started.
  EXPECT_EQ(child<ElidedLabel>("keyLabel")->fullText(), QString(64, 'b'));
  ASSERT_TRUE(child<QPushButton>("copyAddr")->isEnabled());
  QTest::mouseClick(child<QPushButton>("copyAddr"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bg.Addr@Gw");
  EXPECT_FALSE(shownNow("stopBanner"));

  // Read marks are kept as when receiving.
  clickRow(0);
  // The marks land in state_, which is the indexDir given in shared(), the same place a receiving
  // window writes them.
  EXPECT_EQ(fs::ReadFile(path::Join({state_, kReadMarksName})).value_or(""),
            "20250101-090001.txt\n");
  // Closing a viewer starts nothing, closes nothing and does not count as stopped for good.
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(closes_, 0);
  EXPECT_FALSE(window_.stoppedForGood());
}

// held_ is false, so the window tries a start. The in-use failure must turn into viewing rather
// than a failure message.
TEST_F(ViewerTest, AStartThatFindsTheInboxInUseViewsIt) {
  // Taken between the look and the start.
  held_ = false;
  startError_ = "inbox " + dir_ + " is in use by another quorvel-reader";
  open();
  EXPECT_EQ(starts_, 1);
  EXPECT_TRUE(window_.viewing());
  EXPECT_FALSE(status().startsWith("Failed to start")) << status().toStdString();
  ASSERT_TRUE(listed());
}

// Only an in-use failure falls back to viewing. Any other start error is reported, and the window
// does not view.
TEST_F(ViewerTest, OtherStartFailuresAreShownAsBefore) {
  held_ = false;
  startError_ = "nym-client did not start";
  open();
  EXPECT_FALSE(window_.viewing());
  EXPECT_EQ(status(), "Failed to start: nym-client did not start");
}

TEST_F(ViewerTest, ArrivalsNotifyWithTheCountOnly) {
  open();
  // The window is hidden before the arrival. The notice records only the count, here 1, and
  // nothing of the message text.
  window_.hide();
  ASSERT_TRUE(listed());
  putListed("20250101-090000.txt", "secret words");
  ASSERT_TRUE(waitFor([&] { return !calls_.notified.empty(); }));
  EXPECT_EQ(calls_.notified, std::vector<int>{1});
}

TEST_F(ViewerTest, StoppedAndChangedAddressKeepTheirBanners) {
  open();
  ASSERT_TRUE(listed());
  // The first change leads to the address banner naming both the new and the old address.
  publish([](BackgroundReader& b) { b.address = "New.Addr@Gw"; });
  ASSERT_TRUE(waitFor([&] { return shownNow("addressBanner"); }));
  EXPECT_TRUE(child("addressText")->text().contains("New.Addr@Gw"));
  EXPECT_TRUE(child("addressText")->text().contains("Bg.Addr@Gw"));

  // Because this window did not start the reader, the stop banner offers Receive here and not Try
  // again.
  publish([](BackgroundReader& b) { b.link = reader::LinkState::kStopped; });
  ASSERT_TRUE(waitFor([&] { return shownNow("stopBanner"); }));
  EXPECT_TRUE(child("stopText")->text().startsWith("The background reader has stopped"));
  EXPECT_FALSE(child<QPushButton>("copyAddr")->isEnabled()) << "a dead address is not offered";
  EXPECT_TRUE(receiveHere()->isVisibleTo(&window_));
  EXPECT_FALSE(child<QPushButton>("tryAgain")->isVisibleTo(&window_));
  // One alarm each, however often the state is written again.
  publish([](BackgroundReader& b) { b.lastArrival = "09:00"; });
  // Waiting for the arrival time in the status proves the third write was read before checking
  // that the alarms are still one of each.
  ASSERT_TRUE(waitFor([&] { return status().contains("09:00"); }));
  EXPECT_EQ(calls_.alarms, (std::vector<Alarm>{Alarm::kAddressChanged, Alarm::kStopped}));

  // A connected link hides the stop banner and offers the address for copying again.
  publish([](BackgroundReader& b) { b.link = reader::LinkState::kConnected; });
  ASSERT_TRUE(waitFor([&] { return !shownNow("stopBanner"); }));
  EXPECT_TRUE(child<QPushButton>("copyAddr")->isEnabled());
}

TEST_F(ViewerTest, EndOfTheBackgroundReaderOffersReceiveHere) {
  open();
  ASSERT_TRUE(listed());
  end();
  ASSERT_TRUE(waitFor([&] { return shownNow("stopBanner"); }));
  EXPECT_TRUE(child("stopText")->text().startsWith("The background reader has ended"));
  // An end raises the same single kStopped alarm as a stop.
  EXPECT_EQ(calls_.alarms, std::vector<Alarm>{Alarm::kStopped});
  EXPECT_FALSE(child<QPushButton>("copyAddr")->isEnabled());
  ASSERT_TRUE(receiveHere()->isEnabled());

  // Receive here calls the start. With startError_ empty the start succeeds, so starts_ becomes 1
  // and the window stops viewing.
  QTest::mouseClick(receiveHere(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !window_.viewing(); }));
  EXPECT_EQ(starts_, 1);
  EXPECT_FALSE(shownNow("stopBanner"));
  // The key shown is now kPublicKey from the RunningReader.
  EXPECT_EQ(child<ElidedLabel>("keyLabel")->fullText(), QString::fromStdString(kPublicKey));
  ASSERT_TRUE(waitFor([&] { return child<QPushButton>("copyAddr")->isEnabled(); }));
  EXPECT_EQ(child<ElidedLabel>("addrLabel")->fullText(), "Own.Addr@Gw");
  // The inbox stays as it was listed, and now follows this reader.
  putListed("20250101-090000.txt", "received here");
  // Later writes in the reader's directory are this window's own.
  publish([](BackgroundReader&) {});
  // From here the window's own hooks decide. A stop now offers Try again and hides Receive here.
  hooks_.linkf(reader::LinkState::kStopped, "");
  ASSERT_TRUE(waitFor([&] { return shownNow("stopBanner"); }));
  EXPECT_TRUE(child<QPushButton>("tryAgain")->isVisibleTo(&window_));
  EXPECT_FALSE(receiveHere()->isVisibleTo(&window_));
  EXPECT_TRUE(window_.close());
  // Closing the window called the started reader's close exactly once.
  EXPECT_EQ(closes_, 1);
}

TEST_F(ViewerTest, ReceiveHereWhenAnotherReaderTookTheInboxStaysAViewer) {
  open();
  ASSERT_TRUE(listed());
  end();
  ASSERT_TRUE(waitFor([&] { return receiveHere()->isEnabled(); }));
  // This start fails as in use, so the window keeps viewing and enables Receive here again.
  startError_ = "data dir /d is in use by another quorvel-reader";
  QTest::mouseClick(receiveHere(), Qt::LeftButton);
  // starts_ == 1 alone could hold before the window has handled the failure. Also waiting for the
  // enabled button waits for that handling.
  ASSERT_TRUE(waitFor([&] { return starts_ == 1 && receiveHere()->isEnabled(); }));
  EXPECT_TRUE(window_.viewing());
  EXPECT_TRUE(events().join('\n').contains("Another quorvel-reader took the inbox meanwhile"));
  // The one that took it publishes, and the viewer follows it.
  held_ = true;
  // live_ changes inside the publish, so it changes under mu_ together with the new address.
  publish([this](BackgroundReader& b) {
    live_ = true;
    b.address = "Other.Addr@Gw";
  });
  ASSERT_TRUE(waitFor([&] { return !shownNow("stopBanner"); }));
  EXPECT_EQ(child<ElidedLabel>("addrLabel")->fullText(), "Other.Addr@Gw");
}

// The end of the receiving process is learnt from the kernel, without a
// change of its published state: a reader killed leaves a stale state behind.
TEST_F(ViewerTest, AKilledReaderShowsAsEnded) {
  // The child only pauses, so its pid stands for a live reader process until it is killed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  {
    std::lock_guard lock(mu_);
    // The pid is placed in the published state before open(), so the first view already carries
    // it.
    background_.pid = child;
  }
  open();
  ASSERT_TRUE(listed());
  ASSERT_FALSE(shownNow("stopBanner"));
  {
    // What the state file says once its reader is gone: nothing live.
    std::lock_guard lock(mu_);
    // live_ and held_ change without a publish, so no file changes. Only the process's end can
    // bring up the banner.
    live_ = false;
  }
  held_ = false;
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // Reaping the child leaves no zombie with that pid.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_TRUE(waitFor([&] { return shownNow("stopBanner"); }));
  // this-> is needed because the local pid_t named child hides the fixture's child().
  EXPECT_TRUE(this->child("stopText")->text().startsWith("The background reader has ended"));
}

TEST_F(ViewerTest, TwoViewersOnOneInboxBothFollowIt) {
  open();
  ReaderWindow second;
  second.setSharedInbox(shared());
  // held_ is true, so the second window must view. A call to its start fails the test.
  second.startWith([](const reader::Hooks&) -> Result<RunningReader> {
    ADD_FAILURE() << "a viewer starts no reader";
    return Fail(Error("no"));
  });
  ASSERT_TRUE(second.viewing());
  put("20250101-090000.txt", "first");
  putListed("20250101-090001.txt", "second");
  auto* other = second.findChild<QTreeView*>("list");
  // The second window lists on its own, so the test waits until it shows both files.
  ASSERT_TRUE(
      waitFor([&] { return other->model() != nullptr && other->model()->rowCount() == 2; }));
  // Each marks a different one read: neither undoes the other's mark.
  clickRow(1);
  QTest::mouseClick(other->viewport(), Qt::LeftButton, {},
                    other->visualRect(other->model()->index(0, 0)).center());
  QStringList marks =
      QString::fromStdString(fs::ReadFile(path::Join({state_, kReadMarksName})).value_or(""))
          .split('\n', Qt::SkipEmptyParts);
  // Sorted because the two windows may write their marks in either order.
  marks.sort();
  EXPECT_EQ(marks, QStringList({"20250101-090000.txt", "20250101-090001.txt"}));
  EXPECT_TRUE(second.close());
  EXPECT_TRUE(window_.close());
}

}  // namespace
}  // namespace quorvel::app

namespace quorvel::app {
namespace {

// Fails the test on any look at the key file.
class KeyGuard : public EnvWrapper {
 public:
  // Every override checks the path and then forwards to the default Env, so behaviour is unchanged
  // apart from counting.
  explicit KeyGuard(std::string keyFile) : EnvWrapper(Env::Default()), key_(std::move(keyFile)) {}
  Result<int> open(const std::string& p, int flags, mode_t mode) override {
    check(p, "open");
    return EnvWrapper::open(p, flags, mode);
  }
  Result<std::size_t> readInto(const std::string& p, std::span<std::uint8_t> out) override {
    check(p, "readInto");
    return EnvWrapper::readInto(p, out);
  }
  Result<std::string> readFile(const std::string& p) override {
    check(p, "readFile");
    return EnvWrapper::readFile(p);
  }
  Result<struct stat> stat(const std::string& p) override {
    check(p, "stat");
    return EnvWrapper::stat(p);
  }
  Result<struct stat> lstat(const std::string& p) override {
    check(p, "lstat");
    return EnvWrapper::lstat(p);
  }
  Result<bool> exists(const std::string& p) override {
    check(p, "exists");
    return EnvWrapper::exists(p);
  }
  int calls = 0;  // calls made through this Env

 private:
  // Each call counts. The test fails only when the path string equals key_ exactly.
  void check(const std::string& p, const char* op) {
    ++calls;
    if (p == key_) ADD_FAILURE() << "the viewer " << op << "s the key file " << p;
  }
  std::string key_;
};

TEST(ViewerKeyTest, TheViewerNeverOpensTheKeyFile) {
  char tmpl[] = "/tmp/quorvel-viewer-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  reader::Config asked;
  asked.DataDir = root + "/data";
  // resolveDefaults supplies OutDir and KeyFile from the given DataDir. Both are used below.
  Result<reader::Config> cfg = reader::resolveDefaults(asked);
  ASSERT_TRUE(cfg);
  // The key's directory is created as well, because the lock, the published state and the read
  // marks all live there in this test.
  for (const std::string& d : {cfg->DataDir, cfg->OutDir, path::Dir(cfg->KeyFile)}) {
    ASSERT_TRUE(fs::MkdirAll(d, 0700)) << d;
  }
  ASSERT_TRUE(fs::WriteNewFile(cfg->KeyFile, std::string(64, '1') + "\n", 0600));
  ASSERT_TRUE(fs::WriteNewFile(path::Join({cfg->OutDir, "20250101-090000.txt"}), "hello", 0600));

  // A receiving reader elsewhere: a process that holds the key's directory
  // and has published its state.
  int ready[2];
  // The pipe lets the parent wait until the child has tried for the lock.
  ASSERT_EQ(::pipe(ready), 0);
  const std::string keyDir = path::Dir(cfg->KeyFile);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(keyDir.c_str(), O_RDONLY | O_DIRECTORY);
    // The child locks the key's directory through a directory fd and reports 'y' only once the
    // exclusive lock is held.
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    (void)!::write(ready[1], held ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, 'y');
  reader::ReaderState state;
  state.link = reader::ReaderState::Link::kConnected;
  // value() is taken because formatting a recipient of the right length is expected to succeed
  // here.
  state.address = nym::FormatRecipient(std::string(nym::RecipientLen, '\x07')).value();
  state.publicKeyHex = std::string(64, 'c');
  state.startedUnix = 1735718400;
  // holder is the locking child, so its end can mark the end of receiving.
  state.holder = holder;
  state.inbox = cfg->OutDir;
  ASSERT_TRUE(reader::writeReaderState(cfg->KeyFile, state));

  {
    // The scope ends the window and the Env before the directory tree is removed.
    KeyGuard env(cfg->KeyFile);
    ReaderWindow window;
    // sharedInbox builds the real SharedInbox from the config, with its file access routed through
    // env.
    window.setSharedInbox(sharedInbox(*cfg, env));
    window.startWith([](const reader::Hooks&) -> Result<RunningReader> {
      ADD_FAILURE() << "the viewer starts no reader: that would load the key";
      return Fail(Error("no"));
    });
    EXPECT_TRUE(window.viewing());
    auto* list = window.findChild<QTreeView*>("list");
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 1; }));
    EXPECT_TRUE(window.findChild<QLabel*>("statusLabel")
                    ->text()
                    .startsWith("Background reader: Connected"));
    EXPECT_EQ(window.findChild<ElidedLabel*>("keyLabel")->fullText(), QString(64, 'c'));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    // Clicking the row writes read marks into the key's directory, which acts as the index
    // directory here.
    EXPECT_TRUE(fs::ReadFile(path::Join({keyDir, kReadMarksName})));
    EXPECT_GT(env.calls, 0) << "the viewer's files went through the Env";

    // The holder's end is seen as the end of receiving.
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ASSERT_TRUE(
        waitFor([&] { return window.findChild<QWidget*>("stopBanner")->isVisibleTo(&window); }));
    EXPECT_TRUE(window.close());
  }
  (void)fs::RemoveAll(root);
}

}  // namespace
}  // namespace quorvel::app
