// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks that record what the reader reports, for tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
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
  return Hooks{[rec](const Event& e) {
    std::lock_guard lock(rec->mu);
    if (const auto* log = std::get_if<event::Log>(&e)) {
      rec->logs.push_back(log->line);
    } else if (const auto* failure = std::get_if<event::Failure>(&e)) {
      rec->errors.push_back(failure->error.message());
      rec->errorHasCause.push_back(failure->error.cause() != nullptr);
    } else if (const auto* text = std::get_if<event::Text>(&e)) {
      rec->submissions.push_back(text->path);
    }
  }};
}

// `hooks`, with the events of type E handed to `fn` instead.
template <class E, class Fn>
Hooks Instead(Hooks hooks, Fn fn) {
  return Hooks{[base = std::move(hooks.sink), fn = std::move(fn)](const Event& e) {
    if (const auto* mine = std::get_if<E>(&e)) {
      fn(*mine);
    } else if (base) {
      base(e);
    }
  }};
}

}  // namespace quorvel::reader::testing
