// SPDX-License-Identifier: GPL-3.0-or-later
// How the reader reports to its front end: progress, failures it survives,
// the link's state and what it stored. The store reports nothing itself: it
// returns what it stored, and the receive loop reports that here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/error.h"
#include "reader/link/link_state.h"

namespace quorvel::reader {

// Optional callbacks. The reader core calls Log and Error only through
// logf and errorf, and the others only after checking that they are set.
//
// Thread safety: during Start the hooks run on the thread that calls Start;
// afterwards Log, Error, Submission, Attachment, SubmissionStored, Link and
// a changed address run on the receive task.
struct Hooks {
  // A progress message, already formatted, without a line end.
  std::function<void(const std::string& message)> Log;
  // The inbox address, once it is known.
  std::function<void(const std::string& address)> SelfAddress;
  // A stored submission: the full path of its text file and its preview.
  std::function<void(const std::string& path, const std::string& preview)> Submission;
  // A stored attachment: the full path of its file and its size in bytes.
  std::function<void(const std::string& path, std::int64_t size)> Attachment;
  // A failure the reader reports and survives.
  std::function<void(const quorvel::Error& err)> Error;
  // The link to nym-client changed state; `detail` says why, in words for
  // the operator (may be empty).
  std::function<void(LinkState state, const std::string& detail)> Link;
  // The inbox address differs from the one this reader had before, in this
  // run or in the last one: sources must be given the new one.
  std::function<void(const std::string& previous, const std::string& current)> AddressChanged;
  // Everything of a stored submission is in place, after its Submission,
  // Attachment and Error calls: its text file's full path and how many
  // attachments were stored with it.
  std::function<void(const std::string& path, int attachments)> SubmissionStored;

  template <class... Args>
  void logf(fmt::format_string<Args...> format, Args&&... args) const {
    if (Log) Log(fmt::format(format, std::forward<Args>(args)...));
  }
  void errorf(const quorvel::Error& err) const {
    if (Error) Error(err);
  }
  void linkf(LinkState state, const std::string& detail = {}) const {
    if (Link) Link(state, detail);
  }
};

}  // namespace quorvel::reader
