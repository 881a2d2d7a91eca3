// SPDX-License-Identifier: GPL-3.0-or-later
// Standard Base64 (RFC 4648 section 4), decoded strictly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::base64 {

// Decodes `text`: alphabet A-Z a-z 0-9 + /, padded with "=" to a multiple of
// four, padding only at the very end. Carriage returns and line feeds are
// skipped wherever they stand; any other character outside the alphabet
// fails. Unused low bits of the last character need not be zero.
Result<std::string> Decode(std::string_view text);

// Decode over the text's own bytes: the data is written from the start of
// `text` on, which the decoder has always read past, and its length is
// returned. On failure the bytes of `text` are left partly decoded.
Result<std::size_t> DecodeInPlace(std::span<char> text);

// The longest data that `n` characters of Base64 text decode to.
constexpr std::size_t MaxDecodedSize(std::size_t n) { return n / 4 * 3 + 3; }

// Decode, for a text that comes in pieces: the same bytes and the same
// errors, the offsets counted over the whole text, so that a large text
// need not be held, nor its data.
class Decoder {
 public:
  // With `countLineFeeds` false, an error's offset leaves out the line
  // feeds before it, as if the lines had been joined.
  explicit Decoder(bool countLineFeeds = true) : countLineFeeds_(countLineFeeds) {}

  // Decodes the next piece into `out`, which has room for
  // MaxDecodedSize(piece.size()) bytes and may be the piece itself for a
  // decoder given a single piece; returns how many bytes it wrote.
  Result<std::size_t> Feed(std::string_view piece, char* out);
  // Ends the text: fails when it stops inside a group of four.
  Status Finish();

 private:
  enum class State { kData, kSecondPad, kDone };
  Error corrupt(std::uint64_t offset);

  bool countLineFeeds_;
  State state_ = State::kData;
  std::uint32_t quantum_ = 0;
  int have_ = 0;            // characters of the current group of four
  std::uint64_t read_ = 0;  // characters read, as offsets count them
  std::optional<Error> failed_;
};

// Encodes `data` with padding, on one line.
std::string Encode(std::string_view data);

}  // namespace quorvel::base64
