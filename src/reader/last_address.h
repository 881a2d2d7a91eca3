// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox address of the last run, kept beside the key, so that a change
// between two runs is noticed: sources who hold the old address no longer
// reach the reader and must be given the new one.
//
// Format: the address and a line feed.
//
// Thread safety: none needed; one reader at a time holds its directories.
#pragma once

#include <string>
#include <string_view>

#include "common/env.h"
#include "common/error.h"

namespace quorvel::reader {

// The file's name inside the reader's state directory.
inline constexpr std::string_view kLastAddressName = "last-address";

// The address kept in `stateDir`; empty when none is kept yet. Read through
// `env`.
Result<std::string> readLastAddress(const std::string& stateDir, Env& env = Env::Default());

// Keeps `address` in `stateDir` (created 0700 when missing; the file 0600),
// replacing the one before as a whole or not at all. Every call goes
// through `env`.
Status keepLastAddress(const std::string& stateDir, const std::string& address,
                       Env& env = Env::Default());

}  // namespace quorvel::reader
