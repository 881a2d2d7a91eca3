// SPDX-License-Identifier: GPL-3.0-or-later
// The Landlock interface up to ABI 9, written out here because the system
// headers of older distributions stop at ABI 2, and Debian's of today before
// ABI 9. Values are the kernel's
// uapi ones; the kernel refuses a right or scope it does not know, so each
// one is only ever sent to a kernel whose ABI has it.
#pragma once

#include <sys/syscall.h>

#include <cstdint>

namespace quorvel::reader::confine::landlock {

inline constexpr unsigned kCreateRulesetVersion = 1U << 0;
inline constexpr int kRulePathBeneath = 1;
inline constexpr int kRuleNetPort = 2;  // ABI 4

// File system rights.
inline constexpr uint64_t kFsExecute = 1ULL << 0;
inline constexpr uint64_t kFsWriteFile = 1ULL << 1;
inline constexpr uint64_t kFsReadFile = 1ULL << 2;
inline constexpr uint64_t kFsReadDir = 1ULL << 3;
inline constexpr uint64_t kFsRemoveDir = 1ULL << 4;
inline constexpr uint64_t kFsRemoveFile = 1ULL << 5;
inline constexpr uint64_t kFsMakeChar = 1ULL << 6;
inline constexpr uint64_t kFsMakeDir = 1ULL << 7;
inline constexpr uint64_t kFsMakeReg = 1ULL << 8;
inline constexpr uint64_t kFsMakeSock = 1ULL << 9;
inline constexpr uint64_t kFsMakeFifo = 1ULL << 10;
inline constexpr uint64_t kFsMakeBlock = 1ULL << 11;
inline constexpr uint64_t kFsMakeSym = 1ULL << 12;
inline constexpr uint64_t kFsRefer = 1ULL << 13;     // ABI 2
inline constexpr uint64_t kFsTruncate = 1ULL << 14;  // ABI 3
inline constexpr uint64_t kFsIoctlDev = 1ULL << 15;  // ABI 5
// Connecting or sending to a UNIX socket at a path (ABI 9).
inline constexpr uint64_t kFsResolveUnix = 1ULL << 16;

// Network rights (ABI 4).
inline constexpr uint64_t kNetBindTcp = 1ULL << 0;
inline constexpr uint64_t kNetConnectTcp = 1ULL << 1;

// Scopes (ABI 6).
inline constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
inline constexpr uint64_t kScopeSignal = 1ULL << 1;

// The rights that apply to a file rather than a directory; a rule on a file
// with any other right is refused.
inline constexpr uint64_t kFsFileRights =
    kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;

// Every file system right a kernel of `abi` handles.
constexpr uint64_t FsRightsOf(int abi) {
  if (abi <= 0) return 0;
  uint64_t rights = (kFsMakeSym << 1) - 1;  // ABI 1
  if (abi >= 2) rights |= kFsRefer;
  if (abi >= 3) rights |= kFsTruncate;
  if (abi >= 5) rights |= kFsIoctlDev;
  if (abi >= 9) rights |= kFsResolveUnix;
  return rights;
}

struct RulesetAttr {
  uint64_t handledAccessFs = 0;
  uint64_t handledAccessNet = 0;  // ABI 4
  uint64_t scoped = 0;            // ABI 6
};

struct [[gnu::packed]] PathBeneathAttr {
  uint64_t allowedAccess;
  int32_t parentFd;
};

struct NetPortAttr {
  uint64_t allowedAccess;
  uint64_t port;
};

}  // namespace quorvel::reader::confine::landlock
