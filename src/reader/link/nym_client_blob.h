// SPDX-License-Identifier: GPL-3.0-or-later
// The files built into the reader at build time: the nym-client executable
// it carries, under one resource name.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::reader {

inline constexpr std::string_view kNymClientResource = "bin/nym-client-linux-amd64";

// The bytes of the carried file `name`; they live in the program's read-only
// data for the whole run. Fails for any other name.
Result<std::string_view> carriedFile(std::string_view name);

// The directory the carried loopback stand-in keeps its mailboxes in,
// ${XDG_RUNTIME_DIR:-/tmp}/<the stand-in's prefix><uid>, as the build that
// carries it says; empty when the carried client is not a stand-in.
std::string standInMailboxRoot();

// The start of the line the carried stand-in writes to stderr at every
// start to say what it is, as the build that carries it says; empty when
// the carried client is not a stand-in.
std::string_view standInBanner();

}  // namespace quorvel::reader
