// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/last_address.h"

#include "common/fs.h"
#include "common/path.h"
#include "common/text.h"

namespace quorvel::reader {

Result<std::string> readLastAddress(const std::string& stateDir) {
  Result<std::string> text = fs::ReadFile(path::Join({stateDir, kLastAddressName}));
  if (!text) {
    if (text.error().Is(std::errc::no_such_file_or_directory)) return std::string();
    return Fail(std::move(text).error());
  }
  return std::string(TrimSpace(*text));
}

Status keepLastAddress(const std::string& stateDir, const std::string& address) {
  QV_RETURN_IF_ERROR(fs::MkdirAll(stateDir, 0700));
  return fs::ReplaceFile(path::Join({stateDir, kLastAddressName}), address + "\n", 0600);
}

}  // namespace quorvel::reader
