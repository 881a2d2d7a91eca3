// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode white space in UTF-8 text, cuts between characters, and
// hexadecimal digits.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// `s` without leading and trailing Unicode white space (ASCII tab to carriage
// return and space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000). Bytes that are not valid UTF-8 are not space.
// With `skipLineFeeds`, line feeds are read as absent, so a character whose
// bytes were broken over two lines is still recognised: the result then
// equals trimming the joined lines, with the inner line feeds still in it.
std::string_view TrimSpace(std::string_view s, bool skipLineFeeds = false);

// The first `max` bytes of `s` (all of `s` when it is no longer), less the
// start of a UTF-8 character that the cut would split: that character is left
// out whole. Only the bytes at the cut are looked at (at most three
// continuation bytes are stepped back over), so a cut inside bytes that are
// not UTF-8 loses at most three of them.
std::string_view CutBetweenCharacters(std::string_view s, std::size_t max);

// The value of the hexadecimal digit `c` (either case), or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace quorvel
