// SPDX-License-Identifier: GPL-3.0-or-later
// Listing, stat and whole-file reads go through the Env like every other
// file-system call: a failure injected there reaches each caller's result
// whole, with its errno, rather than being passed by or turned into text.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"
#include "reader/last_address.h"
#include "reader/store/dir_lock.h"
#include "reader/store/inbox_index.h"
#include "reader/store/inbox_removal.h"
#include "reader/store/inbox_scan.h"
#include "reader/store/storage.h"
#include "reader/store/storage_write.h"
#include "tests/storage/fault_fs.h"

namespace quorvel::reader {
namespace {

using testing::FaultFs;

class EnvCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-envcalls-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    inbox_ = root_ + "/inbox";
    state_ = root_ + "/state";
    ASSERT_TRUE(fs::MkdirAll(inbox_, 0700));
    ASSERT_TRUE(fs::MkdirAll(state_, 0700));
    // An index of one entry, its text and a kept address: every caller
    // below has something to read.
    ASSERT_TRUE(fs::WriteNewFile(inbox_ + "/" + kText, "hello", 0600));
    ASSERT_TRUE(appendIndexEntry(state_, {kText, {}, ""}));
    ASSERT_TRUE(keepLastAddress(state_, "addr.one@gw"));
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  static constexpr const char* kText = "20250101-000000.txt";
  std::string root_, inbox_, state_;
};

TEST_F(EnvCallsTest, EachCallerReportsAFailedCallWithItsErrno) {
  struct Row {
    const char* op;
    const char* caller;
    std::function<Status(Env&)> call;
  };
  const auto status = [](auto result) -> Status {
    if (!result) return Fail(std::move(result).error());
    return {};
  };
  const std::vector<Row> rows = {
      {"listDir", "listInbox", [&](Env& e) { return status(listInbox(inbox_, e)); }},
      {"readAt", "readIndexEntries", [&](Env& e) { return status(readIndexEntries(state_, e)); }},
      {"readFile", "readLastAddress", [&](Env& e) { return status(readLastAddress(state_, e)); }},
      {"fstat", "appendIndexEntry",
       [&](Env& e) {
         return appendIndexEntry(state_, {"20250101-000001.txt", {}, ""}, e);
       }},
      {"lstat", "appendIndexEntry",
       [&](Env& e) {
         return appendIndexEntry(state_, {"20250101-000001.txt", {}, ""}, e);
       }},
      {"readAt", "appendIndexEntry",
       [&](Env& e) {
         return appendIndexEntry(state_, {"20250101-000001.txt", {}, ""}, e);
       }},
      {"readAt", "removeIndexEntries",
       [&](Env& e) { return removeIndexEntries(state_, kText, e); }},
      {"fstat", "lockReaderDirectories",
       [&](Env& e) { return status(lockReaderDirectories("", inbox_, state_, e)); }},
      {"stat", "makeDataDir", [&](Env& e) { return makeDataDir(root_ + "/data", e); }},
      {"removeAt", "removeInboxFiles",
       [&](Env& e) -> Status {
         RemovedFiles r = removeInboxFiles(inbox_, {kText}, e);
         if (!r.failed.empty()) return Fail(std::move(r.failed.front()));
         return {};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.caller) + " with " + row.op + " failing");
    FaultFs fault;
    fault.failOps = {row.op};
    fault.failErrno = EACCES;
    const Status s = row.call(fault);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().Is(std::errc::permission_denied)) << s.error().message();
    EXPECT_NE(s.error().message().find("injected"), std::string::npos) << s.error().message();
  }
  // Nothing the failures touched was lost.
  auto names = listInbox(inbox_);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{kText});
  auto entries = readIndexEntries(state_);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u);
}

// The scans that cannot fail as a whole: a file that cannot be looked at
// counts nothing, and a temporary that cannot be looked at stays.
TEST_F(EnvCallsTest, ScansTakeTheirLooksThroughTheEnv) {
  const std::string tmp = inbox_ + "/" + std::string(kTempPrefix) + "abc123";
  ASSERT_TRUE(fs::WriteNewFile(tmp, "partial", 0600));

  FaultFs fault;
  fault.failOps = {"lstatAt"};
  std::vector<StoredSubmission> subs = {{kText, "20250101-000000", 0, kText, {}, ""}};
  measureSubmissions(inbox_, subs, fault);
  EXPECT_EQ(subs[0].bytes, 0u);
  removeStaleTemporaries(inbox_, fault);
  EXPECT_EQ(::access(tmp.c_str(), F_OK), 0);

  measureSubmissions(inbox_, subs);
  EXPECT_EQ(subs[0].bytes, 5u);
  removeStaleTemporaries(inbox_);
  EXPECT_NE(::access(tmp.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace quorvel::reader
