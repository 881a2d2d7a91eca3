// SPDX-License-Identifier: GPL-3.0-or-later
// Base58 with the Bitcoin alphabet, as used in Nym addresses.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::mailbox {

// Each leading zero byte gives a leading "1".
std::string EncodeBase58(std::string_view data);

// The inverse of EncodeBase58; fails on a character outside the alphabet.
Result<std::string> DecodeBase58(std::string_view text);

}  // namespace quorvel::mailbox
