// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox index keeps what was stored together, whatever the names hold,
// and a line torn by a crash never becomes an entry nor spoils the next one.
#include "reader/store/inbox_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"
#include "fault_fs.h"

namespace quorvel::reader {
namespace {

class InboxIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-index-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    state_ = root_ + "/state";
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  std::string indexFile() const { return path::Join({state_, kInboxIndexName}); }
  void appendRaw(std::string_view bytes) {
    ASSERT_TRUE(fs::MkdirAll(state_, 0700));
    const int fd = ::open(indexFile().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(fs::WriteAll(fd, bytes, "index"));
    ::close(fd);
  }
  std::vector<IndexEntry> read() {
    auto entries = readIndexEntries(state_);
    EXPECT_TRUE(entries) << entries.error().message();
    return entries ? *entries : std::vector<IndexEntry>{};
  }

  std::string root_;
  std::string state_;
};

const IndexEntry kPlain{"20260101-120000.txt", {}, ""};
const IndexEntry kWithFiles{
    "20260101-120000-1.txt", {"20260101-120000-1.txt-x", "20260101-120000-1.txt"}, ""};
// Names may hold any byte but '/' and NUL: separators, line ends, escapes.
const IndexEntry kHostileNames{
    "20260101-120001.txt",
    {"20260101-120001-a\tb", "20260101-120001-end\nend", "20260101-120001-%41 100%",
     "20260101-120001-\x7f\x01 \xe2\x80\xae"},
    "20260101-120001-whole.txt"};

TEST_F(InboxIndexTest, EntriesComeBackAsAppendedInOrder) {
  EXPECT_TRUE(read().empty()) << "no index yet is an empty one";
  for (const IndexEntry& e : {kPlain, kWithFiles, kHostileNames}) {
    ASSERT_TRUE(appendIndexEntry(state_, e));
  }
  EXPECT_EQ(read(), (std::vector<IndexEntry>{kPlain, kWithFiles, kHostileNames}));

  struct stat st {};
  ASSERT_EQ(::stat(indexFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(state_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InboxIndexTest, EveryEntryIsOneLine) {
  const std::string line = formatIndexLine(kHostileNames);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto back = parseIndexLine(line);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, kHostileNames);
}

TEST_F(InboxIndexTest, TornLastLineIsNoEntryAndTheNextAppendStandsAlone) {
  ASSERT_TRUE(appendIndexEntry(state_, kPlain));
  const std::string whole = formatIndexLine(kWithFiles);
  // Every cut of a line before its "end" field is complete.
  for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string torn = whole.substr(0, cut);
    ASSERT_TRUE(fs::RemoveAll(indexFile()));
    appendRaw(formatIndexLine(kPlain) + torn);
    EXPECT_EQ(read(), std::vector<IndexEntry>{kPlain});
    ASSERT_TRUE(appendIndexEntry(state_, kHostileNames));
    EXPECT_EQ(read(), (std::vector<IndexEntry>{kPlain, kHostileNames}));
  }
  // A line that lacks only its line feed holds the whole entry: the next
  // append ends it.
  ASSERT_TRUE(fs::RemoveAll(indexFile()));
  appendRaw(formatIndexLine(kPlain) + whole.substr(0, whole.size() - 1));
  EXPECT_EQ(read(), std::vector<IndexEntry>{kPlain});
  ASSERT_TRUE(appendIndexEntry(state_, kHostileNames));
  EXPECT_EQ(read(), (std::vector<IndexEntry>{kPlain, kWithFiles, kHostileNames}));
}

TEST_F(InboxIndexTest, LinesOfAnyOtherFormAreSkipped) {
  const std::string bad[] = {
      "\n",
      "2\t20260101-120000.txt\t\tend\n",      // another version
      "1\t\t\tend\n",                         // no text file
      "1\t20260101-120000.txt\tend\n",        // a field short
      "1\t20260101-120000.txt\t\t\tend\n",    // an empty attachment
      "1\t20260101-120000.txt\t\t%4\tend\n",  // a cut escape
      "1\t20260101-120000.txt\t\t%zz\tend\n",
      "1\t20260101-120000 .txt\t\tend\n",  // a raw byte that is always escaped
      // Written by a receive side that may be compromised: nothing but a
      // plain name of the inbox is taken.
      "1\t..%2Fprivkey.hex\t\tend\n",
      "1\t%2Fetc%2Fpasswd\t\tend\n",
      "1\t20260101-120000.txt\t..\tend\n",
      "1\t20260101-120000.txt\t\t.\tend\n",
      "1\t20260101-120000.txt\t\tsub%2F20260101-120000-a\tend\n",
      "1\t20260101-120000.txt\t\t20260101-120000-a%00b\tend\n",
      "1\t" + std::string(256, 'a') + "\t\tend\n",
      "1\t20260101-120000.txt\t\t" + std::string(kMaxIndexLine, 'a') + "\tend\n",
  };
  for (const std::string& line : bad) appendRaw(line);
  ASSERT_TRUE(appendIndexEntry(state_, kWithFiles));
  EXPECT_EQ(read(), std::vector<IndexEntry>{kWithFiles});
}

// What a compromised receive side could leave in place of the index: the
// window must neither follow it nor wait on it.
TEST_F(InboxIndexTest, AnIndexThatIsNoRegularFileIsNotRead) {
  ASSERT_TRUE(fs::MkdirAll(state_, 0700));
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_TRUE(fs::WriteNewFile(elsewhere, formatIndexLine(kPlain), 0600));
  struct Case {
    const char* name;
    std::function<int()> make;
  };
  const Case cases[] = {
      {"FIFO", [&] { return ::mkfifo(indexFile().c_str(), 0600); }},
      {"link", [&] { return ::symlink(elsewhere.c_str(), indexFile().c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fs::RemoveAll(indexFile()));
    ASSERT_EQ(c.make(), 0);
    EXPECT_FALSE(readIndexEntries(state_));
    EXPECT_FALSE(removeIndexEntries(state_, kPlain.text));
  }
}

TEST_F(InboxIndexTest, RemovalTakesOutThatEntryAndKeepsEveryOtherLine) {
  EXPECT_TRUE(removeIndexEntries(state_, kPlain.text)) << "no index: nothing to remove";
  ASSERT_TRUE(appendIndexEntry(state_, kPlain));
  appendRaw("not an entry\n");
  ASSERT_TRUE(appendIndexEntry(state_, kWithFiles));
  ASSERT_TRUE(appendIndexEntry(state_, kHostileNames));
  ASSERT_TRUE(appendIndexEntry(state_, kWithFiles));  // named twice: both go

  ASSERT_TRUE(removeIndexEntries(state_, kWithFiles.text));
  EXPECT_EQ(read(), (std::vector<IndexEntry>{kPlain, kHostileNames}));
  auto raw = fs::ReadFile(indexFile());
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, formatIndexLine(kPlain) + "not an entry\n" + formatIndexLine(kHostileNames));
  struct stat st {};
  ASSERT_EQ(::stat(indexFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(removeIndexEntries(state_, kHostileNames.text));
  ASSERT_TRUE(appendIndexEntry(state_, kWithFiles));
  EXPECT_EQ(read(), (std::vector<IndexEntry>{kPlain, kWithFiles}));
}

// The receive task appends while the window removes: a removal renames a
// new index over the one an append may have opened.
TEST_F(InboxIndexTest, AppendsDuringRemovalsAreNeverLost) {
  constexpr int kAppends = 300;
  std::vector<IndexEntry> appended;
  appended.reserve(kAppends);
  for (int i = 0; i < kAppends; ++i) appended.push_back({"kept-" + std::to_string(i), {}, ""});
  std::thread remover([this] {
    for (int i = 0; i < kAppends; ++i) {
      const IndexEntry victim{"gone-" + std::to_string(i), {}, ""};
      EXPECT_TRUE(appendIndexEntry(state_, victim));
      EXPECT_TRUE(removeIndexEntries(state_, victim.text));
    }
  });
  for (const IndexEntry& e : appended) EXPECT_TRUE(appendIndexEntry(state_, e));
  remover.join();
  std::vector<std::string> texts;
  for (const IndexEntry& e : read()) texts.push_back(e.text);
  std::vector<std::string> want;
  want.reserve(appended.size());
  for (const IndexEntry& e : appended) want.push_back(e.text);
  EXPECT_EQ(texts, want);
}

// A failed write or rewrite is reported with the index's path and leaves
// the index as it was: no entry half in, none half out, no new copy behind.
TEST_F(InboxIndexTest, FailedWritesReportedAndLeaveTheIndexAsItWas) {
  ASSERT_TRUE(appendIndexEntry(state_, kPlain));
  const struct {
    const char* op;
    std::string message;
    bool append;
  } cases[] = {
      {"open", "injected " + indexFile() + ": input/output error", true},
      {"lock", "lock " + indexFile() + ": input/output error", true},
      {"writeAll", "injected " + indexFile() + ": input/output error", true},
      {"writeAll", "rewrite index: injected " + indexFile() + ".new: input/output error", false},
      {"sync", "rewrite index: injected " + indexFile() + ".new: input/output error", false},
      {"rename", "rewrite index: injected " + indexFile() + ": input/output error", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.append ? " in an append" : " in a removal"));
    testing::FaultFs env;
    env.failOps = {c.op};
    Status s = c.append ? appendIndexEntry(state_, kWithFiles, env)
                        : removeIndexEntries(state_, kPlain.text, env);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), c.message);
    EXPECT_TRUE(s.error().Is(std::errc::io_error));
    EXPECT_EQ(fs::ReadFile(indexFile()).value_or(""), formatIndexLine(kPlain));
    EXPECT_FALSE(fs::ReadFile(indexFile() + ".new"));
  }
}

TEST_F(InboxIndexTest, UnreadableIndexFails) {
  ASSERT_TRUE(fs::MkdirAll(indexFile(), 0700));  // a directory in its place
  EXPECT_FALSE(readIndexEntries(state_));
  EXPECT_FALSE(appendIndexEntry(state_, kPlain));
  EXPECT_FALSE(removeIndexEntries(state_, kPlain.text));
}

}  // namespace
}  // namespace quorvel::reader
