// SPDX-License-Identifier: GPL-3.0-or-later
// One private scratch directory per fuzz process, removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"

namespace quorvel::fuzz {

// The directory, made on first use under $TMPDIR (or /tmp) and resolved, so
// paths built from it compare as text.
inline const std::string& scratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(tmpl.data()) != nullptr);
    std::string resolved = std::filesystem::canonical(tmpl).string();
    static const std::string removeAtExit = resolved;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return resolved;
  }();
  return dir;
}

}  // namespace quorvel::fuzz
