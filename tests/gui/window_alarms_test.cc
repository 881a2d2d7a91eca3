// SPDX-License-Identifier: GPL-3.0-or-later
// Alarms the operator cannot miss: receiving stopped for good (with "Try
// again"), an inbox address that changed, a weak confinement, and "Show in
// folder" with its warning and its failures.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>

#include "app/gui/elided_label.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

// Tests call startCounting() or startOK() first and then drive the window through hooks_. The
// start here lets a test tell the first start from later ones that Try again makes.
class WindowAlarmsTest : public ReaderWindowTest {
 protected:
  QWidget* banner(const char* name) { return child<QWidget>(name); }
  bool shownNow(const char* name) { return banner(name)->isVisibleTo(&window_); }
  // A start that counts its calls and the closes of what it started; the
  // second and later calls fail while `failAgain` is set.
  void startCounting() {
    // The first start always succeeds. Later ones either fail or emit "New.Addr@Gw", which is why
    // that address appears after a successful retry.
    window_.startWith([this](const reader::Hooks& hooks) -> Result<RunningReader> {
      const int n = ++starts_;
      // The calling thread is recorded so a test can check that a retry runs off the test's
      // thread.
      startThreads_.push_back(std::this_thread::get_id());
      // For example, with failAgain_ set, start 2 fails and the window stays stopped.
      if (n > 1 && failAgain_) return Fail(Error("nym-client did not start"));
      if (n > 1) hooks.Emit(reader::event::Address{"New.Addr@Gw"});
      return RunningReader{.outDir = dir_,
                           .stateDir = state_,
                           .indexDir = state_,
                           .publicKeyHex = kPublicKey,
                           .receiveLoop = [] {},
                           .close = [this] { ++closes_; }};
    });
  }

  std::atomic<int> starts_{0};
  std::atomic<int> closes_{0};
  std::atomic<bool> failAgain_{false};
  std::vector<std::thread::id> startThreads_;
};

TEST_F(WindowAlarmsTest, StopShowsALastingBannerAndTheAddressAsDead) {
  startCounting();
  hooks_.Emit(reader::event::Address{"Id.Enc@Gw"});
  EXPECT_FALSE(shownNow("stopBanner"));
  // weakConfinement_ is left unset here, so no confine banner shows.
  EXPECT_FALSE(shownNow("confineBanner")) << "full confinement needs no word";
  EXPECT_FALSE(window_.stoppedForGood());
  // The reason text given with the stop must appear after the fixed stop message in the banner.
  hooks_.linkf(reader::LinkState::kStopped, "nym-client keeps ending");
  ASSERT_TRUE(shownNow("stopBanner"));
  EXPECT_TRUE(child("stopText")
                  ->text()
                  .startsWith("Stopped -- not receiving submissions. nym-client keeps ending"))
      << child("stopText")->text().toStdString();
  EXPECT_TRUE(child<QPushButton>("tryAgain")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("copyAddr")->isEnabled()) << "a dead address is not offered";
  EXPECT_FALSE(child<ElidedLabel>("addrLabel")->isEnabled());
  EXPECT_EQ(calls_.alarms, std::vector<Alarm>{Alarm::kStopped});
  EXPECT_TRUE(window_.stoppedForGood());
  // Twenty log events follow, so the stop banner must last beyond a run of events.
  for (int i = 0; i < 20; ++i) hooks_.Emit(reader::event::Log{"later event"});
  EXPECT_TRUE(shownNow("stopBanner")) << "events do not push it away";
  // The alarm's body must carry neither part of the address nor the reason text.
  for (const char* secret : {"Id.Enc", "nym-client"}) {
    EXPECT_FALSE(alarmBody(Alarm::kStopped).contains(secret));
  }
}

TEST_F(WindowAlarmsTest, TryAgainStartsANewReaderOffTheEventThread) {
  startCounting();
  hooks_.Emit(reader::event::Address{"Id.Enc@Gw"});
  hooks_.linkf(reader::LinkState::kStopped, "");
  QTest::mouseClick(child<QPushButton>("tryAgain"), Qt::LeftButton);
  // The click closes the stopped reader at once, before the new start is waited for.
  EXPECT_EQ(closes_, 1) << "the stopped reader is closed first";
  ASSERT_TRUE(waitFor([&] { return !shownNow("stopBanner"); }));
  EXPECT_EQ(starts_, 2);
  // Entry 1 is the retry's thread. Entry 0 belongs to the first start.
  EXPECT_NE(startThreads_.at(1), std::this_thread::get_id());
  EXPECT_FALSE(window_.stoppedForGood());
  ASSERT_TRUE(waitFor([&] { return child<QPushButton>("copyAddr")->isEnabled(); }));
  EXPECT_EQ(child<ElidedLabel>("addrLabel")->fullText(), "New.Addr@Gw");
  EXPECT_TRUE(window_.close());
  EXPECT_EQ(closes_, 2) << "the new reader is closed with the window";
}

