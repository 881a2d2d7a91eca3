// SPDX-License-Identifier: GPL-3.0-or-later
// The submission text format: what files and hook calls a text gives.
#include <string>

#include "storage_fixture.h"

namespace quorvel::reader::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

// The text with its expected files and events; {T} stands for the kTs name, which the loop below
// uses directly for the kept-whole copy.
struct FormatCase {
  const char* what;
  std::string text;
  Files files;
  Events events;
  // What was not stored, when the whole text has to be kept beside the files.
  const char* notStored = nullptr;
};

TEST_F(StorageTest, SubmissionTextGivesFilesAndHookCalls) {
  // Built with a length, so the NUL byte stays in the string.
  const std::string nul("a\0b", 3);
  // As these cases show, a header is "---FILE:name---" on its own line after a line feed. A marker
  // line that is not such a header leaves text outside the attachments, so the whole text is kept.
  // The number in an attachment event is its decoded size in bytes.
  const FormatCase cases[] = {
      {"no marker", "hello", {{"{T}.txt", "hello"}}, {"submission {T}.txt|hello"}},
      {"one attachment",
       "hello\n---FILE:a.txt---\naGVsbG8=\n",
       {{"{T}.txt", "hello"}, {"{T}-a.txt", "hello"}},
       {"submission {T}.txt|hello", "attachment {T}-a.txt|5"}},
      {"marker without its line feed is message text",
       "---FILE:a.txt---\naGVsbG8=",
       {{"{T}.txt", "---FILE:a.txt---\naGVsbG8="}},
       {"submission {T}.txt|---FILE:a.txt---\naGVsbG8="}},
      {"text begins with the marker",
       "\n---FILE:a.txt---\naGVsbG8=",
       {{"{T}.txt", ""}, {"{T}-a.txt", "hello"}},
       {"submission {T}.txt|", "attachment {T}-a.txt|5"}},
      {"header without closing dashes",
       "hi\n---FILE:a.txt\naGVsbG8=",
       {{"{T}.txt", "hi"}},
       {"submission {T}.txt|hi"},
       "text outside the attachments"},
      {"header ending in CR is data",
       "hi\n---FILE:a.txt---\r\naGVsbG8=",
       {{"{T}.txt", "hi"}},
       {"submission {T}.txt|hi"},
       "text outside the attachments"},
      {"a marker line that is no header keeps the letter",
       "Dear editor,\n---FILE:see below\nThe documents prove it.",
       {{"{T}.txt", "Dear editor,"}},
       {"submission {T}.txt|Dear editor,"},
       "text outside the attachments"},
      {"text between the marker and the first header",
       "hi\n---FILE:x\nnote\n---FILE:a---\nYQ==",
       {{"{T}.txt", "hi"}, {"{T}-a", "a"}},
       {"submission {T}.txt|hi", "attachment {T}-a|1"},
       "text outside the attachments"},
      {"data over lines with CRs",
       "hi\n---FILE:a---\naGVs\r\nbG8=\r\n\n---FILE:b---\naG\nVsbG8=",
       {{"{T}.txt", "hi"}, {"{T}-a", "hello"}, {"{T}-b", "hello"}},
       {"submission {T}.txt|hi", "attachment {T}-a|5", "attachment {T}-b|5"}},
      {"bad data fails alone, the next block keeps its own data",
       "hi\n---FILE:bad.bin---\naGVs bG8=\n---FILE:b.txt---\nd29ybGQ=",
       {{"{T}.txt", "hi"}, {"{T}-b.txt", "world"}},
       {"submission {T}.txt|hi",
        "error attachment decode \"bad.bin\": illegal base64 data at input byte 4",
        "attachment {T}-b.txt|5"},
       "1 attachment not stored"},
      {"decode error offset counts the joined lines",
       "hi\n---FILE:m---\naGVs\nbG8 =",
       {{"{T}.txt", "hi"}},
       {"submission {T}.txt|hi",
        "error attachment decode \"m\": illegal base64 data at input byte 7"},
       "1 attachment not stored"},
      {"missing padding",
       "hi\n---FILE:m---\naGVsbG8",
       {{"{T}.txt", "hi"}},
       {"submission {T}.txt|hi", "error attachment decode \"m\": illegal base64 data *"},
       "1 attachment not stored"},
      {"empty attachments",
       "hi\n---FILE:e1---\n---FILE:e2---",
       {{"{T}.txt", "hi"}, {"{T}-e1", ""}, {"{T}-e2", ""}},
       {"submission {T}.txt|hi", "attachment {T}-e1|0", "attachment {T}-e2|0"}},
      {"empty name ends the block before it and opens none",
       "hi\njunk\n---FILE:a---\nYQ==\n---FILE:---\naGVsbG8=\n---FILE:c---\nYw==",
       {{"{T}.txt", "hi\njunk"}, {"{T}-a", "a"}, {"{T}-c", "c"}},
       {"submission {T}.txt|hi\njunk", "attachment {T}-a|1", "attachment {T}-c|1"},
       "text outside the attachments"},
      {"Unicode white space around data, one character broken over two lines",
       "hi\n---FILE:u---\n\xc2\n\xa0 aGVs\nbG8=\xe3\x80\x80\n\xe2\x80\n\xa8",
       {{"{T}.txt", "hi"}, {"{T}-u", "hello"}},
       {"submission {T}.txt|hi", "attachment {T}-u|5"}},
      {"NUL in a name is replaced, not cut short",
       "hi\n---FILE:" + nul + "---\nYQ==",
       {{"{T}.txt", "hi"}, {"{T}-a_b", "a"}},
       {"submission {T}.txt|hi", "attachment {T}-a_b|1"}},
      {"two failures and stray text in one line",
       "hi\n---FILE:---\nx\n---FILE:a---\n!\n---FILE:b---\n?",
       {{"{T}.txt", "hi"}},
       {"submission {T}.txt|hi", "error attachment decode \"a\": *",
        "error attachment decode \"b\": *"},
       "text outside the attachments, 2 attachments not stored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetInbox();
    save(c.text);
    Files wantFiles = expand(c.files);
    Events want = expand(c.events);
    // Any case that loses something also expects the whole text as {T}.complete.txt and a final
    // kept-whole event.
    if (c.notStored) {
      wantFiles[kTs + ".complete.txt"] = c.text;
      want.push_back(expand(keptWhole(c.notStored)));
    }
    EXPECT_EQ(files(), wantFiles);
    // The sizes are checked first, so the loop below can index both lists.
    ASSERT_EQ(events_.size(), want.size()) << ::testing::PrintToString(events_);
    for (std::size_t i = 0; i < want.size(); ++i) {
      // A trailing '*' matches as a prefix, for decode errors whose rest is not fixed.
      if (want[i].ends_with('*')) {
        EXPECT_TRUE(events_[i].starts_with(want[i].substr(0, want[i].size() - 1))) << events_[i];
      } else {
        EXPECT_EQ(events_[i], want[i]);
      }
    }
  }
}

// Only the last path component is kept after "{T}-": "a/.." gives ".", "/../x/" gives "x", and "/"
// gives an empty suffix. "." and ".." stay behind the prefix, so the result is never a dot entry.
TEST_F(StorageTest, AttachmentNamesStayDirectlyInTheInbox) {
  const struct {
    const char* name;
    const char* stored;
  } cases[] = {
      {"report.pdf", "{T}-report.pdf"},
      {"../../etc/passwd", "{T}-passwd"},
      {"dir/sub/file.txt", "{T}-file.txt"},
      {"/", "{T}-"},
      {"//", "{T}-"},
      {"..", "{T}-.."},
      {".", "{T}-."},
      {"a/..", "{T}-."},
      {"../..", "{T}-.."},
      {"/../x/", "{T}-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetInbox();
    save(std::string("m\n---FILE:") + c.name + "---\nYQ==");
    EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {c.stored, "a"}}));
    EXPECT_EQ(events_,
              expand(Events{"submission {T}.txt|m", std::string("attachment ") + c.stored + "|1"}));
  }
  // Nothing was written beside the inbox either.
  DIR* d = ::opendir(root_.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> entries;
  while (dirent* e = ::readdir(d)) entries.emplace_back(e->d_name);
  ::closedir(d);
  // readdir returns names in no set order.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".", "..", "inbox"}));
}

