// SPDX-License-Identifier: GPL-3.0-or-later
// One running reader: Start brings it up, Close takes it down.
//
// Thread safety: ReceiveLoop runs on a task of its own, for the whole run;
// it alone replaces the connection and restarts nym-client, under linkMu_.
// Close may run on any thread, more than once and at the same time as the
// receive task (the receive side calls it from the thread that watches the
// front end's word to end, and again after ReceiveLoop returned): it stops
// the link under linkMu_, and waits only for the frame at hand to be
// finished before it wipes guarded memory.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "reader/config.h"
#include "reader/hooks.h"
#include "reader/keys/key_store.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"
#include "reader/link/client_process.h"
#include "reader/link/connection.h"
#include "reader/link/link_machine.h"
#include "reader/receive_loop.h"
#include "reader/store/name_counters.h"

namespace quorvel::reader {

// What Start depends on besides the settings and the hooks.
struct StartEnv {
  Env* sys = &Env::Default();
  // A stop asked for during the start (a stop signal): the dial ends, and
  // the messages that waited end after the file at hand, their whole text
  // kept; the instance is still returned once it stands.
  const Interrupt* stop = nullptr;
  // Runs once nym-client is extracted and before it is first started, on
  // the thread that calls Start, with the settings in use: where the
  // receive side confines itself, since what comes before needs wider
  // rights and every later thread and child inherits the limits. Returns
  // what it put in force, for the start's line on confinement.
  std::function<std::optional<confine::Report>(const Config&, const ExtractedClient&)> beforeClient;
  // With Config::WaitIfHeld, waits about `pause` between two tries for the
  // directories another reader holds; false when the start is to end.
  // Unset, the wait is Env::waitFor on `stop`.
  std::function<bool(std::chrono::milliseconds pause)> whileHeld;
};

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
  // Whether this start made the key file.
  bool KeyGenerated() const { return keyGenerated_; }
  // Handles received frames until Close, restoring the link to nym-client
  // whenever it is lost: it dials again, and starts nym-client again when it
  // has ended. Fails once it gives up (nym-client keeps ending, or another
  // program keeps its port): receiving has then stopped for good, which it
  // has reported as a Link event, and the front end should Close and end the
  // run.
  Status ReceiveLoop();

  // The inbox address; empty while no query has succeeded.
  std::string SelfAddr() const;

 private:
  friend Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks, StartEnv env);
  Instance(Config cfg, Hooks hooks, Env& env, PrivateKey privKey, ExtractedClient client,
           ChildProcess nymCmd, std::unique_ptr<WsConnection> ws);
  // What the receive loop and the messages handed over at the start share.
  ReceiveContext receiveContext();

  // The actions of the link's supervision (instance_link.cc), on the
  // receive task; each answers with what came of it, kClose once Close has
  // begun.
  LinkEvent watchExit(std::chrono::milliseconds grace);
  LinkEvent restartChild();
  LinkEvent redial();
  // Asks for the address on the new connection and reports a change.
  // False once Close has begun.
  bool requeryAddress();
  // Reports that `addr` differs from the address before it: this run's
  // `old`, or the last run's while this run knew none; and keeps `addr`
  // for the next run.
  void noteAddress(const std::string& old, const std::string& addr);

  const Config cfg_;
  const Hooks hooks_;
  Env& env_;
  const PrivateKey privKey_;
  std::optional<ExtractedClient> client_;  // under linkMu_; gone once closed
  ChildProcess nymCmd_;
  Confinement clientLimits_;  // the same for every start of nym-client
  std::unique_ptr<WsConnection> ws_;
  std::vector<fs::UniqueFd> dirLocks_;  // key, data and inbox directory, for the whole run
  bool keyGenerated_ = false;
  std::string selfAddr_;  // under addrMu_
  mutable std::mutex addrMu_;
  LinkMachine link_;  // the receive task's alone

  // Free-name counters of the stored submissions: used by Start for the
  // messages that waited, then by the receive task alone.
  NameCounters names_;
  DeliveryFilter deliveries_;  // likewise
  CloseProtocol close_;
  // Orders Close against the replacement of ws_ and nymCmd_.
  std::mutex linkMu_;
};

// Tells the operator which key is in use and the public key to deploy; after
// a new key, also what to do with it.
void reportKey(const Hooks& hooks, const LoadedKey& key);

// The Landlock ABI cap of `cfg`, its default filled in.
int landlockAbiCap(const Config& cfg);

// Fills in the defaults of the empty fields of `cfg`, and makes its paths
// lexically normal ("//", "." elements and a trailing "/" gone; a relative
// path with ".." made absolute first), so that every part compares the same
// text. Resolving again changes nothing.
Result<Config> resolveDefaults(Config cfg);

// Starts a reader: inbox directory, key, nym-client, connection, address.
Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks, StartEnv env = {});

}  // namespace quorvel::reader
