// SPDX-License-Identifier: GPL-3.0-or-later
// Files are durable before they are reported, failures leave nothing behind,
// and a failure ends only the file at hand.
#include <fcntl.h>
#include <unistd.h>

#include "fault_fs.h"
#include "storage_fixture.h"

namespace quorvel::reader::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

const std::string kTwoAttachments = "m\n---FILE:a---\nYQ==\n---FILE:b---\nYg==";

// The trace interleaves FaultFs operation names with the notes the store yields, so the expected
// order proves each file's last file-system call comes before its note is reported.
TEST_F(StorageTest, DurableBeforeReported) {
  std::vector<std::string> trace;
  FaultFs traced;
  traced.trace = &trace;
  // One attachment gives two stored files: the text, then attachment "a".
  SubmissionStore store(inbox_, "m\n---FILE:a---\nYQ==", env(&traced));
  // Next() yields an optional list of notes and the loop ends on an empty optional; each batch is
  // appended after the calls made to produce it.
  while (auto notes = store.Next()) {
    for (const StoreNote& note : *notes) {
      if (std::holds_alternative<TextStored>(note)) trace.push_back("Submission");
      if (std::holds_alternative<AttachmentStored>(note)) trace.push_back("Attachment");
    }
  }
  // The seven calls for one file: create a temporary, write it, flush it, close it, check the
  // target name, move it without replacing anything, then flush the directory.
  const std::vector<std::string> oneFile = {"createTemp", "writeAll",      "sync",   "close",
                                            "exists",     "moveNoReplace", "syncDir"};
  std::vector<std::string> want = oneFile;
  want.push_back("Submission");
  // The attachment repeats the same seven calls after the text's note.
  want.insert(want.end(), oneFile.begin(), oneFile.end());
  want.push_back("Attachment");
  EXPECT_EQ(trace, want);
}

// Fails each call of a two-attachment store in turn and checks what is kept, what is reported and
// that a later submission still works.
TEST_F(StorageTest, EveryFailingCallIsReportedAndLeavesNoTrace) {
  std::vector<std::string> ops;
  FaultFs counting;
  counting.trace = &ops;
  // A clean run first counts the calls and records their names, so ops[n - 1] names call n in the
  // runs below.
  save(kTwoAttachments, env(&counting));
  // With 21 calls this is 7: calls 1–7 belong to the text, 8–14 to "a" and 15–21 to "b".
  const int perFile = counting.calls / 3;
  ASSERT_EQ(counting.calls, 21) << "a successful store makes seven calls per file";

  const Files all = {{"{T}.txt", "m"}, {"{T}-a", "a"}, {"{T}-b", "b"}};
  const Events reported = {"submission {T}.txt|m", "attachment {T}-a|1", "attachment {T}-b|1"};
  // Indexed by the failing file: if the text fails, nothing is stored or reported; if an
  // attachment fails, the other two files stay and the whole text is kept as {T}.complete.txt.
  const struct {
    const char* error;
    Files files;
    Events events;
  } phases[] = {
      {"save submission: ", {}, {}},
      {"save attachment \"a\": ",
       {{"{T}.txt", "m"}, {"{T}-b", "b"}, {"{T}.complete.txt", kTwoAttachments}},
       {"submission {T}.txt|m", "attachment {T}-b|1"}},
      {"save attachment \"b\": ",
       {{"{T}.txt", "m"}, {"{T}-a", "a"}, {"{T}.complete.txt", kTwoAttachments}},
       {"submission {T}.txt|m", "attachment {T}-a|1"}},
  };
  // The final names by file index, used in the warning for a failed directory flush.
  const char* stored[] = {"{T}.txt", "{T}-a", "{T}-b"};
  for (int n = 1; n <= counting.calls; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " " + ops[n - 1]);
    resetInbox();
    FaultFs faulty;
    // Only call n fails, with the default EIO.
    faulty.failAt = n;
    save(kTwoAttachments, env(&faulty));
    // For example, n = 10 gives 9 / 7 = 1, which is attachment "a".
    const int file = (n - 1) / perFile;
    ASSERT_FALSE(errors_.empty());
    EXPECT_TRUE(errors_[0].Is(std::errc::io_error));
    Events others;
    // events_ mixes reports with error events prefixed "error "; only the reports are compared.
    for (const auto& e : events_) {
      if (!e.starts_with("error ")) others.push_back(e);
    }
    // syncDir is each file's seventh call (7, 14 or 21), so the move has already happened.
    if (ops[n - 1] == "syncDir") {
      // The file is in place: it is kept and reported, with a warning.
      EXPECT_EQ(files(), expand(all));
      EXPECT_EQ(others, expand(reported));
      // Only the warning: nothing was lost, so no kept-whole note follows.
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_TRUE(errors_[0].message().starts_with("stored " + inbox_ + "/" + expand(stored[file]) +
                                                   ", but it may not survive a crash: "))
          << errors_[0].message();
      // Said without the attachment's path, which carries its sender's name.
      if (file > 0) {
        const std::string& quiet = errors_[0].quietMessage();
        EXPECT_TRUE(quiet.starts_with("stored an attachment, but it may not survive a crash: "))
            << quiet;
        // The quiet form must not hold the stored name at all.
        EXPECT_EQ(quiet.find(expand(stored[file])), std::string::npos) << quiet;
      }
    } else {
      const auto& phase = phases[file];
      EXPECT_TRUE(errors_[0].message().starts_with(phase.error)) << errors_[0].message();
      EXPECT_EQ(others, expand(phase.events));
      EXPECT_EQ(files(), expand(phase.files));  // no temporaries, nothing unreported
      if (file > 0) {
        // The second error goes with the kept-whole event, which is the last event.
        EXPECT_EQ(errors_[0].quietMessage(), "save attachment (name left out): input/output error");
        ASSERT_EQ(errors_.size(), 2u);
        EXPECT_EQ(events_.back(), expand(keptWhole("1 attachment not stored")));
      } else {
        // A failed text leaves nothing to keep whole, so there is only the one error.
        EXPECT_EQ(errors_.size(), 1u);
      }
    }

    // The next submission is stored as usual.
    events_.clear();
    // Run without a FaultFs, to show a failure ends only the submission at hand.
    save("later");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_TRUE(events_[0].starts_with("submission ")) << events_[0];
  }
}

