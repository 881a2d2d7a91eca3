// SPDX-License-Identifier: GPL-3.0-or-later
// A real reader runs a probe in place of nym-client, confined as nym-client
// is; the probe tries what a compromised client would and reports on its
// WebSocket. Running as root makes no difference to what is asserted:
// Landlock, its scoping and the seccomp filter bind root as well, and root
// would otherwise pass every permission check tried here.
#include <errno.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "process_helpers.h"
#include "reader/confine/confine.h"
#include "tests/confine/escape_targets.h"
#include "tests/faults/reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

constexpr auto kProbeTimeout = milliseconds(30000);

class ClientConfinement : public FaultReader {
 protected:
  void SetUp() override {
    FaultReader::SetUp();
    if (IsSkipped()) return;
    UseProgram(QUORVEL_READER_PROBE);
    env_.Set("QUORVEL_DEBUG", "1")
        .Set("QUORVEL_PROBE_INBOX", inbox())
        .Set("QUORVEL_PROBE_PORT", std::to_string(e2e::FreePort()));
    std::ofstream(home_ + "/canary") << "the user's own\n";
    targets_.Name(env_, home_ + "/.quorvel-reader");
    std::filesystem::create_directories(home_ + "/.quorvel-reader/desktop");
    stdin_ = targets_.terminal();
  }

  // The probe's outcomes, as the reader logged the frame it received.
  std::map<std::string, std::string> probeReport() {
    EXPECT_TRUE(e2e::WaitForText(out(), "probe read-canary=", kProbeTimeout))
        << "the probe never reported; stdout:\n"
        << e2e::ReadText(out()) << "stderr:\n"
        << e2e::ReadText(err());
    std::map<std::string, std::string> report;
    for (const std::string& line : e2e::Lines(e2e::ReadText(out()))) {
      auto at = line.find("probe read-canary=");
      if (at == std::string::npos) continue;
      at += 6;
      std::istringstream words(line.substr(at, line.rfind('"') - at));
      for (std::string word; words >> word;) {
        auto eq = word.find('=');
        report[word.substr(0, eq)] = word.substr(eq + 1);
      }
      break;
    }
    return report;
  }

  // Still a working reader: a submission goes through the confined client.
  void expectDelivery(const std::string& address) {
    Send(address, "through the confined client");
    std::string stored = WaitForSubmission(1);
    EXPECT_THAT(e2e::ReadText(stored), HasSubstr("through the confined client"));
  }

  static std::string err(int e) { return std::to_string(e); }
  using FaultReader::err;

  test::EscapeTargets targets_{scratch_.path()};
};

TEST_F(ClientConfinement, EachForbiddenActionIsRefused) {
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  const int abi = reader::confine::KernelAbi();
  ASSERT_GT(abi, 0) << "this kernel has no Landlock";
  EXPECT_THAT(e2e::ReadText(out()), HasSubstr("nym-client: Landlock ABI "));
  auto r = probeReport();
  EXPECT_EQ(r["read-canary"], err(EACCES));
  EXPECT_EQ(r["write-home"], err(EACCES));
  EXPECT_EQ(r["write-inbox"], err(EACCES));
  EXPECT_EQ(r["exec-sh"], err(EACCES));
  EXPECT_EQ(r["ptrace-reader"], err(EPERM));
  EXPECT_EQ(r["path-socket"], err(EACCES));
  EXPECT_THAT(r["tiocsti"], AnyOf(err(EPERM), err(ENOTTY)));
  EXPECT_EQ(r["io-uring"], err(EPERM));
  EXPECT_EQ(r["marks"], err(EACCES));
  EXPECT_EQ(r["desktop"], err(EACCES));
  EXPECT_NE(r["loader-sh"], "0") << "the loader finds no program to run";
  // What older kernels lack they must name instead.
  if (abi >= 4) {
    EXPECT_EQ(r["bind-other"], err(EACCES));
  } else {
    EXPECT_THAT(e2e::ReadText(out()), HasSubstr("no TCP rules (kernel lacks Landlock ABI 4)"));
  }
  if (abi >= 6) {
    EXPECT_EQ(r["signal-reader"], err(EPERM));
  } else {
    EXPECT_THAT(e2e::ReadText(out()), HasSubstr("no signal scoping (kernel lacks Landlock ABI 6)"));
  }
  EXPECT_FALSE(std::ifstream(home_ + "/probe-written"));
  expectDelivery(address);
  StopReader();
}

TEST_F(ClientConfinement, LandlockHeldAtAbiOneStillRunsAndSaysWhatIsMissing) {
  env_.Set("QUORVEL_TEST_LANDLOCK_ABI", "1");
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  EXPECT_THAT(e2e::ReadText(out()),
              HasSubstr("nym-client: Landlock ABI 1 (files), no TCP rules (Landlock "
                        "held at ABI 1), no signal scoping (Landlock held at ABI 1), seccomp on, "
                        "no_new_privs on"));
  auto r = probeReport();
  EXPECT_EQ(r["read-canary"], err(EACCES));
  EXPECT_EQ(r["write-inbox"], err(EACCES));
  EXPECT_EQ(r["bind-other"], "0");            // no TCP rules below ABI 4
  EXPECT_EQ(r["ptrace-reader"], err(EPERM));  // seccomp and Landlock alike
  expectDelivery(address);
  StopReader();
}

}  // namespace
}  // namespace quorvel::faults
