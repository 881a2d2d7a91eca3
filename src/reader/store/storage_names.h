// SPDX-License-Identifier: GPL-3.0-or-later
// The names of stored files. Every name begins with the submission's time
// stamp, so the names of one second stay together:
//   <ts>.txt, <ts>-<n>.txt               message text
//   <ts>-<name>, <ts>-<stem>-<n><ext>    attachment
//   <text stem>.complete.txt             whole submission text, kept when
//   <text stem>.complete-<n>.txt         not everything in it was stored
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::reader {

// "YYYYMMDD-HHMMSS" in UTC.
std::string timestamp(std::chrono::system_clock::time_point t);

std::string textName(const std::string& ts, std::uint64_t n);

// `safeName` is the last element of the cleaned attachment name. The counter
// goes before the extension, which starts at the last dot unless that dot
// opens or closes the name (".profile", "notes."); such names and those
// without a dot get the counter at the end.
std::string attachmentName(const std::string& ts, std::string_view safeName, std::uint64_t n);

// The whole-text file beside the text file named `textFile` ("<stem>.txt").
std::string wholeTextName(std::string_view textFile, std::uint64_t n);

}  // namespace quorvel::reader
