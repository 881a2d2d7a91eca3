// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's receive side, confined in its own process: a test build's
// probe tries, once it is confined, what a compromised receive side would.
// The front end, which starts the window's programs for the user, stays
// unconfined. As root, the refusals shown here are Landlock's alone: root
// passes every permission check the probe makes otherwise.
#include <errno.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "process_helpers.h"
#include "reader/confine/confine.h"
#include "tests/faults/reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::HasSubstr;

class ReceiveConfinement : public FaultReader {
 protected:
  void SetUp() override {
    FaultReader::SetUp();
    if (IsSkipped()) return;
    UseProgram(QUORVEL_READER_PROBE);
    env_.Set("QUORVEL_TEST_RECEIVE_PROBE", "1")
        .Set("QUORVEL_PROBE_INBOX", inbox())
        .Set("QUORVEL_PROBE_PORT", std::to_string(e2e::FreePort()));
  }

  std::map<std::string, std::string> probeReport() {
    std::map<std::string, std::string> report;
    for (const std::string& line : e2e::Lines(e2e::ReadText(out()))) {
      if (!line.starts_with("receive-probe ")) continue;
      std::istringstream words(line.substr(14));
      for (std::string word; words >> word;) {
        auto eq = word.find('=');
        report[word.substr(0, eq)] = word.substr(eq + 1);
      }
    }
    EXPECT_FALSE(report.empty()) << "the probe never ran:\n" << e2e::ReadText(out());
    return report;
  }
};

TEST_F(ReceiveConfinement, RefusedOutsideItsDirectoriesWhileTheFrontEndStaysFree) {
  const int abi = reader::confine::KernelAbi();
  ASSERT_GT(abi, 0) << "this kernel has no Landlock";
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  EXPECT_THAT(e2e::ReadText(out()), HasSubstr("confinement: receive side: Landlock ABI "));

  auto r = probeReport();
  EXPECT_EQ(r["write-home"], std::to_string(EACCES));
  EXPECT_EQ(r["exec-sh"], std::to_string(EACCES));
  EXPECT_EQ(r["write-inbox"], "0");  // its own place stays open to it
  if (abi >= 4) {
    EXPECT_EQ(r["bind-other"], std::to_string(EACCES));
  }
  EXPECT_FALSE(std::ifstream(home_ + "/receive-written"));

  const pid_t front = reader_->pid();
  const std::vector<pid_t> children = e2e::ChildrenOf(front);
  ASSERT_EQ(children.size(), 1u) << "the receive side is the front end's one child";
  EXPECT_EQ(e2e::StatusField(children[0], "NoNewPrivs"), "1");
  EXPECT_EQ(e2e::StatusField(children[0], "Seccomp"), "2");
  EXPECT_EQ(e2e::StatusField(front, "NoNewPrivs"), "0");
  EXPECT_EQ(e2e::StatusField(front, "Seccomp"), "0");

  // Still a reader: it stores, and ends cleanly, its extraction removed.
  Send(address, "stored by a confined receive side");
  EXPECT_THAT(e2e::ReadText(WaitForSubmission(1)), HasSubstr("stored by a confined receive side"));
  StopReader();
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
