// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode white space in UTF-8 text.
#pragma once

#include <string_view>

namespace quorvel {

// `s` without leading and trailing Unicode white space (ASCII tab to carriage
// return and space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000). Bytes that are not valid UTF-8 are not space.
// With `skipLineFeeds`, line feeds are read as absent, so a character whose
// bytes were broken over two lines is still recognised: the result then
// equals trimming the joined lines, with the inner line feeds still in it.
std::string_view TrimSpace(std::string_view s, bool skipLineFeeds = false);

}  // namespace quorvel
