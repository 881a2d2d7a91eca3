// One running reader: Start brings it up, Close takes it down.
//
// Thread safety: an Instance is complete when Start returns it and its fields
// do not change afterwards. ReceiveLoop runs on a task of its own; Close runs
// on the front end's thread and may race it: it waits only for the frame at
// hand to be finished before it wipes guarded memory.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/error.h"
#include "reader/client_process.h"
#include "reader/config.h"
#include "reader/connection.h"
#include "reader/key_text.h"
#include "reader/name_counters.h"
#include "reader/private_key.h"

namespace quorvel::reader {

class Instance {
 public:
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Closes the connection, kills nym-client, removes its directory and wipes
  // all guarded memory. Reports nothing; a second call has no further effect.
  void Close();
  // The inbox directory in use.
  const std::string& OutDir() const { return cfg_.OutDir; }
  // The key file in use; its directory holds the reader's own state.
  const std::string& KeyFile() const { return cfg_.KeyFile; }
  // The public key the operator deploys, as 64 lower-case hex digits.
  std::string PublicKeyHex() const { return encodeHex(privKey_.PublicKey()); }
  // Handles received frames until the connection ends.
  void ReceiveLoop();

  // The inbox address; empty when the query failed.
  const std::string& SelfAddr() const { return selfAddr_; }

 private:
  friend Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks);
  Instance(Config cfg, Hooks hooks, PrivateKey privKey, ChildProcess nymCmd, std::string nymBinDir,
           fs::UniqueFd nymBinLock, std::unique_ptr<WsConnection> ws);
  // What the receive loop and the messages handed over at the start share.
  ReceiveContext receiveContext();

  const Config cfg_;
  const Hooks hooks_;
  const PrivateKey privKey_;
  ChildProcess nymCmd_;
  const std::string nymBinDir_;
  fs::UniqueFd nymBinLock_;  // released once nymBinDir_ is gone
  std::unique_ptr<WsConnection> ws_;
  std::vector<fs::UniqueFd> dirLocks_;  // data and inbox directory, for the whole run
  std::string selfAddr_;                // set by Start before it returns the instance

  // Free-name counters of the stored submissions: used by Start for the
  // messages that waited, then by the receive task alone.
  NameCounters names_;
  std::mutex frameMu_;
  std::mutex closeMu_;
  std::atomic<bool> closing_{false};
};

// Fills in the defaults of the empty fields of `cfg`.
Result<Config> resolveDefaults(Config cfg);

// Starts a reader: inbox directory, key, nym-client, connection, address.
Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks);

}  // namespace quorvel::reader