// The text is stored cleanly, then every createTemp fails, so both the attachment and the
// whole-text copy fail.
TEST_F(StorageTest, WholeTextThatCannotBeKeptIsSaid) {
  // The text file goes in; nothing after it can be created.
  FaultFs faulty;
  SubmissionStore store(inbox_, "m\n---FILE:a---\nYQ==", env(&faulty));
  // value() requires the first batch, which holds the text's note.
  record(store.Next().value());
  // Set only after the first Next(), so the text's own calls are not touched.
  faulty.failOps = {"createTemp"};
  while (auto notes = store.Next()) record(*notes);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(errors_[0].message().starts_with("save attachment \"a\": "));
  EXPECT_TRUE(errors_[1].message().starts_with(
      "submission " + inbox_ + "/" + kTs +
      ".txt not stored whole (1 attachment not stored); whole text not kept: injected "))
      << errors_[1].message();
  // The second error keeps the errno of the call that failed.
  EXPECT_TRUE(errors_[1].Is(std::errc::io_error));
}

// Unlike one failed call in an attachment, a check that fails on every call ends at the text: one
// error event, no attachments tried, and no files left.
TEST_F(StorageTest, StatusQueryThatKeepsFailingEndsTheSubmission) {
  FaultFs denied;
  denied.failOps = {"exists"};
  denied.failErrno = EACCES;
  save(kTwoAttachments, env(&denied));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_TRUE(events_[0].starts_with("error save submission: ")) << events_[0];
  EXPECT_TRUE(errors_[0].Is(std::errc::permission_denied));
  EXPECT_EQ(files(), Files{});
}

TEST_F(StorageTest, InboxRemovedIsReportedAndLaterSubmissionsAreStored) {
  // Removing the inbox makes the next save fail with ENOENT.
  ASSERT_EQ(::rmdir(inbox_.c_str()), 0);
  save("lost");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_TRUE(events_[0].starts_with("error save submission: ")) << events_[0];
  EXPECT_TRUE(errors_[0].Is(std::errc::no_such_file_or_directory));

  // Once the inbox is back, the next submission is stored in full.
  ASSERT_EQ(::mkdir(inbox_.c_str(), 0700), 0);
  events_.clear();
  save("kept\n---FILE:a---\nYQ==");
  EXPECT_EQ(events_, expand(Events{"submission {T}.txt|kept", "attachment {T}-a|1"}));
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "kept"}, {"{T}-a", "a"}}));
}

// Only the first two names, the prefix plus six letters or digits, are removed. Five or seven
// characters, a '.', a name without the prefix, the bare prefix, and a directory (shown by files()
// as "<other>") all stay.
TEST_F(StorageTest, RemoveStaleTemporariesTakesOnlyLeftoverTemporaries) {
  for (const char* name :
       {".quorvel-tmp-Ab12Z9", ".quorvel-tmp-zzzzzz", ".quorvel-tmp-Ab12Z", ".quorvel-tmp-Ab12Z9x",
        ".quorvel-tmp-Ab.2Z9", "20240101-000000.txt", ".quorvel-tmp-"}) {
    ASSERT_TRUE(fs::WriteNewFile(inbox_ + "/" + name, "x", 0600));
  }
  ASSERT_EQ(::mkdir((inbox_ + "/.quorvel-tmp-ABCDEF").c_str(), 0700), 0);
  removeStaleTemporaries(inbox_);
  EXPECT_EQ(files(), (Files{{".quorvel-tmp-Ab12Z", "x"},
                            {".quorvel-tmp-Ab12Z9x", "x"},
                            {".quorvel-tmp-Ab.2Z9", "x"},
                            {"20240101-000000.txt", "x"},
                            {".quorvel-tmp-", "x"},
                            {".quorvel-tmp-ABCDEF", "<other>"}}));
}

TEST_F(StorageTest, TemporaryLeftByACrashIsRemoved) {
  // A store that stops after writing, as in a crash: the data stays under its
  // temporary name, and only there.
  FaultFs crashing;
  // With the move and the cleanup removal both failing, the written temporary can be neither moved
  // into place nor removed.
  crashing.failOps = {"moveNoReplace", "remove"};
  save("m", env(&crashing));
  auto left = files();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.begin()->first.starts_with(".quorvel-tmp-")) << left.begin()->first;
  EXPECT_EQ(left.begin()->second, "m");
  struct stat st;
  ASSERT_EQ(::stat((inbox_ + "/" + left.begin()->first).c_str(), &st), 0);
  // Even a leftover temporary is readable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  removeStaleTemporaries(inbox_);
  EXPECT_EQ(files(), Files{});
}

}  // namespace
}  // namespace quorvel::reader::testing
