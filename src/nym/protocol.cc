// SPDX-License-Identifier: GPL-3.0-or-later
#include "nym/protocol.h"

namespace quorvel::nym {

std::string EncodeSelfAddressRequest() { return std::string(1, static_cast<char>(ReqSelfAddress)); }

std::optional<std::string_view> DecodeReceived(std::string_view frame) {
  if (frame.size() < 2 || static_cast<std::uint8_t>(frame[0]) != RespReceived) return std::nullopt;
  std::size_t header = 0;
  // The flag byte decides whether a 16-byte sender tag comes first. For example, flag 0x01 makes
  // the header 18 bytes, so the length is at bytes 18 to 25 and the payload starts at 26.
  switch (frame[1]) {
    case 0x00:
      header = 2;
      break;
    case 0x01:
      header = 2 + senderTagSize;
      break;
    default:
      return std::nullopt;
  }
  constexpr std::size_t lenSize = 8;
  if (frame.size() < header + lenSize) return std::nullopt;
  std::uint64_t msgLen = 0;
  for (std::size_t i = header; i < header + lenSize; ++i) {
    // Big-endian, so the first length byte is the most significant.
    msgLen = (msgLen << 8) | static_cast<std::uint8_t>(frame[i]);
  }
  // The length must match the rest of the frame exactly, so extra or missing bytes make the frame
  // unreadable.
  if (msgLen != frame.size() - header - lenSize) return std::nullopt;
  return frame.substr(header + lenSize);
}

}  // namespace quorvel::nym
