// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "reader/confine/confine.h"
#include "reader/confine/elf_interpreter.h"

namespace quorvel::reader::confine {
namespace {

// Builds a report as if Landlock ABI `abi` were in force on a kernel offering `kernelAbi`, with
// each feature on from the ABI that brings it: TCP rules from 4, scoping from 6, path sockets from
// 9. For example, landlockAt(7, 1) has all three off. Since 7 already reaches 4 and 6, the line
// blames the hold at ABI 1 and not the kernel.
Report landlockAt(int kernelAbi, int abi) {
  Report r;
  r.kernelAbi = kernelAbi;
  r.abi = abi;
  r.tcpRules = abi >= 4;
  r.scoping = abi >= 6;
  r.pathSockets = abi >= 9;
  r.wantsScoping = true;
  r.seccomp = true;
  r.noNewPrivs = true;
  return r;
}

TEST(ConfineReport, LineNamesWhatIsInForceAndWhatIsMissing) {
  Report none;
  none.landlockOff = "kernel lacks it";
  none.seccompOff = "kernel lacks it";
  none.noNewPrivs = true;
  // At ABI 5 scoping is absent, but with it not wanted the line leaves out the scoping clause
  // altogether.
  Report noScopeWanted = landlockAt(5, 5);
  noScopeWanted.wantsScoping = false;
  // Both failure flags make each off-reason read "refused by the kernel", even though the report
  // began as a full ABI 6.
  Report refused = AfterApply(landlockAt(7, 6), kLandlockFailed | kSeccompFailed);

  const struct {
    Report report;
    std::string line;
  } cases[] = {
      {landlockAt(3, 3),
       "confinement: Landlock ABI 3 (files), no TCP rules (kernel lacks Landlock ABI 4), no signal "
       "scoping (kernel lacks Landlock ABI 6), seccomp on, no_new_privs on"},
      {landlockAt(7, 1),
       "confinement: Landlock ABI 1 (files), no TCP rules (Landlock held at ABI 1), no signal "
       "scoping (Landlock held at ABI 1), seccomp on, no_new_privs on"},
      {landlockAt(4, 4),
       "confinement: Landlock ABI 4 (files, TCP), no signal scoping (kernel lacks Landlock ABI 6), "
       "seccomp on, no_new_privs on"},
      {noScopeWanted, "confinement: Landlock ABI 5 (files, TCP), seccomp on, no_new_privs on"},
      {landlockAt(7, 6),
       "confinement: Landlock ABI 6 (files, TCP, scoping), seccomp on, no_new_privs on"},
      {landlockAt(9, 9),
       "confinement: Landlock ABI 9 (files, TCP, scoping, path sockets), seccomp on, "
       "no_new_privs on"},
      {none,
       "confinement: no Landlock (kernel lacks it), no seccomp (kernel lacks it), no_new_privs on"},
      {refused,
       "confinement: no Landlock (refused by the kernel), no seccomp (refused by the kernel), "
       "no_new_privs on"},
  };
  // In each case a missing feature names why: "kernel lacks Landlock ABI N" when kernelAbi is
  // below N, otherwise "Landlock held at ABI abi".
  for (const auto& c : cases) EXPECT_EQ(c.report.Line(), c.line);
}

// An empty weakness means full confinement. ABI 6 counts as full even without path sockets, as
// landlockAt(7, 6) shows.
TEST(ConfineReport, WeaknessNamesWhatFullConfinementHasAndThisLacks) {
  Report noLandlock = landlockAt(0, 0);
  noLandlock.landlockOff = "held off";
  Report bare = landlockAt(7, 6);
  // Without seccomp and no_new_privs, both weaknesses appear in one text, joined by "; ".
  bare.seccomp = false;
  bare.seccompOff = "kernel lacks it";
  bare.noNewPrivs = false;
  const struct {
    Report report;
    std::string weakness;
  } cases[] = {
      {landlockAt(7, 6), ""},
      {landlockAt(9, 9), ""},
      {landlockAt(5, 5),
       "no signal scoping (kernel lacks Landlock ABI 6): a compromised part can signal the reader "
       "and reach abstract sockets"},
      {landlockAt(7, 4),
       "no signal scoping (Landlock held at ABI 4): a compromised part can signal the reader and "
       "reach abstract sockets"},
      {noLandlock, "no Landlock (held off): a compromised part can reach all the user's files"},
      {bare,
       "no seccomp (kernel lacks it): a compromised part can reach sockets on disk, type into a "
       "terminal and make namespaces; no_new_privs off: a set-user-ID program can lift the rest"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.report.Weakness(), c.weakness);
}

TEST(ElfInterpreter, NamesTheLoaderOfADynamicProgramAndRefusesOtherFiles) {
  // This relies on the host's /bin/sh being a dynamically linked 64-bit ELF program; the loader
  // path it yields must exist.
  auto loader = ElfInterpreter("/bin/sh");
  ASSERT_TRUE(loader) << loader.error().message();
  EXPECT_TRUE(std::filesystem::exists(*loader)) << *loader;

  auto text = ElfInterpreter("/etc/passwd");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "/etc/passwd: not a 64-bit ELF program");
  // A missing file is an error as well, with no message checked.
  EXPECT_FALSE(ElfInterpreter("/nonexistent/program"));
}

}  // namespace
}  // namespace quorvel::reader::confine
