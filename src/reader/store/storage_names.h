// SPDX-License-Identifier: GPL-3.0-or-later
// The names of stored files. Every name begins with the submission's time
// stamp, so the names of one second stay together:
//   <ts>.txt, <ts>-<n>.txt               message text
//   <ts>-<name>, <ts>-<stem>-<n><ext>    attachment
//   <text stem>.complete.txt             whole submission text, kept when
//   <text stem>.complete-<n>.txt         not everything in it was stored
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::reader {

// "YYYYMMDD-HHMMSS" in UTC.
std::string timestamp(std::chrono::system_clock::time_point t);

std::string textName(const std::string& ts, std::uint64_t n);

// The longest file name that Linux file systems take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// `safeName` is the last element of the cleaned attachment name, made plain
// (see plainName). The counter goes before the extension, which starts at
// the last dot unless that dot opens or closes the name (".profile",
// "notes."); such names and those without a dot get the counter at the end.
// A name that would be longer than kMaxNameBytes, time stamp and counter
// included, loses the end of its part before the extension, cut between two
// characters; an extension too long to leave room for the rest is cut as
// part of the name.
std::string attachmentName(const std::string& ts, std::string_view safeName, std::uint64_t n);

// `name` with every character that a file manager or a terminal would not
// show as itself replaced by "_": control characters (C0, DEL, C1), format
// characters (Unicode's Cf: bidirectional controls, zero-width characters,
// the byte order mark, tags), the default-ignorable code points (Unicode's
// Default_Ignorable_Code_Point: besides those, the Hangul fillers, the
// combining grapheme joiner, the variation selectors and their kin, which a
// renderer may draw as nothing) and the line and paragraph separators. A name
// such as "evil<U+202E>fdp.exe" is then stored as "evil_fdp.exe" and shows
// as the program it is. Every other character stays.
std::string plainName(std::string_view name);

// The whole-text file beside the text file named `textFile` ("<stem>.txt").
std::string wholeTextName(std::string_view textFile, std::uint64_t n);

}  // namespace quorvel::reader
