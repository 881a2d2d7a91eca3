// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/instance.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/guarded.h"
#include "common/path.h"
#include "reader/file_modes.h"
#include "reader/keys/key_store.h"
#include "reader/link/client_confinement.h"
#include "reader/link/port_holder.h"
#include "reader/receive_confinement.h"
#include "reader/store/dir_lock.h"
#include "reader/store/storage.h"

namespace quorvel::reader {
namespace {

// Fails once nym-client has ended: it will never open its port.
Status stillRunning(const ChildProcess& child, std::int64_t port) {
  std::optional<ClientEnding> ended = child.Ending();
  if (!ended) return {};
  const std::string holder =
      port > 0 && port <= 65535 ? otherHolderOf(static_cast<std::uint16_t>(port), child.pid()) : "";
  return Fail(startFailure(*ended, port, holder));
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The directories of the resolved `cfg` that are the reader's own, so that
// it may take their group and other bits: the receive side's, and the
// inbox and the key's directory when they are the default ones or do not
// exist yet (this start makes them). One the operator named and made is
// theirs: it is only warned about.
std::vector<std::string> ownedDirs(const Config& cfg) {
  Config plain = cfg;
  plain.KeyFile.clear();
  plain.OutDir.clear();
  Result<Config> defaults = resolveDefaults(std::move(plain));
  std::vector<std::string> owned = {receiveStateDir(cfg.KeyFile)};
  const std::string keyDir = path::Dir(cfg.KeyFile);
  if (!exists(keyDir) || (defaults && path::Dir(defaults->KeyFile) == keyDir))
    owned.push_back(keyDir);
  if (!exists(cfg.OutDir) || (defaults && defaults->OutDir == cfg.OutDir))
    owned.push_back(cfg.OutDir);
  return owned;
}

// `p` lexically normal: no "//", no "." element, no trailing "/", so that
// the front end and the receive side compare the same text. A ".." element
// is resolved against the working directory's real path, the way the path
// was meant when it was typed there.
Result<std::string> cleanSetting(const std::string& p, std::string_view what) {
  if (p.empty()) return p;
  const bool climbs = p == ".." || p.starts_with("../") || p.find("/../") != std::string::npos ||
                      p.ends_with("/..");
  if (!climbs || p.starts_with('/')) return path::Clean(p);
  std::string cwd(PATH_MAX, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr)
    return Fail(Error::Sys("getcwd", fmt::format("for {}", what), errno));
  cwd.resize(std::strlen(cwd.c_str()));
  return path::Join({cwd, p});
}

}  // namespace

void reportKey(const Hooks& hooks, const LoadedKey& key) {
  if (key.generated) {
    hooks.logf("Generated new private key -> {}", key.path);
  } else {
    hooks.logf("Loaded private key from {}", key.path);
  }
  hooks.logf("Public key (deploy in quorvel-server): {}", key.publicKeyHex);
  if (!key.generated) return;
  hooks.logf("  Set QUORVEL_PUBKEY_PLACEHOLDER to the public key above in static/crypto.js");
  hooks.logf("  and rebuild the server before accepting submissions.");
  hooks.logf("  Back up {} now, offline: losing it loses every submission sent to this key.",
             key.path);
}

int landlockAbiCap(const Config& cfg) {
  return cfg.LandlockAbiCap > 0 ? cfg.LandlockAbiCap : confine::kNewestAbi;
}

Result<Config> resolveDefaults(Config cfg) {
  QV_ASSIGN_OR_RETURN(cfg.KeyFile, cleanSetting(cfg.KeyFile, "-key"));
  QV_ASSIGN_OR_RETURN(cfg.OutDir, cleanSetting(cfg.OutDir, "-out"));
  QV_ASSIGN_OR_RETURN(cfg.DataDir, cleanSetting(cfg.DataDir, "-data-dir"));
  if (cfg.InboxID.empty()) cfg.InboxID = kDefaultInboxID;
  if (cfg.WSPort == 0) cfg.WSPort = kDefaultWSPort;
  std::string base = cfg.DataDir;
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      return FailWrap("home dir", Error("$HOME is not defined"));
    }
    base = home;
  }
  if (cfg.KeyFile.empty()) cfg.KeyFile = path::Join({base, ".quorvel-reader", "privkey.hex"});
  if (cfg.OutDir.empty()) cfg.OutDir = path::Join({base, "quorvel-inbox"});
  return cfg;
}

Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks, StartEnv env) {
  Env& sys = *env.sys;
  QV_ASSIGN_OR_RETURN(cfg, resolveDefaults(std::move(cfg)));
  if (!cfg.DataDir.empty()) QV_RETURN_IF_ERROR(makeDataDir(cfg.DataDir, sys));
  const std::string keyDir = path::Dir(cfg.KeyFile);
  const std::vector<std::string> owned = ownedDirs(cfg);
  QV_RETURN_IF_ERROR_WRAP(sys.makeDirs(cfg.OutDir, 0700), "mkdir outDir");
  QV_RETURN_IF_ERROR_WRAP(sys.makeDirs(keyDir, 0700), "mkdir keydir");
  QV_RETURN_IF_ERROR_WRAP(sys.makeDirs(receiveStateDir(cfg.KeyFile), 0700), "mkdir receive dir");
  for (const std::string& dir : owned) {
    if (Status tight = tightenDir(dir); !tight) hooks.errorf(std::move(tight).error());
  }
  // Before any clean-up: the temporaries may be another reader's.
  const Interrupt never;
  const Interrupt& stop = env.stop != nullptr ? *env.stop : never;
  std::optional<HeldWait> held;
  if (cfg.WaitIfHeld) {
    held.emplace();
    held->onHeld = [&hooks](const Error& e) {
      hooks.logf("{}: waiting for it to end, then receiving here", e.message());
    };
    held->wait = env.whileHeld ? env.whileHeld : [&](std::chrono::milliseconds pause) {
      return sys.waitFor(pause, stop);
    };
  }
  QV_ASSIGN_OR_RETURN(DirLocks locks,
                      held ? lockReaderDirectories(cfg.DataDir, cfg.OutDir, keyDir, sys, *held)
                           : lockReaderDirectories(cfg.DataDir, cfg.OutDir, keyDir, sys));
  // A crash in the middle of a write leaves only a temporary file behind.
  removeStaleTemporaries(cfg.OutDir, sys);
  QV_ASSIGN_OR_RETURN(LoadedKey key, loadOrGenKey(cfg.KeyFile, sys));
  reportKey(hooks, key);
  std::vector<std::string> loose = keyModeWarnings(cfg.KeyFile);
  if (std::ranges::find(owned, cfg.OutDir) == owned.end()) {
    for (std::string& w : inboxModeWarnings(cfg.OutDir)) loose.push_back(std::move(w));
  }
  for (const std::string& w : loose) hooks.errorf(Error(w));

  // A reader that was killed could not remove its copy of nym-client.
  const std::vector<std::string> places = extractionPlaces(receiveStateDir(cfg.KeyFile));
  removeStaleExtractions(sys, places);
  QV_ASSIGN_OR_RETURN(ExtractedClient client, extractNymClient(sys, places));
  if (carriesLoopbackClient()) {
    hooks.logf(
        "nym-client here is the loopback stand-in: submissions travel only on this machine, "
        "not through the mixnet");
  }

  // An identity made in an earlier run makes init fail: worth a word only
  // when the client then does not start.
  Confinement clientLimits = nymClientPolicy(client.binPath, cfg.WSPort, cfg.DataDir,
                                             landlockAbiCap(cfg), client.clientTmp());
  confineAsSet(*clientLimits, cfg);
  std::optional<confine::Report> ownLimits;
  if (env.beforeClient) ownLimits = env.beforeClient(cfg, client);
  if (cfg.RequireConfinement) {
    // Before nym-client first runs, even for its init.
    std::string weak = ownLimits ? ownLimits->Weakness() : "";
    if (weak.empty()) weak = confine::Prepare(*clientLimits).report.Weakness();
    if (!weak.empty()) return Fail(confinementRefused(weak));
  }
  Status init =
      initNymClient(client.binPath, cfg.InboxID, cfg.DataDir, clientLimits, client.clientTmp());
  QV_ASSIGN_OR_RETURN(ChildProcess child,
                      startNymClient(client.binPath, cfg.InboxID, cfg.WSPort, cfg.DataDir,
                                     clientLimits, client.clientTmp()));
  hooks.logf("confinement: {}nym-client: {}",
             ownLimits ? "receive side: " + ownLimits->Summary() + "; " : "",
             child.confinement().Summary());
  if (cfg.RequireConfinement && !child.confinement().Weakness().empty())
    return Fail(confinementRefused(child.confinement().Weakness()));

  DialChecks checks;
  checks.listenerAlive = [&]() -> Status {
    Status running = stillRunning(child, cfg.WSPort);
    if (running || init) return running;
    return FailWrap(running.error().message(), init.error());
  };
  checks.peerTrusted = [&](std::uint16_t localPort) {
    return checkPeerHeldBy(static_cast<std::uint16_t>(cfg.WSPort), localPort, child.pid(), sys);
  };
  std::string wsURL = fmt::format("ws://127.0.0.1:{}", cfg.WSPort);
  hooks.logf("Connecting to Nym mixnet");
  QV_ASSIGN_OR_RETURN(std::unique_ptr<WsConnection> ws, dialWS(wsURL, checks, sys, env.stop));
  hooks.logf("Nym mixnet connection ready.");

  std::shared_ptr<Instance> inst(new Instance(std::move(cfg), std::move(hooks), sys,
                                              std::move(key.key), std::move(client),
                                              std::move(child), std::move(ws)));
  inst->dirLocks_ = std::move(locks);
  inst->clientLimits_ = std::move(clientLimits);
  inst->keyGenerated_ = key.generated;
  // Messages that waited for the reader come before the answer; each is
  // stored as it comes, so that none waits in memory for the others. A stop
  // ends the submission at hand after its current file; what nym-client
  // has sent already is then stored, bounded, and what it still holds stays
  // with it.
  ReceiveContext waiting = inst->receiveContext();
  waiting.startStop = env.stop;
  auto stopped = [&env] { return env.stop != nullptr && env.stop->Requested(); };
  std::optional<Drained> drained;
  const auto drain = [&](std::optional<std::string> first) {
    drained = drainReceived(waiting, std::move(first), sys.now() + kDrainLimit);
    return FrameTaken::kEnd;
  };
  Result<std::string> asked = querySelfAddress(*inst->ws_, [&](std::string frame) {
    if (stopped()) return drain(std::move(frame));
    const bool message = handleReceivedFrame(waiting, std::move(frame));
    if (stopped()) return drain(std::nullopt);
    return message ? FrameTaken::kMessage : FrameTaken::kNotMessage;
  });
  if (drained) reportDrained(inst->hooks_, *drained);
  if (!asked) inst->hooks_.errorf(asked.error());
  std::string addr = asked.value_or(std::string());
  if (!addr.empty()) inst->noteAddress("", addr);
  if (!addr.empty()) inst->hooks_.Emit(event::Address{addr});
  std::lock_guard addrLock(inst->addrMu_);
  inst->selfAddr_ = std::move(addr);
  return inst;
}

Instance::Instance(Config cfg, Hooks hooks, Env& env, PrivateKey privKey, ExtractedClient client,
                   ChildProcess nymCmd, std::unique_ptr<WsConnection> ws)
    : cfg_(std::move(cfg)),
      hooks_(std::move(hooks)),
      env_(env),
      privKey_(std::move(privKey)),
      client_(std::move(client)),
      nymCmd_(std::move(nymCmd)),
      ws_(std::move(ws)),
      link_(cfg_.Link, env.now()) {}

ReceiveContext Instance::receiveContext() {
  return ReceiveContext{*ws_, cfg_, hooks_, privKey_, close_, env_, names_, deliveries_};
}

std::string Instance::SelfAddr() const {
  std::lock_guard lock(addrMu_);
  return selfAddr_;
}

void Instance::Close() {
  close_.Close([this] {
    std::lock_guard link(linkMu_);
    if (ws_) ws_->Close();
    nymCmd_.Kill();
    client_.reset();
  });
}

}  // namespace quorvel::reader
