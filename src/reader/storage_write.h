// Writing one stored file so that it is never torn and never replaces
// anything: the data goes under a temporary name in the inbox directory, is
// flushed, and is then moved to the first free final name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/storage_fs.h"

namespace quorvel::reader {

// Temporary files are named kTempPrefix followed by six letters or digits;
// the leading dot keeps them apart from every stored name, which begins with
// a time stamp.
inline constexpr std::string_view kTempPrefix = ".quorvel-tmp-";

// Candidate file names inside the directory, tried for n = 0, 1, 2, ...
using NameCandidates = std::function<std::string(std::uint64_t n)>;

// Stores `data` in `dir` under the first candidate name that is free, once
// the data and the directory entry are on disk, and returns its path (`dir`
// joined with the name). A candidate is passed over when the status query
// finds an entry or when one appears before the move; any other failure ends
// the search. On failure nothing is left behind, temporaries included.
Result<std::string> storeNewFile(StorageFs& fs, const std::string& dir, std::string_view data,
                                 const NameCandidates& candidates);

}  // namespace quorvel::reader
