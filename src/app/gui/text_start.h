// SPDX-License-Identifier: GPL-3.0-or-later
// The start of a stored text, for a pane that must stay quick whatever a
// source sent.
//
// Thread safety: plain function; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/error.h"

namespace quorvel::app {

struct TextStart {
  std::string bytes;       // at most the limit, ending on a whole UTF-8 character
  std::uint64_t size = 0;  // of the whole file
};

// The first `limit` bytes of `file` and the file's size. A character cut at
// the limit is left out whole; a link is not followed.
Result<TextStart> readTextStart(const std::string& file, std::size_t limit);

}  // namespace quorvel::app