TEST_F(WindowAlarmsTest, TryAgainThatFailsSaysWhyAndStaysStopped) {
  startCounting();
  failAgain_ = true;
  hooks_.linkf(reader::LinkState::kStopped, "");
  QTest::mouseClick(child<QPushButton>("tryAgain"), Qt::LeftButton);
  // Try again is enabled again only once the failed retry has been handled.
  ASSERT_TRUE(waitFor([&] { return child<QPushButton>("tryAgain")->isEnabled(); }));
  EXPECT_EQ(child("stopText")->text(), "Failed to start again: nym-client did not start");
  EXPECT_TRUE(shownNow("stopBanner"));
  // A failed retry leaves the window stopped for good.
  EXPECT_TRUE(window_.stoppedForGood());
  EXPECT_TRUE(window_.close());
}

TEST_F(WindowAlarmsTest, ChangedAddressShowsBothAndOffersTheNewOne) {
  startCounting();
  hooks_.Emit(reader::event::Address{"New.Addr@Gw"});
  hooks_.Emit(reader::event::AddressChanged{"Old.Addr@Gw", "New.Addr@Gw"});
  ASSERT_TRUE(shownNow("addressBanner"));
  const QString text = child("addressText")->text();
  EXPECT_TRUE(text.contains("Sources must be given the new one: New.Addr@Gw"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Old.Addr@Gw")) << text.toStdString();
  EXPECT_TRUE(events().last().contains("sources must be given the new address New.Addr@Gw"));
  EXPECT_EQ(calls_.alarms, std::vector<Alarm>{Alarm::kAddressChanged});
  // Both addresses contain "Addr", so the body names neither the old nor the new one.
  EXPECT_FALSE(alarmBody(Alarm::kAddressChanged).contains("Addr"));
  QTest::mouseClick(child<QPushButton>("copyNewAddr"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "New.Addr@Gw");
  EXPECT_FALSE(window_.stoppedForGood()) << "a changed address is no stop";
  // Dismissing hides the address banner. This banner does not stay like the stop banner.
  QTest::mouseClick(child<QPushButton>("dismissAddress"), Qt::LeftButton);
  EXPECT_FALSE(shownNow("addressBanner"));
}

TEST_F(WindowAlarmsTest, WeakConfinementStaysInABanner) {
  weakConfinement_ = "no signal scoping (kernel lacks Landlock ABI 6)";
  startOK();
  ASSERT_TRUE(shownNow("confineBanner"));
  const QString text = child("confineText")->text();
  EXPECT_TRUE(text.startsWith("Weak confinement: no signal scoping (kernel lacks Landlock ABI 6)"))
      << text.toStdString();
  // The banner names the option that would make weak confinement refuse to start.
  EXPECT_TRUE(text.contains("-require-confinement")) << text.toStdString();
  hooks_.Emit(reader::event::Log{"an event"});
  EXPECT_TRUE(shownNow("confineBanner")) << "events do not push it away";
}

TEST_F(WindowAlarmsTest, ShowInFolderWarnsOncePerRunAndSaysWhyItFailed) {
  submit("20250101-090000.txt", "see files", "20250101-090000", {"a.pdf"});
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  clickRow(0);
  auto* folder = child<QPushButton>("folderButton");
  // With acceptFolder_ false, the warning is declined and no folder opens.
  acceptFolder_ = false;
  QTest::mouseClick(folder, Qt::LeftButton);
  EXPECT_EQ(calls_.folderWarnings, 1);
  EXPECT_TRUE(calls_.folders.isEmpty()) << "declined";
  acceptFolder_ = true;
  QTest::mouseClick(folder, Qt::LeftButton);
  QTest::mouseClick(folder, Qt::LeftButton);
  // Three clicks asked twice: once for the declined click and once for the first accepted one. The
  // last click opened without asking.
  EXPECT_EQ(calls_.folderWarnings, 2) << "once accepted, not asked again in this run";
  EXPECT_EQ(calls_.folders.size(), 2);
  EXPECT_TRUE(calls_.failures.isEmpty());

  // From here, opening a folder fails. The failure is shown and also logged as an error event.
  calls_.folderFails = true;
  QTest::mouseClick(folder, Qt::LeftButton);
  EXPECT_EQ(calls_.failures, QStringList({"Show in folder: no program to open folders was found"}));
  EXPECT_EQ(events().last(), "error: Show in folder: no program to open folders was found");
  EXPECT_TRUE(folderWarningText().contains("previews"));
}

}  // namespace
}  // namespace quorvel::app
