// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.h"

namespace quorvel {
namespace {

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

std::string_view TrimSpace(std::string_view s, bool skipLineFeeds) {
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

std::string_view CutBetweenCharacters(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  // Back over the continuation bytes (10xxxxxx) at the cut to the byte that
  // starts their character.
  std::size_t end = max;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80;
       ++back) {
    --end;
  }
  return s.substr(0, end);
}

}  // namespace quorvel
