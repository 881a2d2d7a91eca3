// SPDX-License-Identifier: GPL-3.0-or-later
// The submission text format: the message text, optionally followed by an
// attachment section of "---FILE:<name>---" headers and Base64 data lines.
// Its writer (for the sender tool, tests and benchmarks) and its reader live
// here together. Reading works on views into the submission text, so a
// large submission is never copied whole.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::reader {

struct Attachment {
  std::string name;
  std::string data;
};

// The submission text: `message`, then for each attachment a line feed, the
// header line "---FILE:<name>---", a line feed and the data in Base64 on one
// line.
std::string BuildSubmissionText(std::string_view message, std::span<const Attachment> attachments);

struct SubmissionParts {
  std::string_view body;         // before the first "\n---FILE:"
  std::string_view fileSection;  // from its "---FILE:" on; empty without a marker
};
SubmissionParts splitSubmission(std::string_view plaintext);

// The first 200 bytes of `body` and "..." when it is longer, trimmed of
// white space. A UTF-8 character the cut would split is left out whole.
std::string makePreview(std::string_view body);

// One attachment block. `data` spans its data lines in the section, the
// line feeds between them included: the Base64 decoder skips them, so the
// lines need not be joined into a copy.
struct AttachmentBlock {
  std::string_view name;
  std::string_view data;
};

// Reads the blocks of an attachment section in order. Lines before the first
// header and after a header with an empty name belong to no block.
class BlockReader {
 public:
  explicit BlockReader(std::string_view fileSection) : section_(fileSection) {}
  std::optional<AttachmentBlock> next();
  // Whether a line read so far that belongs to no block holds anything: a
  // header with an empty name does, an empty line does not.
  bool strayText() const { return stray_; }

 private:
  struct Line {
    std::size_t begin, end;
  };
  std::optional<Line> nextLine();

  std::string_view section_;
  std::size_t pos_ = 0;  // start of the next line
  bool done_ = false;    // the last line has been read
  bool stray_ = false;
};

}  // namespace quorvel::reader
