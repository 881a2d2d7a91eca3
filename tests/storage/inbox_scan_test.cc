// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the inbox back: every name the store makes belongs again to the
// submission that stored it, with its index line or, after a crash, without
// one; and the listing that follows changes one second at a time agrees with
// a whole reading.
#include "reader/store/inbox_scan.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "common/path.h"
#include "reader/store/inbox_listing.h"
#include "reader/store/storage_names.h"
#include "storage_fixture.h"

namespace quorvel::reader::testing {
namespace {

using Names = std::vector<std::string>;

// The part of a StoredSubmission the cases compare. The defaulted == compares text, attachments
// and wholeText, and an empty text marks a group that no text file claims.
struct Shown {
  std::string text;
  Names attachments;
  std::string wholeText;
  bool operator==(const Shown&) const = default;
};

// Keeps the order groupInbox returns, so the tests check the order as well as the grouping.
std::vector<Shown> grouped(const Names& names, const std::vector<IndexEntry>& index) {
  std::vector<Shown> out;
  for (const StoredSubmission& s : groupInbox(names, index)) {
    out.push_back({s.text, s.attachments, s.wholeText});
  }
  return out;
}

TEST(GroupInbox, FilesBelongToTheSubmissionThatStoredThem) {
  const std::string ts = "20260101-120000";
  // The whole-text name of the second's first text file. It is used where a submission kept its
  // text whole.
  const std::string whole = wholeTextName(ts + ".txt", 0);
  const struct {
    const char* what;
    Names names;
    std::vector<IndexEntry> index;
    // The expected groups, newest second first and, within a second, the higher counter first
    // (ts-1.txt before ts.txt). Files that no text can claim without guessing, such as -a.pdf
    // beside two texts with no index, gather in a group with an empty text.
    std::vector<Shown> want;
  } cases[] = {
      {"an attachment named 1.txt, indexed",
       {ts + ".txt", ts + "-1.txt"},
       {{ts + ".txt", {ts + "-1.txt"}, ""}},
       {{ts + ".txt", {ts + "-1.txt"}, ""}}},
      {"the same files without an index: two texts, nothing guessed",
       {ts + ".txt", ts + "-1.txt"},
       {},
       {{ts + "-1.txt", {}, ""}, {ts + ".txt", {}, ""}}},
      {"two submissions in one second, indexed",
       {ts + ".txt", ts + "-1.txt", ts + "-a.pdf", ts + "-b.pdf"},
       {{ts + ".txt", {ts + "-b.pdf"}, ""}, {ts + "-1.txt", {ts + "-a.pdf"}, ""}},
       {{ts + "-1.txt", {ts + "-a.pdf"}, ""}, {ts + ".txt", {ts + "-b.pdf"}, ""}}},
      {"two in one second without an index: the files stay apart",
       {ts + ".txt", ts + "-1.txt", ts + "-a.pdf", whole},
       {},
       {{ts + "-1.txt", {}, ""}, {ts + ".txt", {}, whole}, {"", {ts + "-a.pdf"}, ""}}},
      {"one text in its second takes that second's files",
       {ts + ".txt", ts + "-b.pdf", ts + "-a.pdf", "20260101-115959.txt"},
       {},
       {{ts + ".txt", {ts + "-a.pdf", ts + "-b.pdf"}, ""}, {"20260101-115959.txt", {}, ""}}},
      {"deleted by hand: the rest of an entry stays, an empty one goes",
       {ts + "-a.pdf"},
       {{ts + ".txt", {ts + "-a.pdf", ts + "-gone"}, ""}, {"20250101-000000.txt", {}, ""}},
       {{"", {ts + "-a.pdf"}, ""}}},
      {"the whole text is listed with its submission; no time stamp, no submission",
       {ts + ".txt", whole, "notes.txt", "2026-01-01.txt"},
       {{ts + ".txt", {}, whole}},
       {{ts + ".txt", {}, whole}}},
      {"only the whole text left: still listed",
       {whole},
       {{ts + ".txt", {}, whole}},
       {{"", {}, whole}}},
      {"newest first across runs, older index entries first in the file",
       {"20240101-000000.txt", "20260101-000000.txt", "20250101-000000.txt"},
       {{"20240101-000000.txt", {}, ""}},
       {{"20260101-000000.txt", {}, ""},
        {"20250101-000000.txt", {}, ""},
        {"20240101-000000.txt", {}, ""}}},
  };
  // Each case prints its description on failure.
  for (const auto& c : cases) EXPECT_EQ(grouped(c.names, c.index), c.want) << c.what;
}

TEST(InboxNames, EveryNameTheStoreMakesParsesBack) {
  const std::string ts = timestamp(kFixedTime);
  for (std::uint64_t n : {0, 1, 2, 10, 999999999}) {
    const std::string text = textName(ts, n);
    EXPECT_EQ(timeStampOf(text), ts) << text;
    EXPECT_EQ(textCounter(text), static_cast<int>(n)) << text;
    for (std::uint64_t m : {0, 1, 7}) {
      const std::string whole = wholeTextName(text, m);
      EXPECT_EQ(wholeTextOwner(whole), text) << whole;
      // A whole-text name is not itself a text name, so textCounter gives -1 for it.
      EXPECT_EQ(textCounter(whole), -1) << whole;
    }
    for (const char* name : {"a.pdf", "x", ".profile", "notes.", "complete.txt"}) {
      // An attachment is never taken for a whole text, even one named complete.txt.
      const std::string attachment = attachmentName(ts, name, n);
      EXPECT_EQ(timeStampOf(attachment), ts) << attachment;
      EXPECT_EQ(wholeTextOwner(attachment), "") << attachment;
    }
  }
  // Not text names: no time stamp, a suffix after .txt, a counter with a leading zero, a counter
  // of ten digits, and a name with nothing before .complete.txt.
  for (const char* other : {"", "notes.txt", "20260101-120000.txt.bak", "20260101-120000-01.txt",
                            "20260101-120000-1234567890.txt", ".complete.txt"}) {
    EXPECT_EQ(textCounter(other), -1) << other;
    EXPECT_EQ(wholeTextOwner(other), "") << other;
  }
}

IndexEntry entryOf(const StoredFiles& f) {
  // Index lines hold base names. An empty wholeText stays empty and is not passed to path::Base.
  IndexEntry e{path::Base(f.text), {}, f.wholeText.empty() ? "" : path::Base(f.wholeText)};
  for (const std::string& a : f.attachments) e.attachments.push_back(path::Base(a));
  return e;
}

Shown shownOf(const IndexEntry& e) { return {e.text, e.attachments, e.wholeText}; }

// Submissions stored in one second through the store itself, so that its
// naming, counters and name cleaning are what is read back.
TEST_F(StorageTest, StoredSubmissionsReadBackWithAndWithoutTheirIndexLines) {
  // The second text has duplicate names, a name that looks like a counted text, a path that climbs
  // out of the inbox and a right-to-left override. The third has a block header without its
  // closing dashes, so the store keeps it whole. The fourth has an attachment named like a whole
  // text.
  const std::vector<std::string> texts = {
      "a plain message",
      "with files\n---FILE:a.pdf---\nYQ==\n---FILE:a.pdf---\nYg==\n---FILE:1.txt---\nYw==\n"
      "---FILE:../../etc/passwd---\nZA==\n---FILE:evil\xe2\x80\xae"
      "fdp.exe---\nZQ==\n",
      "not stored whole\n---FILE:x\nstray text\n---FILE:b.bin---\nYQ==",
      "an attachment that looks like a whole text\n---FILE:1.complete.txt---\nYQ==\n",
  };
  std::vector<IndexEntry> index;
  index.reserve(texts.size());
  for (const std::string& t : texts) {
    index.push_back(entryOf(save(t, env())));
  }
  // The checks below need one submission, the third, with both a whole text and a stored
  // attachment (b.bin).
  ASSERT_FALSE(index[2].wholeText.empty()) << "the fixture must keep a whole text";
  ASSERT_EQ(index[2].attachments.size(), 1u);
  auto names = listInbox(inbox_);
  ASSERT_TRUE(names);

  std::vector<Shown> want;
  // All four are stored in one second, so later ones get higher counters and are listed first;
  // hence the reversed index.
  for (auto it = index.rbegin(); it != index.rend(); ++it) want.push_back(shownOf(*it));
  EXPECT_EQ(grouped(*names, index), want);

  // A crash after the files and before the last index line: the files of
  // the last submission stay together as one, by elimination, and the
  // others keep theirs.
  std::vector<IndexEntry> torn(index.begin(), index.end() - 1);
  // Without the last index line, the last submission's text is the only one left unclaimed, and
  // the unclaimed files join it.
  EXPECT_EQ(grouped(*names, torn), want);

  // No index at all (a crash on the first store, or an index lost): the
  // texts of a shared second stand alone and nothing is given to the wrong
  // one; the first text's whole-text form cannot be an attachment's.
  const std::vector<Shown> alone = grouped(*names, {});
  for (const Shown& s : alone) {
    // The group with no text may gather the unclaimed attachments. Only texts must not receive a
    // file.
    if (s.text.empty()) continue;
    EXPECT_TRUE(s.attachments.empty()) << s.text;
  }
}

TEST_F(StorageTest, OneSubmissionWithoutItsIndexLineKeepsItsWholeText) {
  save("hi\n---FILE:x\nnote\n---FILE:a---\nYQ==");
  auto names = listInbox(inbox_);
  ASSERT_TRUE(names);
  // The text, its whole text (the malformed "---FILE:x" block kept it whole) and attachment a.
  ASSERT_EQ(names->size(), 3u);
  // With a single text in its second, that text takes both the attachment and the whole text, even
  // with no index.
  EXPECT_EQ(
      grouped(*names, {}),
      std::vector<Shown>({{textName(kTs, 0), {kTs + "-a"}, wholeTextName(textName(kTs, 0), 0)}}));
}

TEST(InboxListing, ChangesOneSecondAtATimeAgreeWithAWholeReading) {
  const Names names = {"20250101-000000.txt",   "20250101-000000-a.pdf", "20250101-000001.txt",
                       "20250101-000001-1.txt", "20250101-000002.txt",   "loose.bin"};
  InboxListing listing;
  // Three changes, one per time stamp (000000, 000001, 000002). loose.bin has no time stamp and
  // belongs to no second.
  listing.reset(names, {{"20250101-000001.txt", {"20250101-000001-1.txt"}, ""}});
  EXPECT_EQ(listing.takeChanges().size(), 3u);
  EXPECT_EQ(listing.all(),
            groupInbox(names, {{"20250101-000001.txt", {"20250101-000001-1.txt"}, ""}}));

  // These steps touch seconds 000002, 000000 and 000003, and loose.bin. Removing loose.bin changes
  // no second, so three changes follow.
  listing.addName("20250101-000002-late.bin");
  listing.removeName("20250101-000000-a.pdf");
  listing.removeName("loose.bin");
  listing.addIndexEntry({"20250101-000003.txt", {}, "20250101-000003.complete.txt"});
  listing.addName("20250101-000003.txt");
  listing.addName("20250101-000003.complete.txt");
  const auto changes = listing.takeChanges();
  ASSERT_EQ(changes.size(), 3u) << "only the seconds touched";
  // Changes come in ascending order of their second.
  EXPECT_EQ(changes[0].time, "20250101-000000");
  // Removing its only attachment leaves the submission in place with no attachments.
  EXPECT_EQ(changes[0].submissions.at(0).attachments, Names{});
  EXPECT_EQ(changes[1].submissions.at(0).attachments, Names{"20250101-000002-late.bin"});
  // The index entry, added before its files, links the whole text to its text.
  EXPECT_EQ(changes[2].submissions.at(0).wholeText, "20250101-000003.complete.txt");
  // takeChanges empties the pending set.
  EXPECT_TRUE(listing.takeChanges().empty());

  // 000000.txt was the last file of its second, so the change reports that second with no
  // submissions, and all() keeps the other three seconds.
  listing.removeName("20250101-000000.txt");
  const auto gone = listing.takeChanges();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_TRUE(gone[0].submissions.empty());
  EXPECT_EQ(listing.all().size(), 3u);
}

}  // namespace
}  // namespace quorvel::reader::testing
