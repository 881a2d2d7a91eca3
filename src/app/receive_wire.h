// SPDX-License-Identifier: GPL-3.0-or-later
// The messages between a front end and its receive side process, on two
// pipes: the settings one way, the reader's events the other. Each message
// is its length (u32, little-endian), a kind byte and length-prefixed
// fields. The front end reads what a receive side that may be compromised
// wrote: a message is bounded and every field is checked by its reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "reader/config.h"

namespace quorvel::app::wire {

enum class Kind : std::uint8_t {
  kConfig = 1,      // the settings (to the receive side)
  kLog,             // message
  kSelfAddress,     // address
  kSubmission,      // path, preview
  kAttachment,      // path, size
  kError,           // message, quiet message
  kLink,            // state, detail
  kAddressChanged,  // previous, current
  kStored,          // path, attachments
  kStarted,         // public key (hex)
  kStartFailed,     // message, quiet message
  kEnded,           // empty, or the message and quiet message of why receiving stopped
};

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

Message FromConfig(const reader::Config& cfg);
Result<reader::Config> ToConfig(const Message& m);

// An error as the two fields of kError, kStartFailed and kEnded.
std::vector<std::string> ErrorFields(const Error& err);
Error ErrorFrom(const Message& m);

}  // namespace quorvel::app::wire
