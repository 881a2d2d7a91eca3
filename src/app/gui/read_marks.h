// SPDX-License-Identifier: GPL-3.0-or-later
// Which submissions the operator has opened, kept across runs in a file
// beside the key: one text file name per line, written whole under a
// temporary name and renamed over the old list. Losing the file loses only
// the marks: every submission then shows as new. A file that exists but
// cannot be read is never written over in that run, so that a passing read
// error costs the marks of one run, not every mark.
//
// Two windows on one inbox share the file: each save takes the file's lock,
// reads it again and changes only its own mark in it.
//
// Thread safety: event thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/env.h"
#include "common/error.h"
#include "common/fs.h"

namespace quorvel::app {

inline constexpr std::string_view kReadMarksName = "read-marks";

class ReadMarks {
 public:
  using FileReader = std::function<Result<std::string>(const std::string& path)>;

  // Marks kept in `stateDir`, read with `read` and written through `env`;
  // an empty `stateDir` keeps them for this run only. A missing or
  // unreadable file reads as no marks.
  explicit ReadMarks(const std::string& stateDir, const FileReader& read = fs::ReadFile,
                     Env& env = Env::Default());

  bool isRead(const std::string& key) const { return read_.contains(key); }
  // Changes one mark and saves the list; the mark holds for this run even
  // when saving fails. When the file could not be read, nothing is saved,
  // and the first change says so.
  Status setRead(const std::string& key, bool read);

 private:
  Status save(const std::string& key, bool read) const;

  Env& env_;
  FileReader readFile_;
  std::string file_;
  std::unordered_set<std::string> read_;
  std::optional<Error> unreadable_;  // why the file could not be read
  bool toldUnsaved_ = false;
};

}  // namespace quorvel::app
