// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/last_address.h"

#include "common/fs.h"
#include "common/path.h"
#include "common/text.h"

namespace quorvel::reader {

Result<std::string> readLastAddress(const std::string& stateDir, Env& env) {
  Result<std::string> text = env.readFile(path::Join({stateDir, kLastAddressName}));
  if (!text) {
    // A missing file only means no address has been kept yet; every other read error is passed on.
    if (text.error().Is(std::errc::no_such_file_or_directory)) return std::string();
    return Fail(std::move(text).error());
  }
  // Trimming removes the line feed that keepLastAddress writes, along with any other surrounding
  // white space.
  return std::string(TrimSpace(*text));
}

Status keepLastAddress(const std::string& stateDir, const std::string& address, Env& env) {
  QV_RETURN_IF_ERROR(env.makeDirs(stateDir, 0700));
  // The directory is made first, since the replacement file is written inside it.
  return fs::ReplaceFile(env, path::Join({stateDir, kLastAddressName}), address + "\n", 0600);
}

}  // namespace quorvel::reader
