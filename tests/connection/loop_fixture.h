// SPDX-License-Identifier: GPL-3.0-or-later
// What a receive loop needs around it in a test: recording hooks, a key, an
// inbox directory, and the close protocol that Instance::Close uses.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/guarded.h"
#include "reader/receive_confinement.h"
#include "reader/receive_loop.h"
#include "recording_hooks.h"
#include "tests/common/test_env.h"

namespace quorvel::reader::testing {

inline PrivateKey TestKey() {
  std::uint8_t raw[32];
  for (int i = 0; i < 32; ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
  return PrivateKey::FromBytes(raw).value();
}

struct LoopEnv {
  LoopEnv() {
    std::string dir = (std::filesystem::temp_directory_path() / "qv-loop-XXXXXX").string();
    cfg.OutDir = ::mkdtemp(dir.data()) ? dir : std::string();
    std::string state = (std::filesystem::temp_directory_path() / "qv-state-XXXXXX").string();
    stateDir = ::mkdtemp(state.data()) ? state : std::string();
    cfg.KeyFile = stateDir + "/privkey.hex";
    cfg.Debug = true;
  }
  ~LoopEnv() {
    std::error_code ignored;
    if (!cfg.OutDir.empty()) std::filesystem::remove_all(cfg.OutDir, ignored);
    if (!stateDir.empty()) std::filesystem::remove_all(stateDir, ignored);
  }

  // Runs the loop to its end; the cause it returns, "" after Close.
  std::string Run(WsConnection& ws) {
    std::optional<quorvel::Error> lost = receiveUntilLost(Context(ws));
    return lost ? lost->message() : "";
  }
  ReceiveContext Context(WsConnection& ws) {
    return ReceiveContext{ws, cfg, hooks, key, close, clock, names, deliveries};
  }
  // Instance::Close's protocol, with the connection as the whole link.
  void Close(WsConnection& ws) {
    close.Close([&] { ws.Close(); });
  }

  std::shared_ptr<Recorded> rec = std::make_shared<Recorded>();
  Hooks hooks = RecordingHooks(rec);
  Config cfg;
  std::string stateDir;  // where the key file would be
  // The receive side's directory in it, where the index goes.
  std::string indexDir() const { return receiveStateDir(cfg.KeyFile); }
  PrivateKey key = TestKey();
  CloseProtocol close;
  // The loop's pauses pass without sleeping.
  quorvel::testing::FakeClockEnv clock;
  NameCounters names;
  DeliveryFilter deliveries;
};

}  // namespace quorvel::reader::testing
