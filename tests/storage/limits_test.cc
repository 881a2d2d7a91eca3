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
  saveSubmission(inbox_, hooks(), text, env(&fast));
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
  Hooks h = hooks();
  h.Attachment = [&, record = h.Attachment](const std::string& p, std::int64_t n) {
    record(p, n);
    stop = true;  // as Close would, while the first attachment is stored
  };
  saveSubmission(inbox_, h, text, e);
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-a", "a"}, {"{T}.complete.txt", text}}));
  EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m", "attachment {T}-a|1",
                                   keptWhole("stopped by shutdown before the last attachment")}));

  // A stop after the last file leaves nothing to keep.
  resetInbox();
  stop = false;
  saveSubmission(inbox_, h, "m\n---FILE:a---\nYQ==", e);
  EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-a", "a"}}));
}

}  // namespace
}  // namespace quorvel::reader::testing
