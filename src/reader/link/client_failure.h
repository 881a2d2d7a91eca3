// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader says when nym-client stops before it opens its port: the
// client's own words first; a guess about the port only when it said
// nothing, or when a holder of the port is found; and what the kernel
// refused it, when its words or its end say so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/subprocess.h"

namespace quorvel::reader {

// How one run of nym-client ended, and what it last wrote to stderr.
struct ClientEnding {
  proc::ExitStatus status;
  std::string words;  // its last lines, without the stand-in's own banner
};

// "nym-client[ init] said: WORDS; it exited with status 1" or, without
// words, "nym-client[ init] exited with status 1", followed by what the
// kernel refused it where that can be told. `command` is "" or "init".
std::string describeEnding(const ClientEnding& ending, const std::string& command);

// The start's failure when `run` ended before opening `port`: its
// description and where it stopped; then the program that holds the port
// (`holder`, from otherHolderOf) when one was found, or, when the client
// said nothing and no holder was found, the guess that another program
// holds it.
std::string startFailure(const ClientEnding& run, std::int64_t port, const std::string& holder);

// What the kernel refused the client, as its words or its end tell it, as
// "; the kernel refused it ..."; empty when they tell nothing of the kind.
std::string kernelRefusal(const ClientEnding& ending);

// `tail` without the lines that are the carried stand-in's banner, which
// says what the stand-in is at every start and nothing about why it ended.
std::string withoutStandInBanner(const std::string& tail);

}  // namespace quorvel::reader
