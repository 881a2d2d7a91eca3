// SPDX-License-Identifier: GPL-3.0-or-later
// The messages between a front end and its receive side process, on two
// pipes: the settings one way, the reader's events the other. Each message
// is its length (u32, little-endian), a kind byte and length-prefixed
// fields. The front end reads what a receive side that may be compromised
// wrote: a message is bounded, and each event's decoder checks every field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "reader/config.h"

namespace quorvel::app::wire {

enum class Kind : std::uint8_t {
  kSettings = 1,    // the settings as command-line arguments (to the receive side)
  kLog,             // line
  kAddress,         // address
  kText,            // path, preview
  kAttachment,      // path, size
  kFailure,         // an error
  kLink,            // state, detail
  kAddressChanged,  // previous, current, within the run (0 or 1)
  kStored,          // text path, then each attachment's path
  kStarted,         // public key (hex), key generated (0 or 1)
  kEnded,           // nothing, or the error that ended the run or failed the start
};

// An error is its chain from the outermost link in, four fields a link: its
// message, its quiet message, its code's category ("", "generic" or
// "system") and the code's value. event_codec.h encodes and checks each
// event.

struct Message {
  Kind kind{};
  std::vector<std::string> fields;
};

// Larger than any event of the reader (a preview, an error naming paths).
inline constexpr std::size_t kMaxMessage = 1 << 20;

// Writes `m` whole; fails when the pipe is closed.
Status Write(int fd, const Message& m);
// The next message; nullopt at the end of the pipe. Fails on a message
// that breaks the format.
Result<std::optional<Message>> Read(int fd);

// The settings as the receive side's command line: the reader's own
// options, and the ones only the receive side takes (see ParseSettings).
// `cfg` is resolved: both sides then agree on every path.
std::vector<std::string> SettingsArgs(const reader::Config& cfg);
// The settings of a command line SettingsArgs made, read with the entry's
// own parser; fails with the parser's message on anything else.
Result<reader::Config> ParseSettings(const std::vector<std::string>& args);

}  // namespace quorvel::app::wire
