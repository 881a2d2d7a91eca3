// SPDX-License-Identifier: GPL-3.0-or-later
// Standard Base64 (RFC 4648 section 4), decoded strictly.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::base64 {

// Decodes `text`: alphabet A-Z a-z 0-9 + /, padded with "=" to a multiple of
// four, padding only at the very end. Carriage returns and line feeds are
// skipped wherever they stand; any other character outside the alphabet
// fails. Unused low bits of the last character need not be zero.
Result<std::string> Decode(std::string_view text);

// Encodes `data` with padding, on one line.
std::string Encode(std::string_view data);

}  // namespace quorvel::base64
