// SPDX-License-Identifier: GPL-3.0-or-later
// File-system helpers that report failures as Errors carrying errno, worded
// "<op> <path>: <reason>".
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel {
class Env;
}  // namespace quorvel

namespace quorvel::fs {

// Creates `dir` and every missing parent with `mode`; an existing directory
// is accepted as it is. A non-directory in the way fails with ENOTDIR.
Status MkdirAll(const std::string& dir, mode_t mode);

// Removes `p` and everything below it; a missing `p` is no failure.
Status RemoveAll(const std::string& p);

// Reads the whole file.
Result<std::string> ReadFile(const std::string& p);

// Reads the file from its start into `out` until the file ends or `out` is
// full, and returns the number of bytes read (out.size() when the file may
// hold more). The bytes go nowhere but `out`, which may be guarded memory.
Result<std::size_t> ReadFileInto(const std::string& p, std::span<std::uint8_t> out);

// Creates a new file holding `data` with `mode`; never replaces an existing
// entry (EEXIST). The data is flushed to disk before the call returns; on
// failure no file is left at `p`. Every call goes through `env`.
Status WriteNewFile(Env& env, const std::string& p, std::string_view data, mode_t mode);
// WriteNewFile on the default Env.
Status WriteNewFile(const std::string& p, std::string_view data, mode_t mode);

// Replaces the file `p` as a whole with `data`, or leaves it as it was: the
// data goes to "<p>.new" (created with `mode` and flushed) and is renamed
// over `p`. Meant for small state files that only this program writes.
// Every call goes through `env`.
Status ReplaceFile(Env& env, const std::string& p, std::string_view data, mode_t mode);
// ReplaceFile on the default Env.
Status ReplaceFile(const std::string& p, std::string_view data, mode_t mode);

// Writes all of `data` to `fd`, retrying short writes and EINTR.
Status WriteAll(int fd, std::string_view data, std::string_view what);

}  // namespace quorvel::fs
