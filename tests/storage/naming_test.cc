// SPDX-License-Identifier: GPL-3.0-or-later
// Names in the inbox: time stamps, counters, and names that are taken.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "fault_fs.h"
#include "reader/store/storage_names.h"
#include "storage_fixture.h"
#include "tests/common/default_ignorables.h"

namespace quorvel::reader::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

void writeFile(const std::string& p, const std::string& content) {
  ASSERT_TRUE(fs::WriteNewFile(p, content, 0600));
}

TEST_F(StorageTest, SameSecondGetsCounter) {
  save("m1\n---FILE:a.txt---\nYQ==");
  save("m2\n---FILE:a.txt---\nYg==");
  save("m3\n---FILE:a.txt---\nYw==");
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m1"},
                                  {"{T}-1.txt", "m2"},
                                  {"{T}-2.txt", "m3"},
                                  {"{T}-a.txt", "a"},
                                  {"{T}-a-1.txt", "b"},
                                  {"{T}-a-2.txt", "c"}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m1", "attachment {T}-a.txt|1",
                                   "submission {T}-1.txt|m2", "attachment {T}-a-1.txt|1",
                                   "submission {T}-2.txt|m3", "attachment {T}-a-2.txt|1"}));
}

TEST_F(StorageTest, TakenNamesGetFreshNamesAndNothingIsReplaced) {
  ASSERT_EQ(::mkdir((inbox_ + "/" + kTs + ".txt").c_str(), 0700), 0);
  writeFile(inbox_ + "/" + kTs + "-report.pdf", "old");
  save("new\n---FILE:report.pdf---\nYQ==\n---FILE:x/report.pdf---\nYg==\n---FILE:1.txt---\nYw==");
  save("again");
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "<other>"},
                                  {"{T}-report.pdf", "old"},
                                  {"{T}-1.txt", "new"},
                                  {"{T}-report-1.pdf", "a"},
                                  {"{T}-report-2.pdf", "b"},
                                  {"{T}-1-1.txt", "c"},
                                  {"{T}-2.txt", "again"}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}-1.txt|new", "attachment {T}-report-1.pdf|1",
                                   "attachment {T}-report-2.pdf|1", "attachment {T}-1-1.txt|1",
                                   "submission {T}-2.txt|again"}));
}

TEST_F(StorageTest, CounterKeepsTheExtension) {
  const struct {
    const char* name;
    const char* second;
  } cases[] = {
      {"archive.tar.gz", "{T}-archive.tar-1.gz"},
      {".profile", "{T}-.profile-1"},
      {"notes.", "{T}-notes.-1"},
      {"noext", "{T}-noext-1"},
      {"/", "{T}--1"},
      {"..", "{T}-..-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetInbox();
    std::string block = std::string("\n---FILE:") + c.name + "---\nYQ==";
    save(fmt::format("m{}{}", block, block));
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[2], expand(std::string("attachment ") + c.second + "|1"));
    EXPECT_EQ(files()[expand(c.second)], "a");
  }
}

// No stored name shows other than it is: what would reverse, hide or break
// it becomes "_", every other character stays.
TEST_F(StorageTest, HostileNamesAreStoredPlain) {
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"evil\u202Efdp.exe", "{T}-evil_fdp.exe"},
      {"photo.jpg\u2028.desktop", "{T}-photo.jpg_.desktop"},
      {"\uFEFFreport\u2029.pdf", "{T}-_report_.pdf"},
      {"x\u200B\u2066y\u2069\u061C\u00AD.pdf", "{T}-x__y___.pdf"},
      {"a\tb\x1b[0m\x7f\u0085.txt", "{T}-a_b_[0m__.txt"},
      {"cat\U000E0041\U000E007F.png", "{T}-cat__.png"},
      {"r\u00E9sum\u00E9 \u6587\u4EF6 \U0001F642\u2764.pdf",
       "{T}-r\u00E9sum\u00E9 \u6587\u4EF6 \U0001F642\u2764.pdf"},
      // Blank fillers look like nothing in a file manager.
      {"\u3164\u115F.exe", "{T}-__.exe"},
      {"\xff\xfe.bin", "{T}-\xff\xfe.bin"},
  };
  std::string text = "m";
  Files want{{"{T}.txt", "m"}};
  for (const auto& c : cases) {
    text += "\n---FILE:" + c.name + "---\nYQ==";
    want[c.stored] = "a";
  }
  save(text);
  EXPECT_EQ(files(), expand(want));
  EXPECT_TRUE(errors_.empty()) << errors_.front().message();
}

