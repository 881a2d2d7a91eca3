// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's settings and the front end's reactions to reader events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/error.h"

namespace quorvel::reader {

// How the reader restores its link to nym-client: re-dials wait firstPause,
// doubling up to maxPause; a nym-client that ends is started again, unless it
// has been restarted maxRestarts times within restartWindow already. The
// pauses start again from firstPause only after a connection has lasted
// steadyAfter. A port held by another program than nym-client is given up
// after distrustLimit.
struct LinkLimits {
  std::chrono::milliseconds firstPause{500};
  std::chrono::milliseconds maxPause{30'000};
  int maxRestarts = 5;
  std::chrono::milliseconds restartWindow{10 * 60'000};
  std::chrono::milliseconds steadyAfter{10'000};
  std::chrono::milliseconds distrustLimit{5 * 60'000};
};

struct Config {
  std::string KeyFile;      // private key file; default <base>/.quorvel-reader/privkey.hex
  std::string InboxID;      // nym-client identity; default "quorvel-inbox"
  std::int64_t WSPort = 0;  // nym-client WebSocket port on 127.0.0.1; 0 means 1977
  std::string OutDir;       // inbox directory; default <base>/quorvel-inbox
  std::string DataDir;      // self-contained data directory, or empty
  bool Debug = false;       // log every received frame
  LinkLimits Link;          // restoring the link to nym-client
  // The highest Landlock ABI the confinement uses; 0 uses all the kernel
  // offers. Lowered only to try the reader on an older kernel's features.
  int LandlockAbiCap = 0;
};

// The link to nym-client, as the front ends show it.
enum class LinkState {
  kConnected,     // receiving submissions
  kReconnecting,  // the connection or nym-client was lost; being restored
  kStopped,       // receiving has ended for this run
};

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
