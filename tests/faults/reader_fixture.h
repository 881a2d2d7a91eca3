// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built quorvel-reader with the loopback client it carries, for the
// fault cases: the reader can run as an unprivileged user, be killed, and be
// started again on the same home directory and identity.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_helpers.h"

namespace quorvel::faults {

using e2e::milliseconds;

class FaultReader : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the reader and quorvel-send as the unprivileged user `nobody` when
  // the test runs as root (root ignores permission bits); a non-root test
  // stays itself. Call before the first StartReader.
  void RunUnprivileged();

  // Runs the reader built with smaller link limits: "restarts=N,pause_ms=N,
  // ..." as parseLinkLimits reads them.
  void UseLinkLimits(const std::string& limits);
  // Runs `program`, a build of the reader with the test switches of the
  // one with link limits, in place of the reader.
  void UseProgram(const std::string& program) { program_ = program; }
  // With `ownGroup` the reader leads a process group of its own, as a job of
  // an interactive shell.
  void StartReader(bool ownGroup = false);
  // The inbox address, once the reader is listening.
  std::string WaitForStart();
  // Posts a submission sealed to the reader's key: `message` and the files.
  void Send(const std::string& address, const std::string& message,
            const std::vector<std::string>& files = {});
  // Posts the bytes of `frameFile` as one raw frame.
  void SendRaw(const std::string& address, const std::string& frameFile);
  // The path of the n-th stored submission of this run (1-based).
  std::string WaitForSubmission(int n);
  // SIGINT: the reader must end cleanly with status 0.
  void StopReader();
  void KillReader();
  // No nym-client of this test runs and no extraction directory is left.
  void ExpectNothingLeft();

  std::string inbox() const { return home_ + "/quorvel-inbox"; }
  // The loopback mailbox directory of `address`.
  std::string MailboxOf(const std::string& address) const;
  pid_t ClientPid() const;
  // The pid of a running nym-client of this test other than `old`, once
  // there is one; -1 with a test failure after a timeout.
  pid_t WaitForClientOtherThan(pid_t old) const;
  std::string out() const;
  std::string err() const;

  // Writes `data` to a new file in the scratch directory that the reader's
  // user can read.
  std::string WriteScratchFile(const std::string& name, const std::string& data);

  e2e::ScratchDir scratch_;
  std::string home_ = scratch_.Sub("home", true);
  std::string tmp_ = scratch_.Sub("tmp", true);
  std::string runtime_ = scratch_.Sub("run", true);
  std::string id_;
  std::uint16_t port_ = e2e::FreePort();
  e2e::Env env_;
  std::unique_ptr<e2e::Process> reader_;
  std::vector<std::string> asUser_;  // the setpriv prefix, when switching user
  uid_t uid_ = 0;
  int runs_ = 0;
  bool limits_ = false;
  std::string program_;
  std::string stdin_ = "/dev/null";     // the reader's standard input
  std::vector<std::string> extraArgs_;  // after the reader's usual ones
  std::vector<std::string> launcher_;   // before the reader (and the user switch)
  std::string keyFile_;                 // the key Send seals to; the default one when empty
};

using e2e::Lines;

// Files and temporaries of an inbox directory.
struct InboxListing {
  std::vector<std::string> finals;
  std::vector<std::string> temporaries;
};
InboxListing ListInbox(const std::string& dir);

}  // namespace quorvel::faults
