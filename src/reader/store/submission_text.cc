// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/submission_text.h"

#include <string>

#include "common/base64.h"
#include "common/text.h"

namespace quorvel::reader {
namespace {

// The marker carries the line feed before the header, so splitSubmission only splits where a
// header starts a line.
constexpr std::string_view kMarker = "\n---FILE:";
constexpr std::string_view kHeaderOpen = "---FILE:";
constexpr std::string_view kHeaderClose = "---";
constexpr std::size_t kPreviewCut = 200;

// The length check keeps the closing "---" from overlapping "---FILE:"; the shortest header,
// "---FILE:---", has an empty name.
bool isHeader(std::string_view line) {
  return line.size() >= kHeaderOpen.size() + kHeaderClose.size() && line.starts_with(kHeaderOpen) &&
         line.ends_with(kHeaderClose);
}

std::string_view headerName(std::string_view line) {
  // Only for lines that passed isHeader; for a shorter line the length would wrap around.
  return line.substr(kHeaderOpen.size(), line.size() - kHeaderOpen.size() - kHeaderClose.size());
}

}  // namespace

// Example: message "hi" with one attachment "a" holding "x" gives "hi\n---FILE:a---\neA==".
std::string BuildSubmissionText(std::string_view message, std::span<const Attachment> attachments) {
  std::string text(message);
  for (const Attachment& a : attachments) {
    text += kMarker;
    text += a.name;
    text += kHeaderClose;
    text += '\n';
    text += base64::Encode(a.data);
  }
  return text;
}

SubmissionParts splitSubmission(std::string_view plaintext) {
  std::size_t idx = plaintext.find(kMarker);
  if (idx == std::string_view::npos) return {plaintext, {}};
  // The line feed at idx belongs to neither part: the body ends before it, and the section starts
  // at "---FILE:".
  return {plaintext.substr(0, idx), plaintext.substr(idx + 1)};
}

std::string makePreview(std::string_view body) {
  if (body.size() <= kPreviewCut) return std::string(TrimSpace(body));
  // A character the cut would split goes whole.
  std::string cut(CutBetweenCharacters(body, kPreviewCut));
  // Trimming after the dots are added leaves any white space just before them in place.
  cut += "...";
  return std::string(TrimSpace(cut));
}

std::optional<BlockReader::Line> BlockReader::nextLine() {
  if (done_) return std::nullopt;
  Line line{pos_, section_.find('\n', pos_)};
  // A section that ends in a line feed therefore yields one last, empty line.
  if (line.end == std::string_view::npos) {
    line.end = section_.size();
    done_ = true;
  } else {
    pos_ = line.end + 1;
  }
  return line;
}

std::optional<AttachmentBlock> BlockReader::next() {
  auto text = [&](Line l) { return section_.substr(l.begin, l.end - l.begin); };
  AttachmentBlock block;
  while (true) {
    auto line = nextLine();
    if (!line) return std::nullopt;
    if (isHeader(text(*line)) && !headerName(text(*line)).empty()) {
      block.name = headerName(text(*line));
      break;
    }
    // A skipped line counts as stray only when it is not empty, so a blank line before the first
    // header is harmless.
    if (line->end > line->begin) stray_ = true;
  }
  std::optional<Line> first, last;
  while (true) {
    const std::size_t pos = pos_;
    const bool done = done_;
    auto line = nextLine();
    if (!line) break;
    // Any header ends the data, even one with an empty name, which the next call then skips as
    // stray.
    if (isHeader(text(*line))) {
      // The next block's header: leave it for the next call.
      pos_ = pos;
      done_ = done;
      break;
    }
    if (!first) first = line;
    last = line;
  }
  // Lines "QU" and "Jj" give "QU\nJj"; a header followed by no data lines leaves data empty.
  if (first) block.data = section_.substr(first->begin, last->end - first->begin);
  return block;
}

}  // namespace quorvel::reader
