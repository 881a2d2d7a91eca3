// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/instance.h"

#include <cstdint>
#include <cstdlib>

#include "common/fs.h"
#include "common/guarded.h"
#include "common/path.h"
#include "reader/keys/key_store.h"
#include "reader/link/port_holder.h"
#include "reader/link/start_guard.h"
#include "reader/store/dir_lock.h"
#include "reader/store/storage.h"

namespace quorvel::reader {
namespace {

// Fails once nym-client has ended: it will never open its port.
Status stillRunning(const ChildProcess& child, std::int64_t port) {
  std::optional<std::string> ended = child.Ended();
  if (!ended) return {};
  const std::string holder =
      port > 0 && port <= 65535 ? otherHolderOf(static_cast<std::uint16_t>(port), child.pid()) : "";
  return Fail(fmt::format(
      "nym-client {} before opening port {} on 127.0.0.1{}", *ended, port,
      holder.empty()
          ? "; a nym-client that cannot bind its port usually means another program holds it"
          : ": " + holder));
}

}  // namespace

Result<Config> resolveDefaults(Config cfg) {
  if (cfg.InboxID.empty()) cfg.InboxID = "quorvel-inbox";
  if (cfg.WSPort == 0) cfg.WSPort = 1977;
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

Result<std::shared_ptr<Instance>> Start(Config cfg, Hooks hooks) {
  QV_ASSIGN_OR_RETURN(cfg, resolveDefaults(std::move(cfg)));
  if (!cfg.DataDir.empty()) QV_RETURN_IF_ERROR(makeDataDir(cfg.DataDir));
  QV_RETURN_IF_ERROR_WRAP(fs::MkdirAll(cfg.OutDir, 0700), "mkdir outDir");
  // Before any clean-up: the temporaries may be another reader's.
  QV_ASSIGN_OR_RETURN(DirLocks locks, lockReaderDirectories(cfg.DataDir, cfg.OutDir));
  // A crash in the middle of a write leaves only a temporary file behind.
  removeStaleTemporaries(cfg.OutDir);
  QV_ASSIGN_OR_RETURN(PrivateKey privKey, loadOrGenKey(cfg.KeyFile, hooks));

  StartGuard guard;
  // A reader that was killed could not remove its copy of nym-client.
  removeStaleExtractions();
  QV_ASSIGN_OR_RETURN(ExtractedClient client, extractNymClient());
  guard.TrackExtraction(client.binPath, client.tmpDir);
  if (carriesLoopbackClient()) {
    hooks.logf(
        "nym-client here is the loopback stand-in: submissions travel only on this machine, "
        "not through the mixnet");
  }

  (void)initNymClient(client.binPath, cfg.InboxID, cfg.DataDir);

  auto child = startNymClient(client.binPath, cfg.InboxID, cfg.WSPort, cfg.DataDir);
  if (!child) {
    (void)fs::RemoveAll(client.tmpDir);
    guard.Forget();
    return Fail(std::move(child).error());
  }
  guard.TrackChild(child->pid());

  DialChecks checks;
  checks.listenerAlive = [&] { return stillRunning(*child, cfg.WSPort); };
  checks.listenerTrusted = [&] {
    return checkListenerHeldBy(static_cast<std::uint16_t>(cfg.WSPort), child->pid());
  };
  std::string wsURL = fmt::format("ws://127.0.0.1:{}", cfg.WSPort);
  hooks.logf("Connecting to Nym mixnet");
  auto ws = dialWS(wsURL, hooks, checks);
  if (!ws) {
    child->Kill();
    (void)fs::RemoveAll(client.tmpDir);
    guard.Forget();
    return Fail(std::move(ws).error());
  }

  std::shared_ptr<Instance> inst(new Instance(std::move(cfg), std::move(hooks), std::move(privKey),
                                              std::move(*child), std::move(client.tmpDir),
                                              std::move(client.lock), std::move(*ws)));
  inst->dirLocks_ = std::move(locks);
  // Messages that waited for the reader come before the answer; each is
  // stored as it comes, so that none waits in memory for the others.
  std::string addr = querySelfAddress(*inst->ws_, inst->hooks_, [&inst](std::string frame) {
    handleReceivedFrame(inst->receiveContext(), std::move(frame));
  });
  guard.HandOver();
  if (!addr.empty()) inst->noteAddress("", addr);
  if (!addr.empty() && inst->hooks_.SelfAddress) inst->hooks_.SelfAddress(addr);
  std::lock_guard addrLock(inst->addrMu_);
  inst->selfAddr_ = std::move(addr);
  return inst;
}

Instance::Instance(Config cfg, Hooks hooks, PrivateKey privKey, ChildProcess nymCmd,
                   std::string nymBinDir, fs::UniqueFd nymBinLock, std::unique_ptr<WsConnection> ws)
    : cfg_(std::move(cfg)),
      hooks_(std::move(hooks)),
      privKey_(std::move(privKey)),
      nymCmd_(std::move(nymCmd)),
      nymBinDir_(std::move(nymBinDir)),
      nymBinLock_(std::move(nymBinLock)),
      ws_(std::move(ws)),
      restarts_(cfg_.Link.maxRestarts, cfg_.Link.restartWindow) {}

ReceiveContext Instance::receiveContext() {
  return ReceiveContext{*ws_, cfg_, hooks_, privKey_, frameMu_, closing_, names_, deliveries_};
}

std::string Instance::SelfAddr() const {
  std::lock_guard lock(addrMu_);
  return selfAddr_;
}

Status Instance::ReceiveLoop() {
  for (;;) {
    std::optional<Error> lost = receiveLoop(receiveContext());
    if (!lost) return {};
    QV_ASSIGN_OR_RETURN(bool restored, restoreLink(*lost));
    if (!restored) return {};
  }
}

void Instance::Close() {
  std::lock_guard closeLock(closeMu_);
  {
    std::lock_guard link(linkMu_);
    closing_.store(true);
    if (ws_) ws_->Close();
    // Once reaped, the child's pid may be reused: no signal handler may kill it.
    untrackChild();
    nymCmd_.Kill();
  }
  linkCv_.notify_all();
  if (!nymBinDir_.empty()) (void)fs::RemoveAll(nymBinDir_);
  untrackExtraction();
  nymBinLock_.Close();
  // A decryption in progress reads guarded memory: let it finish its frame.
  // The purge wipes the private key with the rest; any decryption after it
  // fails ("ecdh: x25519: the private key has been wiped").
  std::lock_guard frameLock(frameMu_);
  guarded::Purge();
}

}  // namespace quorvel::reader