// Every character a renderer may draw as nothing is replaced, the visible
// ones beside them stay.
TEST(PlainName, DefaultIgnorablesAreReplaced) {
  for (char32_t r : quorvel::testing::DefaultIgnorableSamples()) {
    EXPECT_EQ(plainName("a" + quorvel::testing::Utf8(r) + "b"), "a_b")
        << std::hex << static_cast<unsigned>(r);
  }
  for (char32_t r : quorvel::testing::kBesideDefaultIgnorables) {
    const std::string name = "a" + quorvel::testing::Utf8(r) + "b";
    EXPECT_EQ(plainName(name), name) << std::hex << static_cast<unsigned>(r);
  }
}

// A name longer than the file system takes is stored all the same, cut
// between two characters before its extension, and its counters fit too.
TEST_F(StorageTest, LongNameIsShortenedKeepingItsExtension) {
  std::string eacute;
  for (int i = 0; i < 148; ++i) eacute += "\u00E9";
  const std::string name = eacute + ".pdf";  // 300 bytes
  const std::string block = "\n---FILE:" + name + "---\nYQ==";
  save("m" + block + block);
  const std::string first = "{T}-" + eacute.substr(0, 234) + ".pdf";
  const std::string second = "{T}-" + eacute.substr(0, 232) + "-1.pdf";
  EXPECT_EQ(expand(first).size(), 254u);
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {first, "a"}, {second, "a"}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m", "attachment " + first + "|1",
                                   "attachment " + second + "|1"}));

  // An extension as long as the rest is no extension: the whole name is cut.
  resetInbox();
  const std::string longExt = "a." + std::string(300, 'x');
  save("m\n---FILE:" + longExt + "---\nYQ==");
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-" + longExt.substr(0, 239), "a"}}));
}

// Creates an entry under each raced name right after the status query found
// the name free, as another process might.
class RacingFs final : public EnvWrapper {
 public:
  RacingFs() : EnvWrapper(Env::Default()) {}
  std::vector<std::string> raced;
  Result<bool> exists(const std::string& p) override {
    for (auto& r : raced) {
      if (!r.empty() && p.ends_with("/" + r)) {
        r.clear();
        Result<bool> free = target().exists(p);
        if (Status made = fs::WriteNewFile(p, "intruder", 0600); !made) return Fail(made.error());
        return free;
      }
    }
    return target().exists(p);
  }
};

TEST_F(StorageTest, EntryCreatedBetweenQueryAndWriteIsKept) {
  RacingFs racing;
  racing.raced = {kTs + ".txt", kTs + "-a.txt"};
  save("m\n---FILE:a.txt---\nYQ==", env(&racing));
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "intruder"},
                                  {"{T}-1.txt", "m"},
                                  {"{T}-a.txt", "intruder"},
                                  {"{T}-a-1.txt", "a"}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}-1.txt|m", "attachment {T}-a-1.txt|1"}));
}

// NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, before what it tests starts any
TEST_F(StorageTest, TimeStampIsUtcWhateverTheZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "XYZ-5", 1);  // five hours east of UTC, no zone files needed
  ::tzset();
  save("x");
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "x"}}));
}
// NOLINTEND(concurrency-mt-unsafe)

TEST_F(StorageTest, DefaultClockStampsTheCurrentUtcSecond) {
  const auto stamp = [] {
    // The clock the reader reads: time() lags it by up to a tick.
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return std::string(buf);
  };
  std::string before = stamp();
  save("x", StorageEnv{});
  std::string after = stamp();
  auto stored = files();
  ASSERT_EQ(stored.size(), 1u);
  const std::string name = stored.begin()->first;
  EXPECT_TRUE(name.ends_with(".txt") && name.size() == 19) << name;
  EXPECT_LE(before, name.substr(0, 15));
  EXPECT_GE(after, name.substr(0, 15));
}

