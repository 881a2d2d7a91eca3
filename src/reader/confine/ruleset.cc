// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the Landlock ruleset in the parent: every right the kernel knows is
// handled (denied by default), then one rule per path and port gives back
// what the policy allows.
#include "reader/confine/ruleset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "reader/confine/landlock_abi.h"

namespace quorvel::reader::confine {
namespace {

using namespace landlock;

constexpr uint64_t kReadOnly = kFsReadFile | kFsReadDir;
// Character and block devices are left out: making them needs privileges
// a confined process must not have anyway.
constexpr uint64_t kReadWrite = kReadOnly | kFsWriteFile | kFsRemoveDir | kFsRemoveFile |
                                kFsMakeDir | kFsMakeReg | kFsMakeSock | kFsMakeFifo | kFsMakeSym |
                                kFsRefer | kFsTruncate;
constexpr uint64_t kExecute = kReadOnly | kFsExecute;

int createRuleset(const RulesetAttr& attr) {
  return static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0U));
}

// Adds a rule for `path`; a missing or unopenable path is recorded and
// skipped, since a rule can only ever widen access.
bool addPath(int ruleset, const std::filesystem::path& path, uint64_t rights, uint64_t handled,
             Report& report) {
  fs::UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    report.skippedPaths.push_back(path.string());
    return true;
  }
  rights &= handled;
  if (!S_ISDIR(st.st_mode)) rights &= kFsFileRights;
  if (rights == 0) return true;
  PathBeneathAttr rule{.allowedAccess = rights, .parentFd = fd.get()};
  return ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0U) == 0;
}

bool addPort(int ruleset, uint16_t port, uint64_t rights) {
  NetPortAttr rule{.allowedAccess = rights, .port = port};
  return ::syscall(SYS_landlock_add_rule, ruleset, kRuleNetPort, &rule, 0U) == 0;
}

}  // namespace

int KernelAbi() noexcept {
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
  return abi < 0 ? 0 : static_cast<int>(abi);
}

fs::UniqueFd BuildRuleset(const Policy& policy, Report& report) {
  long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
  if (version < 0) {
    report.landlockOff = errno == EOPNOTSUPP ? "disabled at boot" : "kernel lacks it";
    return fs::UniqueFd();
  }
  report.kernelAbi = static_cast<int>(version);
  int abi = std::min(report.kernelAbi, policy.maxAbi);
  if (abi <= 0) {
    report.landlockOff = "held off";
    return fs::UniqueFd();
  }

  RulesetAttr attr;
  attr.handledAccessFs = FsRightsOf(abi);
  if (abi >= 4) {
    attr.handledAccessNet = kNetBindTcp;
    if (!policy.connectAnywhere) attr.handledAccessNet |= kNetConnectTcp;
  }
  if (abi >= 6) {
    if (policy.scopeSignals) attr.scoped |= kScopeSignal;
    if (policy.scopeAbstractSockets) attr.scoped |= kScopeAbstractUnixSocket;
  }
  fs::UniqueFd ruleset(createRuleset(attr));
  if (ruleset.get() < 0) {
    report.landlockOff = "ruleset refused";
    return fs::UniqueFd();
  }

  bool ok = true;
  for (const auto& p : policy.readOnly)
    ok = ok && addPath(ruleset.get(), p, kReadOnly, attr.handledAccessFs, report);
  for (const auto& p : policy.readWrite)
    ok = ok && addPath(ruleset.get(), p, kReadWrite, attr.handledAccessFs, report);
  for (const auto& p : policy.execute)
    ok = ok && addPath(ruleset.get(), p, kExecute, attr.handledAccessFs, report);
  for (const auto& p : policy.removeDirsBelow)
    ok = ok && addPath(ruleset.get(), p, kFsRemoveDir, attr.handledAccessFs, report);
  if (abi >= 4) {
    for (uint16_t port : policy.bindPorts) ok = ok && addPort(ruleset.get(), port, kNetBindTcp);
    if (!policy.connectAnywhere)
      for (uint16_t port : policy.connectPorts)
        ok = ok && addPort(ruleset.get(), port, kNetConnectTcp);
  }
  if (!ok) {
    report.landlockOff = "rule refused";
    return fs::UniqueFd();
  }
  report.abi = abi;
  report.tcpRules = abi >= 4;
  report.scoping = abi >= 6 && attr.scoped != 0;
  // No rule grants it: neither part has a UNIX socket at a path to reach.
  report.pathSockets = abi >= 9;
  return ruleset;
}

}  // namespace quorvel::reader::confine
