// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/base64.h"

#include <fmt/format.h>
#include <array>

namespace quorvel::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse lookup built at compile time: every byte outside the alphabet maps to -1, including '=',
// '\r' and '\n', which Feed handles before the lookup.
constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> t{};
  for (int& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr std::array<int, 256> kTable = makeTable();

}  // namespace

// The error is kept, so every later Feed or Finish fails with the same offset.
Error Decoder::corrupt(std::uint64_t offset) {
  failed_ = Error(fmt::format("illegal base64 data at input byte {}", offset));
  return *failed_;
}

Result<std::size_t> Decoder::Feed(std::string_view piece, char* out) {
  if (failed_) return Fail(*failed_);
  std::size_t written = 0;
  for (char ch : piece) {
    // Line feeds are skipped before an offset is taken, so they count only when countLineFeeds_ is
    // set. Carriage returns do take an offset.
    if (ch == '\n') {
      if (countLineFeeds_) ++read_;
      continue;
    }
    const std::uint64_t at = read_++;
    if (ch == '\r') continue;
    switch (state_) {
      case State::kDone:
        // Nothing may follow the padding.
        return Fail(corrupt(at));
      case State::kSecondPad:
        if (ch != '=') return Fail(corrupt(at));
        // Two characters hold 12 bits, and the top 8 are the one byte: "QQ" gives 16<<6|16 = 1040,
        // and 1040>>4 = 65.
        out[written++] = static_cast<char>(quantum_ >> 4);
        state_ = State::kDone;
        continue;
      case State::kData:
        break;
    }
    if (ch == '=') {
      // Padding: allowed only as the last one or two characters.
      if (have_ < 2) return Fail(corrupt(at));
      if (have_ == 2) {
        state_ = State::kSecondPad;
      } else {
        // Three characters hold 18 bits, and the top 16 are two bytes: "QUI" gives 66824, then 65
        // and 66.
        out[written++] = static_cast<char>(quantum_ >> 10);
        out[written++] = static_cast<char>((quantum_ >> 2) & 0xff);
        state_ = State::kDone;
      }
      continue;
    }
    const int v = kTable[static_cast<unsigned char>(ch)];
    if (v < 0) return Fail(corrupt(at));
    quantum_ = (quantum_ << 6) | static_cast<std::uint32_t>(v);
    if (++have_ < 4) continue;
    out[written++] = static_cast<char>(quantum_ >> 16);
    out[written++] = static_cast<char>((quantum_ >> 8) & 0xff);
    out[written++] = static_cast<char>(quantum_ & 0xff);
    quantum_ = 0;
    have_ = 0;
  }
  return written;
}

Status Decoder::Finish() {
  if (failed_) return Fail(*failed_);
  // Ending inside a group, or after a single '=' that still awaits its second, fails at the
  // end-of-text offset.
  if (state_ == State::kSecondPad || (state_ == State::kData && have_ != 0)) {
    return Fail(corrupt(read_));
  }
  return {};
}

Result<std::string> Decode(std::string_view text) {
  Decoder decoder;
  std::string out;
  Status ok;
  // libstdc++ 12 may hand the operation more room than asked for; the
  // length is the decoder's count.
  out.resize_and_overwrite(MaxDecodedSize(text.size()), [&](char* buf, std::size_t) -> std::size_t {
    auto n = decoder.Feed(text, buf);
    if (!n) {
      ok = Fail(std::move(n).error());
      return 0;
    }
    return *n;
  });
  if (ok) ok = decoder.Finish();
  if (!ok) return Fail(std::move(ok).error());
  return out;
}

Result<std::size_t> DecodeInPlace(std::span<char> text) {
  Decoder decoder;
  // Writing over the input works because each group of four characters is read before its three or
  // fewer bytes are written behind it.
  QV_ASSIGN_OR_RETURN(std::size_t n, decoder.Feed({text.data(), text.size()}, text.data()));
  QV_RETURN_IF_ERROR(decoder.Finish());
  return n;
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
  // A tail of one byte gives two characters and "==". For "A", v = 65<<16, giving 'Q','Q' and
  // "QQ==". A tail of two bytes gives three characters and "=".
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
