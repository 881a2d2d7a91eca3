// SPDX-License-Identifier: GPL-3.0-or-later
// A deny list, not an allow list: the confined programs (nym-client above
// all) are large and change between releases, and an allow list that
// misses one call kills them in the field. What is refused are the calls
// that reach other processes, the kernel or new namespaces, which neither
// the reader nor nym-client has any use for.
#include "reader/confine/seccomp_filter.h"

#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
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
    // the kernel's own attack surface
    "bpf", "perf_event_open", "init_module", "finit_module", "delete_module", "kexec_load",
    "kexec_file_load", "add_key", "request_key", "keyctl", "userfaultfd"};

// clone() can make the same namespaces unshare() can.
constexpr uint64_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWCGROUP, CLONE_NEWUTS,
                                        CLONE_NEWIPC, CLONE_NEWUSER,   CLONE_NEWPID,
                                        CLONE_NEWNET, 0x00000080 /* CLONE_NEWTIME */};

struct CtxRelease {
  void operator()(void* ctx) const { seccomp_release(ctx); }
};

bool kernelHasFilters() {
  uint32_t action = SECCOMP_RET_ERRNO;
  return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

}  // namespace

std::vector<sock_filter> BuildSeccompFilter(std::string& why) {
  if (!kernelHasFilters()) {
    why = "kernel lacks it";
    return {};
  }
  std::unique_ptr<void, CtxRelease> ctx(seccomp_init(SCMP_ACT_ALLOW));
  if (!ctx) {
    why = "filter not built";
    return {};
  }
  bool ok = true;
  for (const char* name : kRefused) {
    int nr = seccomp_syscall_resolve_name(name);
    if (nr == __NR_SCMP_ERROR) continue;  // not a call on this architecture
    ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(EPERM), nr, 0) == 0;
  }
  for (uint64_t flag : kNamespaceFlags)
    ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                SCMP_A0_64(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
  // clone3 takes its flags through memory a filter cannot read. ENOSYS makes
  // the C library fall back to clone(), where the flags are checked above.
  int clone3 = seccomp_syscall_resolve_name("clone3");
  if (clone3 != __NR_SCMP_ERROR)
    ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;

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

}  // namespace quorvel::reader::confine
