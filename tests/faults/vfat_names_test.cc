// SPDX-License-Identifier: GPL-3.0-or-later
// Storage on a real vfat file system, which refuses names with characters
// such as ':' and '?': the attachment is stored under a name with them
// replaced. The image is made with mkfs.vfat and mounted in a private mount
// namespace, where the store driver writes into it; machines without vfat or
// without the right to mount skip the test.
#include <unistd.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "process_helpers.h"

namespace quorvel::faults {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Mounts the image, stores the submission, and lists what is in the image.
// Exit status 77 says the mount could not be made.
// The program's path in the usual system directories; empty when missing.
std::string findProgram(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    std::string p = dir + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

constexpr char kScript[] = R"(
img=$1 mnt=$2 driver=$3 submission=$4
mount --make-rprivate / 2>/dev/null || { echo "cannot make mounts private" >&2; exit 77; }
mount -t vfat -o loop,umask=077 "$img" "$mnt" || exit 77
"$driver" "$mnt" "$submission"
echo listing
ls -A "$mnt"
)";

TEST(VfatNames, RefusedCharactersAreReplacedOnARealVfat) {
  e2e::ScratchDir scratch;
  const std::string img = scratch.Sub("vfat.img");
  const std::string mnt = scratch.Sub("mnt", true);
  const std::string submission = scratch.Sub("submission");
  std::string out, err;
  const std::string mkfs = findProgram("mkfs.vfat");
  const std::string unshare = findProgram("unshare");
  if (mkfs.empty() || unshare.empty()) {
    GTEST_SKIP() << "no mkfs.vfat (dosfstools) or unshare (util-linux) on this machine";
  }
  ASSERT_EQ(e2e::RunToEnd({mkfs, "-C", img, "8192"}, e2e::Env(), &out, &err), 0) << out << err;
  ASSERT_TRUE(fs::WriteNewFile(submission, "m\n---FILE:a:b?.txt---\nYQ==\n", 0600));
  int status = e2e::RunToEnd(
      {unshare, "-m", "/bin/sh", "-c", kScript, "sh", img, mnt, QUORVEL_STORE_DRIVER, submission},
      e2e::Env(), &out, &err);
  if (status != 0 && out.empty()) {
    GTEST_SKIP() << "cannot mount a vfat image in a private mount namespace: " << err;
  }
  ASSERT_EQ(status, 0) << out << err;
  const auto lines = e2e::Lines(out);
  EXPECT_THAT(lines, Contains(AllOf(StartsWith("attachment "), HasSubstr("-a_b_.txt 1"))));
  EXPECT_THAT(lines, ::testing::Not(Contains(StartsWith("error "))));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.ends_with("-a_b_.txt"); }),
            1);
}

}  // namespace
}  // namespace quorvel::faults
