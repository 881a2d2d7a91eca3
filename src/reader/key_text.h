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

// Lower-case hex, high half of each byte first.
std::string encodeHex(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::reader
