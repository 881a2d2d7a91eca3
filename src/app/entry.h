// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry, shared by the executable and by a test build that
// adjusts the settings before the run.
#pragma once

#include <functional>
#include <string>

#include "reader/config.h"

namespace quorvel::app {

struct EntryOptions {
  // Runs the window and returns the exit status; unset in a build without it.
  std::function<int(const reader::Config& cfg, bool notify)> runGUI;
  // Adjusts the settings the command line gave, before the run.
  std::function<void(reader::Config& cfg)> adjust;
  // Runs in the receive side once it is confined, in test builds that try
  // what the confinement refuses; what it returns is logged.
  std::function<std::string(const reader::Config& cfg)> receiveSideProbe;
};

// Parses the command line and runs the front end it asks for; returns the
// exit status.
int RunEntry(int argc, char** argv, const EntryOptions& options);

}  // namespace quorvel::app
