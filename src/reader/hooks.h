// SPDX-License-Identifier: GPL-3.0-or-later
// How the reader reports to its front end: progress, failures it survives,
// the link's state and what it stored, as one stream of typed events. The
// store reports nothing itself: it returns what it stored, and the receive
// loop reports that here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "common/error.h"
#include "reader/link/link_state.h"

namespace quorvel::reader {

namespace event {

// A progress message, already formatted, without a line end.
struct Log {
  std::string line;
};
// The inbox address, once it is known, and again after it changed.
struct Address {
  std::string address;
};
// A stored submission's text: the full path of its file and the store's
// preview of it.
struct Text {
  std::string path;
  std::string preview;
};
// A stored attachment: the full path of its file and its size in bytes.
struct Attachment {
  std::string path;
  std::int64_t size = 0;
};
// A failure the reader reports and survives.
struct Failure {
  quorvel::Error error;
};
// The link to nym-client changed state; `detail` says why, in words for
// the operator (may be empty).
struct Link {
  LinkState state = LinkState::kConnected;
  std::string detail;
};
// The inbox address differs from the one before it: this run's own
// (`withinRun`), or the last run's while this run knew none. Sources must
// be given the new one. Said once per change.
struct AddressChanged {
  std::string previous;
  std::string current;
  bool withinRun = false;
};
// Everything of a stored submission is in place, after its Text, Attachment
// and Failure events: its text file's full path and its attachments' full
// paths, in the order they were stored.
struct Stored {
  std::string text;
  std::vector<std::string> files;
};
// The reader stands: the public key the operator deploys, as 64 lower-case
// hex digits, and whether this start made the key.
struct Started {
  std::string publicKeyHex;
  bool keyGenerated = false;
};
// Receiving ended: after Close, or with the error that stopped it; before
// Started, the error that failed the start.
struct Ended {
  std::optional<quorvel::Error> error;
};

}  // namespace event

using Event =
    std::variant<event::Log, event::Address, event::Text, event::Attachment, event::Failure,
                 event::Link, event::AddressChanged, event::Stored, event::Started, event::Ended>;

// Where the reader's events go: one sink, which may be empty. The reader
// core reports through Emit and the three helpers below.
//
// Thread safety: during Start the sink runs on the thread that calls Start;
// afterwards on the receive task. A front end that shows events on another
// thread hands them over itself.
struct Hooks {
  std::function<void(const Event&)> sink;

  // Not "emit": Qt takes that word for itself.
  void Emit(const Event& e) const {
    if (sink) sink(e);
  }
  template <class... Args>
  void logf(fmt::format_string<Args...> format, Args&&... args) const {
    if (sink) sink(event::Log{fmt::format(format, std::forward<Args>(args)...)});
  }
  void errorf(const quorvel::Error& err) const {
    if (sink) sink(event::Failure{err});
  }
  void linkf(LinkState state, const std::string& detail = {}) const {
    if (sink) sink(event::Link{state, detail});
  }
};

// Calls the one of `fns` that takes the event's type.
template <class... Fns>
struct Overload : Fns... {
  using Fns::operator()...;
};
template <class... Fns>
Overload(Fns...) -> Overload<Fns...>;

}  // namespace quorvel::reader
