// SPDX-License-Identifier: GPL-3.0-or-later
// Sets an environment variable for one test and restores it afterwards.
// Only on the test's own thread, before what it tests starts a thread of
// its own: setenv is not safe beside threads that read the environment.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel::testing {

// NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, see above
class ScopedEnv {
 public:
  // Unsets `name` when `value` is null.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace quorvel::testing
