// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks that record what the reader reports, for tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "reader/hooks.h"

namespace quorvel::reader::testing {

struct Recorded {
  std::mutex mu;
  std::vector<std::string> logs;
  std::vector<std::string> errors;
  std::vector<bool> errorHasCause;
  std::vector<std::string> submissions;  // paths

  std::vector<std::string> Logs() {
    std::lock_guard lock(mu);
    return logs;
  }
  std::vector<std::string> Errors() {
    std::lock_guard lock(mu);
    return errors;
  }
};

// Hooks that append to `rec`; safe to call from any thread.
inline Hooks RecordingHooks(const std::shared_ptr<Recorded>& rec) {
  Hooks h;
  h.Log = [rec](const std::string& m) {
    std::lock_guard lock(rec->mu);
    rec->logs.push_back(m);
  };
  h.Error = [rec](const quorvel::Error& e) {
    std::lock_guard lock(rec->mu);
    rec->errors.push_back(e.message());
    rec->errorHasCause.push_back(e.cause() != nullptr);
  };
  h.Submission = [rec](const std::string& path, const std::string&) {
    std::lock_guard lock(rec->mu);
    rec->submissions.push_back(path);
  };
  return h;
}

}  // namespace quorvel::reader::testing
