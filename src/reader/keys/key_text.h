// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms of keys: the hex codec the key file and the logged public key
// use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel::reader {

// Decodes hex digits of either case. Pairs are examined from the start,
// the first character of a pair before the second, a lone last character
// last; the error names the first character that is not a digit, or says
// that the length is odd.
Result<std::vector<std::uint8_t>> decodeHex(std::string_view text);

// The number of bytes `text` decodes to, or the error decodeHex gives.
Result<std::size_t> checkHex(std::string_view text);

// Writes the bytes of `text`, which checkHex has accepted, to `out`, which
// holds exactly checkHex(text) bytes. For keys that must be decoded straight
// into guarded memory.
void decodeHexInto(std::string_view text, std::span<std::uint8_t> out);

// Lower-case hex, high half of each byte first.
std::string encodeHex(std::span<const std::uint8_t> bytes);

// encodeHex written to `out`, which holds exactly twice as many characters
// as `bytes` has bytes.
void encodeHexInto(std::span<const std::uint8_t> bytes, std::span<char> out);

}  // namespace quorvel::reader
