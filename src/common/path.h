// SPDX-License-Identifier: GPL-3.0-or-later
// Lexical path handling with "/" as the separator. Nothing here touches the
// file system.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::path {

// Runs of "/" become one, "." elements go, ".." removes the element before
// it (or is dropped right after a leading "/", or stays at the start of a
// relative path), a trailing "/" goes, and an empty result becomes ".".
std::string Clean(std::string_view p);

// Joins the non-empty elements with "/" and cleans the result; all empty
// gives "".
std::string Join(std::initializer_list<std::string_view> elems);

// The last element after cleaning: "" gives ".", slashes alone give "/".
std::string Base(std::string_view p);

// Everything but the last element, cleaned: "key.hex" gives ".".
std::string Dir(std::string_view p);

}  // namespace quorvel::path
