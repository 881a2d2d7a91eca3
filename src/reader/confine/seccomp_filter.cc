// SPDX-License-Identifier: GPL-3.0-or-later
// A deny list, not an allow list: the confined programs (nym-client above
// all) are large and change between releases, and an allow list that
// misses one call kills them in the field. What is refused are the calls
// that reach other processes, the kernel or new namespaces, which neither
// the reader nor nym-client has any use for; and the socket families other
// than the internet's and netlink's, since a UNIX socket can reach every
// service on the machine that listens at a path (the session bus, the
// agents, the display) and Landlock, below ABI 9, does not control connect.
#include "reader/confine/seccomp_filter.h"

#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/unique_fd.h"

namespace quorvel::reader::confine {
namespace {

constexpr const char* kRefused[] = {
    // other processes' memory
    "ptrace", "process_vm_readv", "process_vm_writev",
    // mounts
    "mount", "umount2", "pivot_root", "move_mount", "open_tree", "fsopen", "fsmount", "fsconfig",
    "fspick", "mount_setattr",
    // namespaces
    "unshare", "setns",
    // the kernel's own attack surface; io_uring also runs operations where
    // this filter never sees them
    "bpf", "perf_event_open", "init_module", "finit_module", "delete_module", "kexec_load",
    "kexec_file_load", "add_key", "request_key", "keyctl", "userfaultfd", "io_uring_setup",
    "io_uring_enter", "io_uring_register",
    // a program run from memory or from a descriptor, where Landlock's
    // execute rights on paths do not reach
    "memfd_create", "execveat"};

// clone() can make the same namespaces unshare() can.
constexpr uint64_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWCGROUP, CLONE_NEWUTS,
                                        CLONE_NEWIPC, CLONE_NEWUSER,   CLONE_NEWPID,
                                        CLONE_NEWNET, 0x00000080 /* CLONE_NEWTIME */};

// The socket families that stay open: AF_INET (2), AF_INET6 (10) and
// AF_NETLINK (16, which the C library's getifaddrs uses for name lookups).
// Everything else is refused as ranges: a filter rule compares one value
// per argument. The kernel reads the family as an int, so any upper bits
// make a value above the last range's start and are refused too.
static_assert(AF_INET == 2 && AF_INET6 == 10 && AF_NETLINK == 16);
struct FamilyRange {
  uint64_t first;
  uint64_t last;  // UINT64_MAX: no end
};
constexpr FamilyRange kRefusedFamilies[] = {{0, 1}, {3, 9}, {11, 15}, {17, UINT64_MAX}};

// Terminal requests that push input or reach the console, refused whatever
// descriptor they are made on: a terminal inherited or opened could type
// into the user's shell. The kernel reads the request as 32 bits.
constexpr uint64_t kRefusedIoctls[] = {TIOCSTI, TIOCLINUX};
constexpr uint64_t kIoctlRequestMask = 0xffffffffU;

// socketpair gives only connected UNIX sockets, which reach no one else,
// but a datagram one may still be pointed at a path; stream and seqpacket
// pairs stay connected for good.
constexpr uint64_t kSocketTypeMask = 0xf;

struct CtxRelease {
  void operator()(void* ctx) const { seccomp_release(ctx); }
};

bool kernelHasFilters() {
  uint32_t action = SECCOMP_RET_ERRNO;
  return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

bool addRules(void* ctx) {
  bool ok = true;
  for (const char* name : kRefused) {
    int nr = seccomp_syscall_resolve_name(name);
    if (nr == __NR_SCMP_ERROR) continue;  // not a call on this architecture
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), nr, 0) == 0;
  }
  for (uint64_t flag : kNamespaceFlags)
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                SCMP_A0_64(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
  // clone3 takes its flags through memory a filter cannot read. ENOSYS makes
  // the C library fall back to clone(), where the flags are checked above.
  int clone3 = seccomp_syscall_resolve_name("clone3");
  if (clone3 != __NR_SCMP_ERROR)
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;

  // EACCES, as a refused connect to a path would give: programs take it
  // as "not allowed here" and carry on (the C library's resolver then asks
  // the DNS servers of /etc/resolv.conf itself).
  for (const FamilyRange& r : kRefusedFamilies) {
    if (r.first == r.last)
      ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                  SCMP_A0_64(SCMP_CMP_EQ, r.first, 0)) == 0;
    else if (r.last == UINT64_MAX)
      ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                  SCMP_A0_64(SCMP_CMP_GE, r.first, 0)) == 0;
    else
      for (uint64_t family = r.first; family <= r.last; ++family)
        ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                    SCMP_A0_64(SCMP_CMP_EQ, family, 0)) == 0;
  }
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socketpair), 1,
                              SCMP_A1_64(SCMP_CMP_MASKED_EQ, kSocketTypeMask, SOCK_DGRAM)) == 0;
  for (uint64_t request : kRefusedIoctls)
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                SCMP_A1_64(SCMP_CMP_MASKED_EQ, kIoctlRequestMask, request)) == 0;
  return ok;
}

// The filter as BPF, or empty with `why` set. Exported through a memory
// file, which the filter itself refuses afterwards.
std::vector<sock_filter> build(std::string& why) {
  if (!kernelHasFilters()) {
    why = "kernel lacks it";
    return {};
  }
  std::unique_ptr<void, CtxRelease> ctx(seccomp_init(SCMP_ACT_ALLOW));
  if (!ctx) {
    why = "filter not built";
    return {};
  }
  const bool ok = addRules(ctx.get());
  fs::UniqueFd mem(::memfd_create("seccomp-filter", MFD_CLOEXEC));
  if (!ok || mem.get() < 0 || seccomp_export_bpf(ctx.get(), mem.get()) != 0) {
    why = "filter not built";
    return {};
  }
  off_t size = ::lseek(mem.get(), 0, SEEK_END);
  std::vector<sock_filter> filter(static_cast<size_t>(size) / sizeof(sock_filter));
  size_t bytes = filter.size() * sizeof(sock_filter);
  if (size <= 0 || ::pread(mem.get(), filter.data(), bytes, 0) != static_cast<ssize_t>(bytes)) {
    why = "filter not built";
    return {};
  }
  return filter;
}

struct Built {
  std::vector<sock_filter> filter;
  std::string why;
};

}  // namespace

std::vector<sock_filter> BuildSeccompFilter(std::string& why) {
  // The filter never changes within a run. Built once, while memfd_create
  // is still allowed: a receive side that is confined already prepares
  // nym-client's confinement again for each of its starts.
  static const Built built = [] {
    Built b;
    b.filter = build(b.why);
    return b;
  }();
  why = built.why;
  return built.filter;
}

}  // namespace quorvel::reader::confine
