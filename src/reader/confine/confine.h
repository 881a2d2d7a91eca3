// SPDX-License-Identifier: GPL-3.0-or-later
// Kernel confinement for a process: Landlock (files, TCP ports, signal and
// abstract socket scoping), no_new_privs and a seccomp filter that refuses
// the system calls a compromised process would use to reach other processes
// or the kernel. Best effort: each protection the running kernel lacks is
// left out and named in the report, and nothing here ever stops a program
// from running.
//
// Between fork and exec only async-signal-safe calls are allowed, so the
// work is split: Prepare() in the parent opens the paths, builds the
// Landlock ruleset and compiles the seccomp filter; ApplyInChild() after
// fork makes three system calls and nothing else.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace quorvel::reader::confine {

// The newest Landlock ABI this code knows how to use. ABI 7 and 8 add
// nothing it uses; ABI 9 refuses connecting to UNIX sockets at paths.
inline constexpr int kNewestAbi = 9;
// The ABI that scopes signals and abstract sockets: below it, a confined
// part can still signal the front end and reach abstract sockets, and the
// confinement is weak.
inline constexpr int kScopingAbi = 6;

// What a confined process may do. Everything not listed is refused where
// the kernel can refuse it: a path outside the three lists cannot be
// opened, no TCP port outside `bindPorts` can be bound.
struct Policy {
  // Files read and directories listed.
  std::vector<std::filesystem::path> readOnly;
  // Also written, created, renamed, truncated and removed.
  std::vector<std::filesystem::path> readWrite;
  // Executed, and read (the dynamic loader is one of these for any
  // dynamically linked program; its libraries only need readOnly).
  std::vector<std::filesystem::path> execute;
  // Directories below which empty directories may be removed, and nothing
  // else: for a process that removes a private directory it made there.
  std::vector<std::filesystem::path> removeDirsBelow;
  // TCP ports that may be bound; none when empty.
  std::vector<uint16_t> bindPorts;
  // TCP ports that may be connected to, unless connectAnywhere.
  std::vector<uint16_t> connectPorts;
  bool connectAnywhere = false;
  // No signals to, and no abstract unix sockets of, processes outside the
  // confined one and its children.
  bool scopeSignals = true;
  bool scopeAbstractSockets = true;
  // Each layer can be left out, for the tests that show what it stops.
  bool seccomp = true;
  bool noNewPrivs = true;
  // The highest Landlock ABI used even when the kernel offers more: lowers
  // the feature level on purpose; 0 leaves Landlock out.
  int maxAbi = kNewestAbi;
};

// Which protections are in force (or, before ApplyInChild, will be).
struct Report {
  int kernelAbi = 0;        // what the kernel offers; 0 without Landlock
  int abi = 0;              // what is used: min(kernelAbi, maxAbi), 0 when off
  std::string landlockOff;  // why Landlock is not used, when it is not
  bool tcpRules = false;
  bool scoping = false;
  bool wantsScoping = false;
  bool pathSockets = false;  // Landlock refuses UNIX sockets at paths
  bool seccomp = false;
  std::string seccompOff;
  bool noNewPrivs = false;
  // Paths of the policy that could not be opened and so got no rule; they
  // stay unreachable, which errs on the side of less access.
  std::vector<std::string> skippedPaths;

  // One line, as "confinement: Landlock ABI 3 (files), no TCP rules (kernel
  // lacks Landlock ABI 4), seccomp on, no_new_privs on".
  std::string Line() const;
  // The same without the leading "confinement: ".
  std::string Summary() const;
  // What full confinement has and this one lacks, each with what it leaves
  // open, joined by "; "; empty when nothing is missing. Full: Landlock of
  // kScopingAbi or later with its scoping, seccomp and no_new_privs.
  std::string Weakness() const;
};

// Everything ApplyInChild needs, built in the parent.
struct Prepared {
  Report report;
  fs::UniqueFd ruleset;             // close-on-exec; -1 without Landlock
  std::vector<sock_filter> filter;  // empty without seccomp
};

// Bits ApplyInChild returns for the steps the kernel refused.
inline constexpr int kNoNewPrivsFailed = 1;
inline constexpr int kLandlockFailed = 2;
inline constexpr int kSeccompFailed = 4;

// The Landlock ABI of the running kernel; 0 when it has none or it is off.
int KernelAbi() noexcept;

Prepared Prepare(const Policy& policy);

// Confines the calling thread and its future children. Async-signal-safe:
// meant for the child between fork and exec. Returns 0 when every prepared
// step took, or the k*Failed bits of those that did not; the others still
// apply.
int ApplyInChild(const Prepared& prepared) noexcept;

// `report` with the steps in `failed` (ApplyInChild's result) marked off.
Report AfterApply(Report report, int failed);

// Confines the calling process. Landlock binds only the calling thread and
// threads it starts later, so call this before any other thread exists.
Report Apply(const Policy& policy);

}  // namespace quorvel::reader::confine
