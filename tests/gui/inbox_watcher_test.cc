// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox followed on a thread of its own: one whole reading at the start,
// then only the seconds that files and index lines changed.
#include "app/gui/inbox_watcher.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"
#include "reader/store/inbox_index.h"

namespace quorvel::app {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

class InboxWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quorvel-watch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_TRUE(fs::MkdirAll(inbox(), 0700));
  }
  void TearDown() override {
    watcher_.reset();
    (void)fs::RemoveAll(root_);
  }
  std::string inbox() const { return root_ + "/inbox"; }
  std::string state() const { return root_ + "/state"; }
  // As the store writes: under a hidden name, then renamed into place.
  void store(const std::string& name) {
    const std::string tmp = path::Join({inbox(), ".tmp-" + name});
    ASSERT_TRUE(fs::WriteNewFile(tmp, "data", 0600));
    ASSERT_EQ(::rename(tmp.c_str(), path::Join({inbox(), name}).c_str()), 0);
  }
  void start() {
    watcher_ = std::make_unique<InboxWatcher>(inbox(), state(), [this](InboxUpdate u) {
      std::lock_guard lock(mu_);
      updates_.push_back(std::move(u));
      cv_.notify_all();
    });
  }
  // The next update, or a failed test after a long wait.
  InboxUpdate next() {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, 30s, [this] { return !updates_.empty(); })) {
      ADD_FAILURE() << "no update";
      return {};
    }
    InboxUpdate u = std::move(updates_.front());
    updates_.pop_front();
    return u;
  }
  // Updates until the seconds changed include `ts`; the last one.
  reader::SecondChange nextOf(const std::string& ts) {
    for (int i = 0; i < 20; ++i) {
      InboxUpdate u = next();
      EXPECT_FALSE(u.all) << "a whole reading instead of the change";
      for (auto& c : u.seconds) {
        if (c.time == ts) return c;
      }
    }
    ADD_FAILURE() << "no change of " << ts;
    return {};
  }

  std::string root_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<InboxUpdate> updates_;
  std::unique_ptr<InboxWatcher> watcher_;
};

TEST_F(InboxWatcherTest, ArrivalsAndRemovalsChangeOnlyTheirSecond) {
  store("20250101-000000.txt");
  store("20250101-000001.txt");
  ASSERT_TRUE(reader::appendIndexEntry(state(), {"20250101-000000.txt", {}, ""}));
  start();
  InboxUpdate first = next();
  ASSERT_TRUE(first.all);
  EXPECT_EQ(first.all->size(), 2u);
  EXPECT_FALSE(first.error);

  store("20250101-000002.txt");
  reader::SecondChange c = nextOf("20250101-000002");
  ASSERT_EQ(c.submissions.size(), 1u);
  EXPECT_EQ(c.submissions[0].text, "20250101-000002.txt");

  // An attachment named 1.txt, then its index line: regrouped by the index.
  store("20250101-000002-1.txt");
  store("20250101-000002.complete.txt");
  ASSERT_TRUE(reader::appendIndexEntry(
      state(), {"20250101-000002.txt", {"20250101-000002-1.txt"}, "20250101-000002.complete.txt"}));
  for (int i = 0; i < 20; ++i) {
    c = nextOf("20250101-000002");
    if (c.submissions.size() == 1 && !c.submissions[0].attachments.empty()) break;
  }
  ASSERT_EQ(c.submissions.size(), 1u);
  EXPECT_EQ(c.submissions[0].attachments, Names{"20250101-000002-1.txt"});
  EXPECT_EQ(c.submissions[0].wholeText, "20250101-000002.complete.txt");

  ASSERT_EQ(::unlink(path::Join({inbox(), "20250101-000001.txt"}).c_str()), 0);
  c = nextOf("20250101-000001");
  EXPECT_TRUE(c.submissions.empty());

  // Links and hidden files are never listed.
  ASSERT_EQ(::symlink("/etc/passwd", path::Join({inbox(), "20250101-000003.txt"}).c_str()), 0);
  store("20250101-000004.txt");
  c = nextOf("20250101-000004");
  std::lock_guard lock(mu_);
  for (const InboxUpdate& u : updates_) {
    for (const auto& s : u.seconds) EXPECT_TRUE(s.submissions.empty()) << s.time;
  }
}

TEST_F(InboxWatcherTest, AskedRescanReadsWholeAndAMissingInboxIsAnError) {
  start();
  ASSERT_TRUE(next().all);
  watcher_->rescan();
  ASSERT_TRUE(next().all);
  watcher_.reset();
  ASSERT_TRUE(fs::RemoveAll(inbox()));
  start();
  InboxUpdate u = next();
  ASSERT_TRUE(u.error);
  EXPECT_TRUE(u.all && u.all->empty());
}

}  // namespace
}  // namespace quorvel::app
