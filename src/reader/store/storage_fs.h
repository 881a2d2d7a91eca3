// SPDX-License-Identifier: GPL-3.0-or-later
// What submission storage depends on besides its arguments: the system it
// calls, through an Env, and what it keeps from one submission to the next.
#pragma once

#include <functional>

#include "common/env.h"
#include "reader/store/name_counters.h"

namespace quorvel::reader {

struct StorageEnv {
  // The file-system calls, and the wall clock that names submissions.
  Env* sys = &Env::Default();
  // Where the searches for free names start, shared by the submissions of
  // one receive task; without it each submission starts afresh.
  NameCounters* names = nullptr;
  // Asked between files; once it answers true the submission ends after the
  // file at hand. Unset means never.
  std::function<bool()> stopRequested;
};

}  // namespace quorvel::reader
