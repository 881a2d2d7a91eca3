// SPDX-License-Identifier: GPL-3.0-or-later
// Attachments larger than the piece of Base64 decoded at a time: stored byte
// for byte wherever the pieces cut the text, and Base64 that turns bad in a
// later piece leaves no part of its file behind.
#include <string>

#include "common/base64.h"
#include "storage_fixture.h"

namespace quorvel::reader::testing {
namespace {

using Files = std::map<std::string, std::string>;
using Events = std::vector<std::string>;

std::string bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// `text` with `lineEnd` after every `width` characters.
std::string broken(const std::string& text, std::size_t width, const std::string& lineEnd) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += width) out += text.substr(at, width) + lineEnd;
  return out;
}

TEST_F(StorageTest, LargeAttachmentsStoredWhole) {
  constexpr std::size_t kPieceData = kDecodePiece / 4 * 3;  // what one piece decodes to
  const struct {
    const char* what;
    std::size_t size;
    std::size_t width;  // line length, 0 for one line
    std::string lineEnd;
  } cases[] = {
      {"one piece exactly", kPieceData, 0, ""},
      {"a byte short of a piece, padded twice", kPieceData - 2, 0, ""},
      {"a byte short of a piece, padded once", kPieceData - 1, 0, ""},
      {"a byte into the next piece", kPieceData + 1, 0, ""},
      {"three pieces and a little", 3 * kPieceData + 5, 0, ""},
      {"lines of 76 with CR LF", 2 * kPieceData + 1, 76, "\r\n"},
      {"lines of 3, cutting every group of four", kPieceData + 2, 3, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetInbox();
    const std::string data = bytes(c.size);
    std::string text = base64::Encode(data);
    if (c.width > 0) text = broken(text, c.width, c.lineEnd);
    save("m\n---FILE:big.bin---\n" + text);
    EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m",
                                     "attachment {T}-big.bin|" + std::to_string(c.size)}));
    Files stored = files();
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[kTs + "-big.bin"] == data) << "the stored data differs";
  }
}

TEST_F(StorageTest, BadBase64InALaterPieceKeepsTheWholeText) {
  const std::string good = base64::Encode(bytes(3 * kDecodePiece));  // four pieces of text
  const struct {
    const char* what;
    std::string data;
    std::string error;
  } cases[] = {
      {"a stray character in the third piece",
       good.substr(0, 2 * kDecodePiece + 10) + "!" + good.substr(2 * kDecodePiece + 11),
       "illegal base64 data at input byte " + std::to_string(2 * kDecodePiece + 10)},
      {"cut short in the last piece", good.substr(0, good.size() - 1),
       "illegal base64 data at input byte " + std::to_string(good.size() - 1)},
      {"line feeds not counted in the offset", broken(good.substr(0, kDecodePiece), 64, "\n") + "*",
       "illegal base64 data at input byte " + std::to_string(kDecodePiece)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetInbox();
    const std::string text = "m\n---FILE:big.bin---\n" + c.data + "\n---FILE:a---\nYQ==";
    save(text);
    // No temporary and no part of the bad attachment: only these files.
    EXPECT_EQ(files(), expand(Files{{"{T}.txt", "m"}, {"{T}-a", "a"}, {"{T}.complete.txt", text}}));
    EXPECT_EQ(events_, expand(Events{"submission {T}.txt|m",
                                     "error attachment decode \"big.bin\": " + c.error,
                                     "attachment {T}-a|1", keptWhole("1 attachment not stored")}));
  }
}

}  // namespace
}  // namespace quorvel::reader::testing
