// SPDX-License-Identifier: GPL-3.0-or-later
// Frames in the forms nym-client delivers, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/link/connection.h"
#include "reader/link/frames.h"

namespace quorvel::reader::testing {

// A binary received-message frame: 0x01, the sender-tag flag, a 16-byte
// sender tag when the flag is 1, the big-endian length `len` and `payload`.
inline std::string BinaryFrame(std::string_view payload, std::uint8_t flag, std::uint64_t len) {
  std::string f = {'\x01', static_cast<char>(flag)};
  if (flag == 1) f.append(16, 'T');
  for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((len >> shift) & 0xff);
  f.append(payload);
  return f;
}

inline std::string BinaryFrame(std::string_view payload, std::uint8_t flag = 0) {
  return BinaryFrame(payload, flag, payload.size());
}

// A binary self-address answer: 0x02 and 96 bytes.
inline std::string SelfAddressFrame() {
  std::string f(97, '\0');
  f[0] = '\x02';
  for (int i = 1; i < 97; ++i) f[i] = static_cast<char>(i * 13);
  return f;
}

// What a receiver that stores nothing tells querySelfAddress of `frame`.
inline FrameTaken TakenAs(std::string_view frame) {
  return extractMessage(frame) ? FrameTaken::kMessage : FrameTaken::kNotMessage;
}

}  // namespace quorvel::reader::testing
