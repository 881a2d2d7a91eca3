// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one stored file so that it is never torn and never replaces
// anything: the data goes under a temporary name in the inbox directory, is
// flushed, and is then moved to the first free final name.
//
// File systems such as vfat and exFAT refuse some characters in names; a
// name they refuse is tried once more with those characters replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/store/name_counters.h"
#include "reader/store/storage_fs.h"

namespace quorvel::reader {

// Temporary files are named kTempPrefix followed by six letters or digits;
// the leading dot keeps them apart from every stored name, which begins with
// a time stamp.
inline constexpr std::string_view kTempPrefix = ".quorvel-tmp-";

// Candidate file names inside the directory, tried for n = 0, 1, 2, ...
using NameCandidates = std::function<std::string(std::uint64_t n)>;

struct StoredFile {
  std::string path;
  // Set when the file is in place but the directory could not be flushed:
  // its name may not survive a crash.
  std::optional<Error> notDurable;
};

// Writes a file's data to `fd`, the temporary file `path`, through `fs`.
using DataWriter = std::function<Status(Env& fs, int fd, const std::string& path)>;

// Stores the data `write` writes in `dir` under the first candidate name
// that is free, once the data is on disk, and returns its path (`dir`
// joined with the name). A writer that fails ends the store like a failed
// write, its error returned.
// The search starts at the family's counter in `counters` (keyed by the
// first candidate) and leaves it after the name taken. A candidate is passed
// over when the status query finds an entry or when one appears before the
// move. When the file system refuses the name itself, the search goes on
// among the portable forms of the candidates (see portableName). Any other
// failure ends the search. On failure nothing is left behind, temporaries
// included.
Result<StoredFile> storeNewFile(Env& fs, const std::string& dir, const DataWriter& write,
                                const NameCandidates& candidates, NameCounters& counters);
// storeNewFile with `data` written at once.
Result<StoredFile> storeNewFile(Env& fs, const std::string& dir, std::string_view data,
                                const NameCandidates& candidates, NameCounters& counters);

// `name` with each character that vfat and exFAT refuse replaced by "_":
// " * / : < > ? \ |, the control characters, and dots and spaces at the end.
std::string portableName(std::string name);

}  // namespace quorvel::reader
