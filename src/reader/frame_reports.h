// SPDX-License-Identifier: GPL-3.0-or-later
// Where the receive loop's reports of the frames it handles go: straight to
// the front end, or held while a run of small submissions is stored, until
// one flush of the inbox directory has made all their names durable.
//
// Files are written and flushed one by one either way; what a run shares is
// the directory flush that makes their names survive a crash. A held report
// goes out only after that flush, so the front end is never told of a file
// whose name may yet be lost without being told so, and the index of what
// was stored together names only files in place.
//
// Thread safety: used by the receive task alone, with the frame in hand.
#pragma once

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "reader/config.h"
#include "reader/hooks.h"
#include "reader/store/storage.h"

namespace quorvel::reader {

class FrameReports {
 public:
  // Reports go to `hooks` at once, unless `held`.
  FrameReports(const Config& cfg, const Hooks& hooks, Env& env, bool held);
  FrameReports(const FrameReports&) = delete;
  FrameReports& operator=(const FrameReports&) = delete;

  // The Env the store is to use: while reports are held, its directory
  // flushes are left to Release.
  Env& StoreEnv();

  void Log(std::string line);
  void Note(StoreNote note);
  // Everything of a submission is in place: it goes into the index of what
  // was stored together, and then the front end hears of it.
  void Stored(StoredFiles files);

  // Flushes the directories whose flushes were left, then reports what was
  // held, in order; a file whose directory could not be flushed is followed
  // by a failure that says so, as when it is stored alone. Its owner calls
  // it before the frame leaves its hand, and may call it earlier: what comes
  // after is held again.
  void Release();

 private:
  struct LogLine {
    std::string text;
  };
  using Item = std::variant<LogLine, StoreNote, StoredFiles>;

  // Records the directories to flush instead of flushing them.
  class LeftFlushes final : public EnvWrapper {
   public:
    using EnvWrapper::EnvWrapper;
    Status syncDir(const std::string& dir) override;
    std::set<std::string> dirs;
  };

  // Holds `item`, or reports it at once when reports are not held.
  void add(Item item);
  void report(Item item, const std::optional<Error>& notDurable);
  void notDurable(const std::string& path, const std::optional<Error>& cause,
                  std::string_view quietWhat = {}) const;
  void recordInIndex(const StoredFiles& stored) const;

  const Config& cfg_;
  const Hooks& hooks_;
  LeftFlushes flushes_;
  const bool held_;
  std::vector<Item> items_;
};

}  // namespace quorvel::reader
