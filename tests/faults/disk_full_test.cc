// SPDX-License-Identifier: GPL-3.0-or-later
// Storage on a file system that is really full: a submission that does not
// fit is reported once with the system's own reason, leaves neither a
// temporary nor a partial file, and once space is freed the next one is
// stored whole.
#include <cerrno>
#include <chrono>
#include <map>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "process_helpers.h"
#include "reader/keys/seal.h"
#include "reader/store/storage.h"
#include "reader/store/submission_text.h"
#include "reader_fixture.h"
#include "small_tmpfs.h"
#include "tests/common/test_env.h"

namespace quorvel::faults {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The tmpfs is 256 KiB and the filler takes 224 KiB of it, so 32 KiB stay free, which is less than
// either 64 KiB payload used below.
constexpr std::size_t kFsBytes = std::size_t{256} * 1024;
constexpr std::size_t kFillerBytes = std::size_t{224} * 1024;  // leaves 32 KiB
// Every stored name starts with this stamp because storage reads a clock that never moves, so it
// is the same for all three stores.
const std::string kTs = "20240102-030405";

// Makes bytes that can be rebuilt and compared with what was sent: byte i is seed plus (i*31) mod
// 251, so i=9 gives seed+28, and since 31 and 251 share no factor the run repeats only every 251
// bytes.
std::string pattern(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 31 % 251);
  return s;
}

class DiskFull : public ::testing::Test {
 protected:
  // The test is skipped when the small tmpfs cannot be had; otherwise the inbox is its root, and
  // storage reads the fixed clock so the file names are known beforehand.
  void SetUp() override {
    fs_ = std::make_unique<SmallTmpfs>(scratch_.Sub("mnt", true), kFsBytes);
    if (!fs_->ok()) GTEST_SKIP() << "no private tmpfs on this machine: " << fs_->why();
    inbox_ = fs_->path();
    env_.sys = &stamped_;
  }

  // Strips the inbox and its slash, so with inbox /s/mnt the path /s/mnt/x.txt gives x.txt; the
  // path must lie directly in the inbox.
  std::string name(const std::string& p) const { return p.substr(inbox_.size() + 1); }

  // Clears the notes of the previous store, then sorts each note of this one into an event line or
  // an error in the order storage gave them; an empty attachment means none is sent.
  void store(const std::string& body, const std::string& attachment) {
    events_.clear();
    errors_.clear();
    std::vector<reader::Attachment> files;
    if (!attachment.empty()) files.push_back({"big.bin", attachment});
    const reader::StoreOutcome stored =
        reader::saveSubmission(inbox_, reader::BuildSubmissionText(body, files), env_);
    for (const reader::StoreNote& note : stored.notes) {
      if (const auto* t = std::get_if<reader::TextStored>(&note)) {
        events_.push_back("submission " + name(t->path));
      } else if (const auto* a = std::get_if<reader::AttachmentStored>(&note)) {
        events_.push_back("attachment " + name(a->path) + " " + std::to_string(a->size));
      } else {
        errors_.push_back(std::get<Error>(note));
      }
    }
  }

  // Maps each inbox file to its bytes; an unreadable one gets a marker, so the comparison fails
  // instead of stopping.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> out;
    for (const std::string& n : e2e::ListDir(inbox_)) {
      out[n] = fs::ReadFile(inbox_ + "/" + n).value_or("<unreadable>");
    }
    return out;
  }

  // fs_ is declared after scratch_, so it is destroyed first, while its mount point still exists.
  e2e::ScratchDir scratch_;
  std::unique_ptr<SmallTmpfs> fs_;
  std::string inbox_;
  quorvel::testing::FixedWallEnv stamped_{quorvel::Env::Default(),
                                          std::chrono::system_clock::from_time_t(1704164645)};
  reader::StorageEnv env_;
  std::vector<std::string> events_;
  std::vector<Error> errors_;
};

TEST_F(DiskFull, ReportedOnceLeavesNothingAndRecoversWhenFreed) {
  // This is the system's own wording for ENOSPC, so the checks do not hang on any fixed text.
  const std::string noSpace = Error::FromErrno(ENOSPC).message();
  const std::string filler = pattern(kFillerBytes, 'f');
  const std::string bigBody = pattern(std::size_t{64} * 1024, 'b');
  const std::string bigFile = pattern(std::size_t{64} * 1024, 'a');
  ASSERT_TRUE(fs::WriteNewFile(inbox_ + "/filler", filler, 0600));

  // The message text itself does not fit: nothing of it stays.
  store(bigBody, "");
  // A 64 KiB body cannot fit in 32 KiB: exactly one error, no event, and no temporary or partial
  // file.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0].message(), StartsWith("save submission: "));
  EXPECT_THAT(errors_[0].message(), HasSubstr(noSpace));
  EXPECT_TRUE(errors_[0].Is(std::errc::no_space_on_device));
  EXPECT_THAT(events_, IsEmpty());
  EXPECT_THAT(e2e::ListDir(inbox_), ElementsAre("filler"));

  // The text fits, its attachment does not, nor does the whole text: the
  // text stays, alone.
  store("short", bigFile);
  // Two errors come back: the attachment's own failure first, then the summary saying the text was
  // kept without it, which still carries ENOSPC.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_THAT(errors_[0].message(), StartsWith("save attachment \"big.bin\": "));
  EXPECT_THAT(errors_[0].message(), HasSubstr(noSpace));
  EXPECT_THAT(errors_[1].message(), HasSubstr("not stored whole (1 attachment not stored); "
                                              "whole text not kept: "));
  EXPECT_TRUE(errors_[1].Is(std::errc::no_space_on_device));
  EXPECT_THAT(events_, ElementsAre("submission " + kTs + ".txt"));
  EXPECT_THAT(e2e::ListDir(inbox_), ElementsAre(kTs + ".txt", "filler"));

  // Space freed: the next submission is stored whole.
  ASSERT_TRUE(fs::RemoveAll(inbox_ + "/filler"));
  // The clock has not moved, so the text name is taken and gets -1, while the attachment name is
  // free because the failed one left nothing.
  store(bigBody, bigFile);
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_THAT(events_,
              ElementsAre("submission " + kTs + "-1.txt", "attachment " + kTs + "-big.bin 65536"));
  std::map<std::string, std::string> want = {
      {kTs + ".txt", "short"}, {kTs + "-1.txt", bigBody}, {kTs + "-big.bin", bigFile}};
  // The maps are compared with == so that a failure prints only the message, not 64 KiB contents.
  EXPECT_TRUE(contents() == want) << "inbox differs from what was stored";
}

}  // namespace
}  // namespace quorvel::faults