// Worked cases: 3 spaces plus 250 'b' is cut to its first 200 bytes, then the leading spaces go,
// leaving 197 'b' and "...". When 199 'a' are followed by a two-byte character, the cut falls
// inside it and its first byte is dropped. With 199 'a' then "  z", the one space inside the cut
// stays before the dots.
TEST_F(StorageTest, PreviewCutsAt200BytesThenTrims) {
  const struct {
    const char* what;
    std::string body;
    std::string preview;
  } cases[] = {
      {"200 bytes", std::string(200, 'a'), std::string(200, 'a')},
      {"201 bytes", std::string(201, 'a'), std::string(200, 'a') + "..."},
      {"spaces and a line feed", "  hi\n", "hi"},
      {"long text with leading spaces keeps the dots", "   " + std::string(250, 'b'),
       std::string(197, 'b') + "..."},
      {"cut splits a character", std::string(199, 'a') + "\xc3\xa9z",
       std::string(199, 'a') + "..."},
      {"cut splits a four-byte character", std::string(198, 'a') + "\xf0\x9f\x98\x80z",
       std::string(198, 'a') + "..."},
      {"character ends at the cut", std::string(198, 'a') + "\xc3\xa9z",
       std::string(198, 'a') + "\xc3\xa9..."},
      {"Unicode white space", "\xe2\x80\x83hi\xc2\xa0\xe3\x80\x80", "hi"},
      {"white space before the cut stays", std::string(199, 'a') + "  z",
       std::string(199, 'a') + " ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetInbox();
    // An attachment follows the body, so the preview shows the body alone.
    save(c.body + "\n---FILE:x---\nYQ==");
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_[0], expand("submission {T}.txt|") + c.preview);
    // The stored text keeps the full body; only the preview is cut.
    EXPECT_EQ(files()[kTs + ".txt"], c.body);
  }
}

}  // namespace
}  // namespace quorvel::reader::testing
