/*
 * Converts between bytes and hex text: decodeHex reads digit pairs into a byte vector and wipes
 * that vector on failure; encodeHex writes lower-case digits, two per byte.
 */
#include "reader/key_text.h"

#include <openssl/crypto.h>

#include <fmt/format.h>

namespace quorvel::reader {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Error invalidByte(char c) {
  auto b = static_cast<unsigned char>(c);
  // Printable ASCII bytes are quoted as well; any other byte is shown by its value alone.
  if (b >= 0x20 && b < 0x7f) return Error(fmt::format("hex: invalid byte: U+{:04X} '{}'", b, c));
  return Error(fmt::format("hex: invalid byte: U+{:04X}", b));
}

}  // namespace

Result<std::vector<std::uint8_t>> decodeHex(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);  // no reallocation leaves stray copies behind
  // What was decoded before a failure may be most of a key.
  auto fail = [&out](Error e) {
    OPENSSL_cleanse(out.data(), out.size());
    return Fail(std::move(e));
  };
  std::size_t i = 0;
  // Stops before a lone last character: for "abc" the pair "ab" becomes 0xab and i ends at 2.
  for (; i + 1 < text.size(); i += 2) {
    int hi = hexValue(text[i]);
    if (hi < 0) return fail(invalidByte(text[i]));
    int lo = hexValue(text[i + 1]);
    if (lo < 0) return fail(invalidByte(text[i + 1]));
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  if (i < text.size()) {
    // An invalid lone character is named before the odd length: "abg" reports 'g', while "abc"
    // reports the odd length.
    if (hexValue(text[i]) < 0) return fail(invalidByte(text[i]));
    return fail(Error("hex: odd length hex string"));
  }
  return out;
}

std::string encodeHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

}  // namespace quorvel::reader
