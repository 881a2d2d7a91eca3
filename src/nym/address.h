// SPDX-License-Identifier: GPL-3.0-or-later
// The Nym recipient address: identity "." encryption "@" gateway, each the
// Base58 text of a 32-byte key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::nym {

inline constexpr std::size_t pubkeySize = 32;
inline constexpr std::size_t RecipientLen = 96;

// The Bitcoin alphabet, digits in the order of their values 0 to 57.
inline constexpr std::string_view base58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Bitcoin-alphabet Base58 of `data`; each leading zero byte gives a "1".
std::string encodeBase58(std::string_view data);

// The inverse of encodeBase58; fails on a character outside the alphabet.
Result<std::string> decodeBase58(std::string_view text);

// The address text of 96 recipient bytes.
Result<std::string> FormatRecipient(std::string_view b);

// The address text inside a 97-byte self-address response.
Result<std::string> DecodeSelfAddressResponse(std::string_view frame);

// Whether `text` has the shape of an inbox address: three Base58 parts
// joined by one "." and one "@", each the text encodeBase58 gives for a
// 32-byte key.
bool IsAddressShape(std::string_view text);

// The first byte of `frame`, or 0xff when it is empty.
std::uint8_t safeTag(std::string_view frame);

}  // namespace quorvel::nym