// A name family costs one status query per file, across the submissions that
// share the counters, instead of one per name taken before.
TEST_F(StorageTest, FreeNameSearchResumesWhereTheFamilyLeftOff) {
  std::string text = "m";
  for (int i = 0; i < 50; ++i) text += "\n---FILE:a---";
  std::vector<std::string> ops;
  FaultFs traced;
  traced.trace = &ops;
  traced.skipSyncs = true;
  save(text, env(&traced));
  save(text, env(&traced));
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "exists"), 102);
  EXPECT_EQ(files().size(), 102u);
  EXPECT_EQ(events_[51], expand("submission {T}-1.txt|m"));
  EXPECT_EQ(events_.back(), expand("attachment {T}-a-99|0"));

  // Names stay exclusive when the counters lag behind the directory, and a
  // name freed by hand is not handed out again within the second.
  writeFile(inbox_ + "/" + kTs + "-2.txt", "by hand");
  ASSERT_EQ(::unlink((inbox_ + "/" + kTs + ".txt").c_str()), 0);
  events_.clear();
  save("n");
  EXPECT_EQ(events_, expand(Events{"submission {T}-3.txt|n"}));
  EXPECT_EQ(files()[kTs + "-2.txt"], "by hand");
}

TEST(NameCounters, ForgetEarlierStampsAndStayBounded) {
  NameCounters names;
  names.setStamp("20240102-030405");
  names.next("20240102-030405.txt") = 7;
  names.setStamp("20240102-030405");
  EXPECT_EQ(names.next("20240102-030405.txt"), 7u);
  names.setStamp("20240102-030406");
  EXPECT_EQ(names.size(), 0u);
  for (std::size_t i = 0; i < 3 * kMaxNameFamilies; ++i) names.next(std::to_string(i)) = 1;
  EXPECT_LE(names.size(), kMaxNameFamilies);
}

// vfat and exFAT refuse some characters; the attachment is stored under a
// name with them replaced, still never over another file.
TEST_F(StorageTest, NamesTheFileSystemRefusesGetPortableForms) {
  const auto vfatRefuses = [](const std::string& name) {
    return name.find_first_of("\"*:<>?\\|\x01") != std::string::npos || name.ends_with('.') ||
           name.ends_with(' ');
  };
  const struct {
    const char* name;
    int refuseErrno;
    const char* stored;
  } cases[] = {
      {"a:b?.txt", EPERM, "{T}-a_b_.txt"},
      {"a:b?.txt", EINVAL, "{T}-a_b_.txt"},
      {"q\"<>|*\x01.", EPERM, "{T}-q_______"},
      {"notes. ", EPERM, "{T}-notes__"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetInbox();
    FaultFs vfat;
    vfat.refusesName = vfatRefuses;
    vfat.refuseErrno = c.refuseErrno;
    save(std::string("m\n---FILE:") + c.name + "---\nYQ==", env(&vfat));
    EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {c.stored, "a"}}));
    EXPECT_EQ(events_,
              expand(Events{"submission {T}.txt|m", std::string("attachment ") + c.stored + "|1"}));
  }

  // A portable form that is taken gets a counter.
  resetInbox();
  writeFile(inbox_ + "/" + kTs + "-a_b", "old");
  FaultFs vfat;
  vfat.refusesName = vfatRefuses;
  save("m\n---FILE:a:b---\nYQ==\n---FILE:a:b---\nYg==", env(&vfat));
  EXPECT_EQ(
      files(),
      expand(Files{{"{T}.txt", "m"}, {"{T}-a_b", "old"}, {"{T}-a_b-1", "a"}, {"{T}-a_b-2", "b"}}));
}

TEST_F(StorageTest, RefusedNameWithNothingToReplaceIsNotStored) {
  FaultFs refusing;
  refusing.refusesName = [](const std::string& name) { return name.ends_with("-a"); };
  save("m\n---FILE:a---\nYQ==", env(&refusing));
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(errors_[0].message().starts_with("save attachment \"a\": link "));
  EXPECT_TRUE(errors_[0].Is(std::errc::operation_not_permitted));
  EXPECT_EQ(events_.back(), expand(keptWhole("1 attachment not stored")));
  EXPECT_EQ(files(),
            expand(Files{{"{T}.txt", "m"}, {"{T}.complete.txt", "m\n---FILE:a---\nYQ=="}}));
}

}  // namespace
}  // namespace quorvel::reader::testing
