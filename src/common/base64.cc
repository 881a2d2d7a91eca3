// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/base64.h"

#include <fmt/format.h>
#include <array>

namespace quorvel::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> t{};
  for (int& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr std::array<int, 256> kTable = makeTable();

Error corrupt(std::size_t offset) {
  return Error(fmt::format("illegal base64 data at input byte {}", offset));
}

}  // namespace

Result<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::size_t i = 0;
  const auto next = [&](std::size_t& at) -> int {
    // Returns the next character that is not CR or LF, or -1 at the end.
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == text.size()) return -1;
    at = i;
    return static_cast<unsigned char>(text[i++]);
  };

  while (true) {
    std::uint32_t quantum = 0;
    int have = 0;
    std::size_t at = 0;
    for (; have < 4; ++have) {
      int c = next(at);
      if (c < 0) {
        if (have == 0) return out;
        return Fail(corrupt(text.size()));
      }
      if (c == '=') {
        // Padding: allowed only as the last one or two characters.
        if (have < 2) return Fail(corrupt(at));
        if (have == 2) {
          int c2 = next(at);
          if (c2 < 0) return Fail(corrupt(text.size()));
          if (c2 != '=') return Fail(corrupt(at));
        }
        std::size_t after = 0;
        if (next(after) >= 0) return Fail(corrupt(after));
        quantum <<= 6 * (4 - have);
        out += static_cast<char>(quantum >> 16);
        if (have == 3) out += static_cast<char>((quantum >> 8) & 0xff);
        return out;
      }
      int v = kTable[static_cast<unsigned char>(c)];
      if (v < 0) return Fail(corrupt(at));
      quantum = (quantum << 6) | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>(quantum >> 16);
    out += static_cast<char>((quantum >> 8) & 0xff);
    out += static_cast<char>(quantum & 0xff);
  }
}

std::string Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[k]));
  };
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (std::size_t rest = data.size() - i; rest > 0) {
    std::uint32_t v = at(i) << 16;
    if (rest == 2) v |= at(i + 1) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace quorvel::base64
