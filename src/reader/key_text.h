// Text forms of keys: the white-space trimming and hex codec the key file
// and the logged public key use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel::reader {

// `s` without leading and trailing Unicode white space (ASCII space, \t \n
// \v \f \r, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000) in UTF-8. Bytes that are not valid UTF-8 are not space.
std::string_view trimSpace(std::string_view s);

// Decodes hex digits of either case. Pairs are examined from the start,
// the first character of a pair before the second, a lone last character
// last; the error names the first character that is not a digit, or says
// that the length is odd.
Result<std::vector<std::uint8_t>> decodeHex(std::string_view text);

// Lower-case hex, high half of each byte first.
std::string encodeHex(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::reader
