// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds on one submission: how many attachments are stored, and a stop
// asked for in the middle of one. What is not stored stays in the whole text.
#include <string>

#include "fault_fs.h"
#include "storage_fixture.h"

namespace quorvel::reader::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

TEST_F(StorageTest, AttachmentsPastTheLimitAreCountedNotStored) {
  std::string text = "m";
  for (int i = 0; i < kMaxAttachments + 3; ++i) text += "\n---FILE:a---";
  text += "\nYQ==";  // the data of the last block, which is skipped
  FaultFs fast;
  fast.skipSyncs = true;
  save(text, env(&fast));
  Files stored = files();
  EXPECT_EQ(stored.size(), 2u + kMaxAttachments);
  EXPECT_EQ(stored[kTs + ".complete.txt"], text);
  ASSERT_EQ(events_.size(), 2u + kMaxAttachments);
  EXPECT_EQ(events_[kMaxAttachments], expand("attachment {T}-a-999|0"));
  EXPECT_EQ(events_.back(), expand(keptWhole("3 attachments over the limit of 1000 skipped")));
}

TEST_F(StorageTest, StopEndsTheSubmissionAfterTheFileAtHand) {
  const std::string text = "m\n---FILE:a---\nYQ==\n---FILE:b---\nYg==\n---FILE:c---\nYw==";
  bool stop = false;
  StorageEnv e = env();
  e.stopRequested = [&] { return stop; };
  // Stores the text and the first attachment, then asks for the stop, as
  // Close would while that attachment is stored.
  const auto storeStoppingAfterTheFirstAttachment = [&](std::string_view submission) {
    SubmissionStore store(inbox_, submission, e);
    record(store.Next().value());
    record(store.Next().value());
    stop = true;
    while (auto notes = store.Next()) record(*notes);
  };
  storeStoppingAfterTheFirstAttachment(text);
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-a", "a"}, {"{T}.complete.txt", text}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m", "attachment {T}-a|1",
                                   keptWhole("stopped by shutdown before the last attachment")}));

  // A stop after the last file leaves nothing to keep.
  resetInbox();
  stop = false;
  storeStoppingAfterTheFirstAttachment("m\n---FILE:a---\nYQ==");
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-a", "a"}}));
}

}  // namespace
}  // namespace quorvel::reader::testing
