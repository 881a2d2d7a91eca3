#include "reader/submission_text.h"

#include <algorithm>

namespace quorvel::reader {
namespace {

constexpr std::string_view kMarker = "\n---FILE:";
constexpr std::string_view kHeaderOpen = "---FILE:";
constexpr std::string_view kHeaderClose = "---";
constexpr std::size_t kPreviewCut = 200;

bool isHeader(std::string_view line) {
  return line.size() >= kHeaderOpen.size() + kHeaderClose.size() && line.starts_with(kHeaderOpen) &&
         line.ends_with(kHeaderClose);
}

std::string_view headerName(std::string_view line) {
  return line.substr(kHeaderOpen.size(), line.size() - kHeaderOpen.size() - kHeaderClose.size());
}

// The length of the white-space character whose UTF-8 form begins the `n`
// bytes at `b`, or 0. Unicode's White_Space set: ASCII tab to carriage
// return and space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
int spaceAtStart(const unsigned char* b, int n) {
  if (n < 1) return 0;
  switch (b[0]) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return 1;
    case 0xC2:
      return n >= 2 && (b[1] == 0x85 || b[1] == 0xA0) ? 2 : 0;
    case 0xE1:
      return n >= 3 && b[1] == 0x9A && b[2] == 0x80 ? 3 : 0;
    case 0xE2:
      if (n < 3) return 0;
      if (b[1] == 0x80) {
        return (b[2] >= 0x80 && b[2] <= 0x8A) || b[2] == 0xA8 || b[2] == 0xA9 || b[2] == 0xAF ? 3
                                                                                              : 0;
      }
      return b[1] == 0x81 && b[2] == 0x9F ? 3 : 0;
    case 0xE3:
      return n >= 3 && b[1] == 0x80 && b[2] == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// The length of the white-space character that ends the `n` bytes at `b`, or 0.
int spaceAtEnd(const unsigned char* b, int n) {
  for (int w = 1; w <= n; ++w) {
    if (spaceAtStart(b + n - w, w) == w) return w;
  }
  return 0;
}

}  // namespace

SubmissionParts splitSubmission(std::string_view plaintext) {
  std::size_t idx = plaintext.find(kMarker);
  if (idx == std::string_view::npos) return {plaintext, {}};
  return {plaintext.substr(0, idx), plaintext.substr(idx + 1)};
}

std::string makePreview(std::string_view body) {
  if (body.size() <= kPreviewCut) return std::string(trimSpace(body));
  std::string cut(body.substr(0, kPreviewCut));
  cut += "...";
  return std::string(trimSpace(cut));
}

std::optional<BlockReader::Line> BlockReader::nextLine() {
  if (done_) return std::nullopt;
  Line line{pos_, section_.find('\n', pos_)};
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
  }
  std::optional<Line> first, last;
  while (true) {
    const std::size_t pos = pos_;
    const bool done = done_;
    auto line = nextLine();
    if (!line) break;
    if (isHeader(text(*line))) {
      // The next block's header: leave it for the next call.
      pos_ = pos;
      done_ = done;
      break;
    }
    if (!first) first = line;
    last = line;
  }
  if (first) block.data = section_.substr(first->begin, last->end - first->begin);
  return block;
}

std::string_view trimSpace(std::string_view s, bool skipLineFeeds) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const auto skipped = [&](std::size_t i) { return skipLineFeeds && bytes[i] == '\n'; };
  std::size_t b = 0;
  std::size_t e = s.size();
  // Each step gathers the next (or last) three bytes that count, to see
  // whether they begin (or end) with a white-space character.
  while (b < e) {
    unsigned char c[3];
    std::size_t at[3];
    int n = 0;
    for (std::size_t k = b; k < e && n < 3; ++k) {
      if (skipped(k)) continue;
      c[n] = bytes[k];
      at[n++] = k;
    }
    if (n == 0) return s.substr(e, 0);
    int w = spaceAtStart(c, n);
    if (w == 0) {
      b = at[0];
      break;
    }
    b = at[w - 1] + 1;
  }
  while (e > b) {
    unsigned char c[3];
    std::size_t at[3];
    int n = 0;
    for (std::size_t k = e; k > b && n < 3; --k) {
      if (skipped(k - 1)) continue;
      ++n;
      c[3 - n] = bytes[k - 1];
      at[3 - n] = k - 1;
    }
    if (n == 0) break;  // b stands on a byte that counts, so this cannot happen
    int w = spaceAtEnd(c + 3 - n, n);
    if (w == 0) {
      e = at[2] + 1;
      break;
    }
    e = at[3 - w];
  }
  return s.substr(b, e - b);
}

std::string joinLines(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  std::copy_if(data.begin(), data.end(), std::back_inserter(out), [](char c) { return c != '\n'; });
  return out;
}

}  // namespace quorvel::reader
