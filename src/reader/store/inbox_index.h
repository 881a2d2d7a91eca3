// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox index: which files of the inbox directory were stored together as
// one submission. File names alone cannot tell: every file of a submission
// shares its time stamp, and an attachment named "1.txt" gets the name of the
// second text file of that second. The index lives in the receive side's
// directory beside the key file, never in the inbox. The receive task only ever appends to it;
// deleting a submission takes its line out by writing the index anew.
//
// Format: one line per submission, fields separated by tabs:
//   "1" <text> <whole text> <attachment>... "end"
// Each name is a file name in the inbox directory (no '/', not starting
// with '.'), with the bytes below 0x21, '%' and 0x7f written as %XX; an
// empty field means no such file. A line without its "end" field or its
// line feed (a write torn by a crash) is no entry, and neither is a line of
// any other form.
//
// Thread safety: appends and removals take an exclusive flock on the index
// file, so they may run from any thread or process; a removal renames the new
// index over the old one before it lets go, and an append that waited for it
// writes to the new one. Reading takes no lock and sees whole lines only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "common/error.h"

namespace quorvel::reader {

// The index file's name inside the reader's state directory.
inline constexpr std::string_view kInboxIndexName = "inbox-index";

// Bounds on what is read back: the window reads an index that a
// compromised receive side may have written. A longer line, or a longer
// name, is no entry; a longer index is not read.
inline constexpr std::size_t kMaxIndexName = 255;  // NAME_MAX
inline constexpr std::size_t kMaxIndexLine = 1 << 20;
inline constexpr std::uint64_t kMaxIndexBytes = 64ULL << 20;

struct IndexEntry {
  std::string text;                      // the text file
  std::vector<std::string> attachments;  // in the order they were stored
  std::string wholeText;                 // the whole submission text, when stored apart

  bool operator==(const IndexEntry&) const = default;
};

// Appends `entry` to the index in `stateDir` (created 0700 when missing; the
// file 0600) with one write, left to the kernel to flush: a crash may lose
// the last entries, never a stored file. A torn line left by an earlier
// crash is closed first, in the same write. The index is created, locked,
// looked at and written through `env`.
Status appendIndexEntry(const std::string& stateDir, const IndexEntry& entry,
                        Env& env = Env::Default());

// Takes every entry whose text file is `text` out of the index in
// `stateDir`: the index is written anew without those lines (flushed, then
// renamed over the old one). No index, or no such entry, changes nothing.
// The index is opened, locked, read and written anew through `env`.
Status removeIndexEntries(const std::string& stateDir, std::string_view text,
                          Env& env = Env::Default());

// Every whole entry of the index in `stateDir`, oldest first; none when the
// index does not exist. The index is read through `env`.
Result<std::vector<IndexEntry>> readIndexEntries(const std::string& stateDir,
                                                 Env& env = Env::Default());

// One entry as its index line, line feed included, and back; parsing fails
// for anything but a whole line of the form above.
std::string formatIndexLine(const IndexEntry& entry);
Result<IndexEntry> parseIndexLine(std::string_view line);

}  // namespace quorvel::reader
