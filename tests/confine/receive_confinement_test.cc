// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's receive side, confined in its own process: a test build's
// probe tries, once it is confined, what a compromised receive side would.
// The front end, which starts the window's programs for the user, stays
// unconfined. As root, the refusals shown here are Landlock's alone: root
// passes every permission check the probe makes otherwise.
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>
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

class ReceiveConfinement : public FaultReader {
 protected:
  void SetUp() override {
    FaultReader::SetUp();
    if (IsSkipped()) return;
    UseProgram(QUORVEL_READER_PROBE);
    env_.Set("QUORVEL_TEST_RECEIVE_PROBE", "1")
        .Set("QUORVEL_PROBE_INBOX", inbox())
        .Set("QUORVEL_PROBE_PORT", std::to_string(e2e::FreePort()));
    targets_.Name(env_, stateDir());
    stdin_ = targets_.terminal();
  }

  // The key's directory, which holds the window's own files.
  std::string stateDir() const { return home_ + "/.quorvel-reader"; }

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

  test::EscapeTargets targets_{scratch_.path()};
};

TEST_F(ReceiveConfinement, RefusedOutsideItsDirectoriesWhileTheFrontEndStaysFree) {
  const int abi = reader::confine::KernelAbi();
  ASSERT_GT(abi, 0) << "this kernel has no Landlock";
  std::filesystem::create_directories(stateDir() + "/desktop");
  if (abi >= reader::confine::kScopingAbi) extraArgs_ = {"-require-confinement"};
  // An older version's index beside the key, moved in at the start.
  const std::string olderLine = "1\t20250101-000000.txt\t\tend\n";
  std::ofstream(stateDir() + "/inbox-index") << olderLine;
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  EXPECT_THAT(e2e::ReadText(out()), HasSubstr("confinement: receive side: Landlock ABI "));

  auto r = probeReport();
  EXPECT_EQ(r["write-home"], std::to_string(EACCES));
  EXPECT_EQ(r["exec-sh"], std::to_string(EACCES));
  EXPECT_EQ(r["write-inbox"], "0");  // its own places stay open to it
  EXPECT_EQ(r["write-own"], "0");
  // The key was read before; the window's files beside it are out of reach.
  EXPECT_EQ(r["read-key"], std::to_string(EACCES));
  EXPECT_EQ(r["write-read-marks"], std::to_string(EACCES));
  EXPECT_EQ(r["write-desktop"], std::to_string(EACCES));
  EXPECT_EQ(r["dumpable"], "0");
  if (abi >= 4) {
    EXPECT_EQ(r["bind-other"], std::to_string(EACCES));
  }
  EXPECT_EQ(r["connect-path-socket"], std::to_string(EACCES));
  // A terminal it inherited refuses the typing; or it inherited none.
  EXPECT_THAT(r["tiocsti"], AnyOf(std::to_string(EPERM), std::to_string(ENOTTY)));
  EXPECT_EQ(r["io-uring"], std::to_string(EPERM));
  EXPECT_NE(r["loader-sh"], "0") << "the loader finds no program to run";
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
  EXPECT_FALSE(std::filesystem::exists(stateDir() + "/inbox-index"));
  const std::string index = e2e::ReadText(stateDir() + "/quorvel-receive/inbox-index");
  EXPECT_TRUE(index.starts_with(olderLine)) << index;
  EXPECT_GT(index.size(), olderLine.size()) << "the new submission's entry";
}

// Each layer left out through the test seam: what it alone stops goes
// through, the rest still holds, and the reader says the confinement is
// weak.
TEST_F(ReceiveConfinement, EachLayerLeftOutOpensWhatItAloneStops) {
  ASSERT_GT(reader::confine::KernelAbi(), 0) << "this kernel has no Landlock";
  const std::string refused = std::to_string(EACCES);
  struct Case {
    const char* off;
    const char* said;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"seccomp",
       "no seccomp (not asked for)",
       {{"write-home", refused}, {"write-read-marks", refused}}},
      {"landlock",
       "no Landlock (held off)",
       {{"write-home", "0"},
        {"read-key", "0"},
        {"write-read-marks", "0"},
        {"connect-path-socket", refused},
        {"io-uring", std::to_string(EPERM)}}},
      {"no_new_privs", "no_new_privs off", {}},
  };
  if (reader::confine::KernelAbi() < 9) cases[0].expected["connect-path-socket"] = "0";
  // Even without the filter no terminal reaches the receive side: its 0-2
  // are /dev/null, and it has none of its own.
  cases[0].expected["tiocsti"] = std::to_string(ENOTTY);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    env_.Set("QUORVEL_TEST_CONFINE_OFF", c.off);
    StartReader();
    ASSERT_FALSE(WaitForStart().empty());
    EXPECT_THAT(e2e::ReadText(out()), HasSubstr(std::string("receive side: ")));
    EXPECT_THAT(e2e::ReadText(out()), HasSubstr(c.said));
    EXPECT_THAT(e2e::ReadText(err()), HasSubstr("quorvel-reader: warning: weak confinement: "));
    auto r = probeReport();
    for (const auto& [name, value] : c.expected) EXPECT_EQ(r[name], value) << name;
    const std::vector<pid_t> children = e2e::ChildrenOf(reader_->pid());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(e2e::StatusField(children[0], "NoNewPrivs"),
              std::string(c.off) == "no_new_privs" ? "0" : "1");
    StopReader();
  }
}

TEST_F(ReceiveConfinement, RequireConfinementRefusesAnythingLessThanFull) {
  env_.Set("QUORVEL_TEST_LANDLOCK_ABI", "5");
  extraArgs_ = {"-require-confinement"};
  StartReader();
  std::optional<int> status = reader_->Wait(milliseconds(60000));
  ASSERT_TRUE(status) << "the reader ran on";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_THAT(e2e::ReadText(err()),
              HasSubstr("quorvel-reader: -require-confinement: the confinement here is weak: no "
                        "signal scoping (Landlock held at ABI 5)"));
  EXPECT_FALSE(std::filesystem::exists(inbox())) << "nothing was started";
  EXPECT_TRUE(e2e::ProcessesWith("--id " + id_).empty());
  reader_.reset();
}

// The directories the reader owns are tightened; a key that others may
// read is said, and kept as it is.
TEST_F(ReceiveConfinement, OwnDirectoriesAreTightenedAndALooseKeyIsSaid) {
  std::filesystem::create_directories(stateDir());
  std::filesystem::create_directories(inbox());
  ::chmod(stateDir().c_str(), 0755);
  ::chmod(inbox().c_str(), 0755);
  const std::string key = stateDir() + "/privkey.hex";
  std::ofstream(key) << std::string(64, '1') << "\n";
  ::chmod(key.c_str(), 0644);
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  StopReader();
  struct stat st {};
  for (const std::string& dir : {stateDir(), inbox(), stateDir() + "/quorvel-receive"}) {
    ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
  }
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_THAT(e2e::Lines(e2e::ReadText(err())),
              ::testing::Contains(fmt::format("Warning: the key file {} has mode 0644: other users "
                                              "may read it. Run: chmod 600 {}",
                                              key, key)));
}

}  // namespace
}  // namespace quorvel::faults
