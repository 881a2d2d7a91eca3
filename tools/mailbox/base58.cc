// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailbox/base58.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "common/quote.h"

namespace quorvel::mailbox {
namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

}  // namespace

// Counts the leading zero bytes, emitting one "1" for each, then reads the rest as a big-endian
// number and converts it to base 58 by multiply-and-carry. For example "\0\x01" gives zeros = 1
// and digits = [1], so the result is "12". Empty input gives an empty string.
std::string EncodeBase58(std::string_view data) {
  std::size_t zeros = 0;
  while (zeros < data.size() && data[zeros] == '\0') ++zeros;
  // Little-endian base-58 digits of the number that follows the zeros.
  std::vector<std::uint8_t> digits;
  for (std::size_t i = zeros; i < data.size(); ++i) {
    unsigned carry = static_cast<std::uint8_t>(data[i]);
    for (std::uint8_t& d : digits) {
      // Multiplies the stored number by 256 and adds the new byte. The carry stays below 58 * 256
      // + 256, so unsigned cannot overflow.
      carry += static_cast<unsigned>(d) << 8;
      d = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    while (carry > 0) {
      digits.push_back(static_cast<std::uint8_t>(carry % 58));
      carry /= 58;
    }
  }
  std::string out(zeros, '1');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) out += kAlphabet[*it];
  return out;
}

// Leading "1"s become zero bytes; the rest is rebuilt in base 256. Empty text decodes to an empty
// string.
Result<std::string> DecodeBase58(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // Little-endian base-256 bytes of the number that follows the ones.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = ones; i < text.size(); ++i) {
    // A character's position in kAlphabet is its digit value.
    std::size_t value = kAlphabet.find(text[i]);
    if (value == std::string_view::npos) {
      return Fail(
          fmt::format("invalid Base58 character {} at offset {}", Quote(text.substr(i, 1)), i));
    }
    unsigned carry = static_cast<unsigned>(value);
    for (std::uint8_t& b : bytes) {
      // Multiplies the stored number by 58. The carry stays below 256 * 58 + 58.
      carry += static_cast<unsigned>(b) * 58;
      b = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    while (carry > 0) {
      bytes.push_back(static_cast<std::uint8_t>(carry & 0xff));
      carry >>= 8;
    }
  }
  std::string out(ones, '\0');
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) out += static_cast<char>(*it);
  return out;
}

}  // namespace quorvel::mailbox
