// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/key_text.h"

#include <fmt/format.h>

#include "common/text.h"

namespace quorvel::reader {
namespace {

// Printable ASCII is quoted after its code point; other bytes, such as a line feed (U+000A), show
// only the code point.
Error invalidByte(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7f) return Error(fmt::format("hex: invalid byte: U+{:04X} '{}'", b, c));
  return Error(fmt::format("hex: invalid byte: U+{:04X}", b));
}

}  // namespace

// Pairs are read in order, so an invalid digit is reported before an odd length: "abz" names 'z',
// while "abc" passes 'c' as a digit and then fails as odd. On success the result is half the
// length, and empty text gives 0.
Result<std::size_t> checkHex(std::string_view text) {
  std::size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    if (HexDigitValue(text[i]) < 0) return Fail(invalidByte(text[i]));
    if (HexDigitValue(text[i + 1]) < 0) return Fail(invalidByte(text[i + 1]));
  }
  if (i < text.size()) {
    if (HexDigitValue(text[i]) < 0) return Fail(invalidByte(text[i]));
    return Fail("hex: odd length hex string");
  }
  return text.size() / 2;
}

// Nothing is checked here: every digit is taken as valid, and 2 * out.size() characters of `text`
// are read.
void decodeHexInto(std::string_view text, std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] =
        static_cast<std::uint8_t>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
  }
}

Result<std::vector<std::uint8_t>> decodeHex(std::string_view text) {
  QV_ASSIGN_OR_RETURN(std::size_t size, checkHex(text));
  std::vector<std::uint8_t> out(size);
  decodeHexInto(text, out);
  return out;
}

// Writes 2 * bytes.size() characters, two for each byte.
void encodeHexInto(std::span<const std::uint8_t> bytes, std::span<char> out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
}

std::string encodeHex(std::span<const std::uint8_t> bytes) {
  // Sized first, so the digits are written into the string in place.
  std::string out(bytes.size() * 2, '\0');
  encodeHexInto(bytes, out);
  return out;
}

}  // namespace quorvel::reader
