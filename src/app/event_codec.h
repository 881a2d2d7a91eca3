// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's events on the pipe from the receive side: one encoder and
// one decoder per event, each beside the other in event_codec.cc.
//
// The front end decodes what a receive side that may be compromised wrote,
// and shows it, copies it for the operator or opens it. A decoder therefore
// refuses:
// - a path that is not the cleaned path of a regular file directly in the
//   inbox (a "." or ".." element, another directory, a symbolic link);
// - a link state out of range, a public key that is not 64 lower-case hex
//   digits, an inbox address not in its shape (nym::IsAddressShape);
// - text over its bound, and a field too many or too few.
// An error crosses with its message, quiet message, code and causes; a code
// of a category the front end does not know is dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/receive_wire.h"
#include "common/error.h"
#include "reader/hooks.h"

namespace quorvel::app::wire {

// Bounds of the text a decoder takes: a log line, a link's detail or one
// message of an error; a preview (the store's are 200 bytes); a path; the
// links of an error's chain.
inline constexpr std::size_t kMaxLine = std::size_t{16} * 1024;
inline constexpr std::size_t kMaxPreview = std::size_t{4} * 1024;
inline constexpr std::size_t kMaxPath = 4096;
inline constexpr std::size_t kMaxCauses = 64;

// What decoded events are checked against.
struct Expect {
  std::string inbox;  // the inbox directory, as resolveDefaults cleaned it
};

Message Encode(const reader::Event& e);

// The event of `m`. A refused one fails with "refused <event>: <why>".
Result<reader::Event> Decode(const Message& m, const Expect& expect);

// The front end's side of one message from the receive side. A checked
// event goes on to `hooks`, except Ended, and Started and Ended are also
// returned for the caller to act on; others give nullopt. A refused event
// goes no further: it is said through `hooks` as a failure of the front
// end's own, "receive side: refused <event>: <why>", once; a refused Started
// or Ended is returned as that error instead, for the caller to end the run
// with.
Result<std::optional<reader::Event>> Deliver(const Message& m, const Expect& expect,
                                             const reader::Hooks& hooks);

}  // namespace quorvel::app::wire
