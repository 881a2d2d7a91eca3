// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of nym-client that the loopback client keeps:
// "init --id ID" and "run --id ID [--port P]". Every other option of the
// official client is accepted and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::loopback {

inline constexpr std::uint16_t kDefaultPort = 1977;

struct CommandLine {
  std::string command;  // "init" or "run"
  std::string id;
  std::uint16_t port = kDefaultPort;
};

// `args` without the program name.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quorvel::loopback
