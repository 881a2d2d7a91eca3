#include "reader/instance.h"

#include <cstdlib>

#include "common/fs.h"
#include "common/guarded.h"
#include "common/path.h"
#include "reader/key_store.h"
#include "reader/start_guard.h"
#include "reader/storage.h"

namespace quorvel::reader {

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
  QV_RETURN_IF_ERROR_WRAP(fs::MkdirAll(cfg.OutDir, 0700), "mkdir outDir");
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

  std::string wsURL = fmt::format("ws://127.0.0.1:{}", cfg.WSPort);
  hooks.logf("Connecting to Nym mixnet");
  auto ws = dialWS(wsURL, hooks);
  if (!ws) {
    child->Kill();
    (void)fs::RemoveAll(client.tmpDir);
    guard.Forget();
    return Fail(std::move(ws).error());
  }

  std::deque<std::string> early;
  std::string selfAddr = querySelfAddress(**ws, hooks, early);
  std::shared_ptr<Instance> inst(new Instance(
      std::move(cfg), hooks, std::move(privKey), std::move(*child), std::move(client.tmpDir),
      std::move(client.lock), std::move(*ws), selfAddr, std::move(early)));
  guard.Forget();
  if (!selfAddr.empty() && hooks.SelfAddress) hooks.SelfAddress(selfAddr);
  return inst;
}

Instance::Instance(Config cfg, Hooks hooks, PrivateKey privKey, ChildProcess nymCmd,
                   std::string nymBinDir, fs::UniqueFd nymBinLock, std::unique_ptr<WsConnection> ws,
                   std::string selfAddr, std::deque<std::string> early)
    : SelfAddr(std::move(selfAddr)),
      cfg_(std::move(cfg)),
      hooks_(std::move(hooks)),
      privKey_(std::move(privKey)),
      nymCmd_(std::move(nymCmd)),
      nymBinDir_(std::move(nymBinDir)),
      nymBinLock_(std::move(nymBinLock)),
      ws_(std::move(ws)),
      early_(std::move(early)) {}

void Instance::ReceiveLoop() {
  NameCounters names;
  receiveLoop(ReceiveContext{*ws_, cfg_, hooks_, privKey_, early_, frameMu_, closing_, names});
}

void Instance::Close() {
  std::lock_guard closeLock(closeMu_);
  closing_.store(true);
  if (ws_) ws_->Close();
  nymCmd_.Kill();
  if (!nymBinDir_.empty()) (void)fs::RemoveAll(nymBinDir_);
  nymBinLock_.Close();
  // A decryption in progress reads guarded buffers: let it finish its frame.
  std::lock_guard frameLock(frameMu_);
  guarded::Purge();
}

}  // namespace quorvel::reader
