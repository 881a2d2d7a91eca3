#include "reader/key_text.h"

#include <openssl/crypto.h>

#include <array>

#include <fmt/format.h>

namespace quorvel::reader {
namespace {

// The UTF-8 forms of the white-space characters above U+007F.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Width of the white-space character that `s` begins (or ends) with, 0 if none.
std::size_t leadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  if (asciiSpace(s.front())) return 1;
  for (std::string_view w : kWideSpaces) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}
std::size_t trailingSpace(std::string_view s) {
  if (s.empty()) return 0;
  if (asciiSpace(s.back())) return 1;
  // Every entry is a complete UTF-8 sequence opened by a lead byte, so a
  // matching suffix is the whole last character, never the tail of another.
  for (std::string_view w : kWideSpaces) {
    if (s.ends_with(w)) return w.size();
  }
  return 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Error invalidByte(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7f) return Error(fmt::format("hex: invalid byte: U+{:04X} '{}'", b, c));
  return Error(fmt::format("hex: invalid byte: U+{:04X}", b));
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
  while (std::size_t n = leadingSpace(s)) s.remove_prefix(n);
  while (std::size_t n = trailingSpace(s)) s.remove_suffix(n);
  return s;
}

Result<std::vector<std::uint8_t>> decodeHex(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);  // no reallocation leaves stray copies behind
  // What was decoded before a failure may be most of a key.
  auto fail = [&out](Error e) {
    OPENSSL_cleanse(out.data(), out.size());
    return Fail(std::move(e));
  };
  std::size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    int hi = hexValue(text[i]);
    if (hi < 0) return fail(invalidByte(text[i]));
    int lo = hexValue(text[i + 1]);
    if (lo < 0) return fail(invalidByte(text[i + 1]));
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  if (i < text.size()) {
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
