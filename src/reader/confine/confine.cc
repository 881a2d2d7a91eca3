// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/confine/confine.h"

#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "reader/confine/ruleset.h"
#include "reader/confine/seccomp_filter.h"

namespace quorvel::reader::confine {

Prepared Prepare(const Policy& policy) {
  Prepared prepared;
  // Records what was asked for, even when the kernel cannot scope, so Summary can name scoping
  // that was wanted but is missing.
  prepared.report.wantsScoping = policy.scopeSignals || policy.scopeAbstractSockets;
  // Fills kernelAbi, abi, the feature flags or landlockOff. It returns -1 when Landlock is off.
  prepared.ruleset = BuildRuleset(policy, prepared.report);
  if (policy.seccomp) {
    // The builder writes its reason into seccompOff; an empty filter counts as no seccomp.
    prepared.filter = BuildSeccompFilter(prepared.report.seccompOff);
    prepared.report.seccomp = !prepared.filter.empty();
  } else {
    prepared.report.seccompOff = "not asked for";
  }
  // Landlock and seccomp both need it from an unprivileged process, and it
  // keeps a set-user-ID program from lifting the confinement.
  prepared.report.noNewPrivs = policy.noNewPrivs;
  return prepared;
}

int ApplyInChild(const Prepared& prepared) noexcept {
  int failed = 0;
  // No step stops the later ones: each is tried, and a refusal only sets its bit.
  if (prepared.report.noNewPrivs && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    failed |= kNoNewPrivsFailed;
  if (prepared.ruleset.get() >= 0 &&
      ::syscall(SYS_landlock_restrict_self, prepared.ruleset.get(), 0U) != 0)
    failed |= kLandlockFailed;
  if (!prepared.filter.empty()) {
    // len counts filter instructions, not bytes.
    sock_fprog program{.len = static_cast<unsigned short>(prepared.filter.size()),
                       .filter = const_cast<sock_filter*>(prepared.filter.data())};
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0U, &program) != 0)
      failed |= kSeccompFailed;
  }
  // For example, a refused Landlock with the other two steps taking returns 2.
  return failed;
}

Report AfterApply(Report report, int failed) {
  if (failed & kNoNewPrivsFailed) report.noNewPrivs = false;
  // The abi check keeps the reason of a Landlock that was never on, instead of overwriting it with
  // "refused by the kernel".
  if ((failed & kLandlockFailed) && report.abi > 0) {
    report.abi = 0;
    report.tcpRules = report.scoping = report.pathSockets = false;
    report.landlockOff = "refused by the kernel";
  }
  if ((failed & kSeccompFailed) && report.seccomp) {
    report.seccomp = false;
    report.seccompOff = "refused by the kernel";
  }
  return report;
}

Report Apply(const Policy& policy) {
  Prepared prepared = Prepare(policy);
  // Runs both halves in the calling process itself, with no fork between them.
  return AfterApply(std::move(prepared.report), ApplyInChild(prepared));
}

}  // namespace quorvel::reader::confine
