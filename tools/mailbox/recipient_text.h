// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of a Nym recipient address: identity "." encryption "@"
// gateway, each part the Base58 text of a 32-byte key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.h"
#include "nym/address.h"

namespace quorvel::mailbox {

inline constexpr std::size_t kKeySize = nym::pubkeySize;
inline constexpr std::size_t kRecipientSize = nym::RecipientLen;

// The 96 recipient bytes of `text`, or why it is not an address.
Result<std::string> ParseRecipient(std::string_view text);

// The text of 96 recipient bytes; empty for any other size.
std::string FormatRecipientText(std::string_view bytes);

// The mailbox name of a recipient: the Base58 text of its identity key.
std::string IdentityText(std::string_view recipientBytes);

}  // namespace quorvel::mailbox
