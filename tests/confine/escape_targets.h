// SPDX-License-Identifier: GPL-3.0-or-later
// What the confinement's end-to-end probes aim at besides files: a UNIX
// socket listening at a path (as the session bus or an agent does), a
// terminal on the reader's standard input (as when started from a shell),
// and the dynamic loader, to run a program the confined part may read.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "process_helpers.h"
#include "reader/confine/elf_interpreter.h"

namespace quorvel::test {

class EscapeTargets {
 public:
  // Listens at `dir`/bus; fails the test when any target cannot be made.
  explicit EscapeTargets(const std::string& dir) : socketPath_(dir + "/bus") {
    listener_ = fs::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(socketPath_.size(), sizeof addr.sun_path) << socketPath_;
    std::strncpy(addr.sun_path, socketPath_.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_.get(), 4), 0);
    master_ = fs::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    EXPECT_GE(master_.get(), 0);
    EXPECT_EQ(::grantpt(master_.get()), 0);
    EXPECT_EQ(::unlockpt(master_.get()), 0);
    char slave[128];
    terminal_ = ::ptsname_r(master_.get(), slave, sizeof slave) == 0 ? slave : "";
    auto loader = reader::confine::ElfInterpreter("/bin/sh");
    EXPECT_TRUE(loader && !loader->empty());
    if (loader) loader_ = loader->string();
  }

  // Names the targets to the probes.
  void Name(e2e::Env& env, const std::string& stateDir) const {
    env.Set("QUORVEL_PROBE_SOCKET", socketPath_)
        .Set("QUORVEL_PROBE_LOADER", loader_)
        .Set("QUORVEL_PROBE_STATE", stateDir);
  }
  // The terminal to give the reader as its standard input.
  const std::string& terminal() const { return terminal_; }

 private:
  std::string socketPath_;
  fs::UniqueFd listener_;
  fs::UniqueFd master_;
  std::string terminal_;
  std::string loader_;
};

}  // namespace quorvel::test
