// SPDX-License-Identifier: GPL-3.0-or-later
// Frames exchanged with nym-client over its WebSocket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::nym {

inline constexpr std::uint8_t ReqSelfAddress = 0x03;
inline constexpr std::uint8_t RespSelfAddress = 0x02;
inline constexpr std::uint8_t RespReceived = 0x01;
inline constexpr std::uint8_t RespError = 0x00;
inline constexpr std::size_t senderTagSize = 16;

// The self-address request: the single byte 0x03.
std::string EncodeSelfAddressRequest();

// The payload of a binary received-message frame (tag 0x01, sender-tag flag,
// optional 16-byte sender tag, big-endian u64 length, payload), as a view
// into `frame`, or nothing when the frame is unreadable.
std::optional<std::string_view> DecodeReceived(std::string_view frame);

}  // namespace quorvel::nym
