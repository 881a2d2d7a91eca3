// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/receive_confinement.h"

#include "common/path.h"
#include "reader/instance.h"
#include "reader/link/client_confinement.h"

namespace quorvel::reader {

confine::Policy receiveSidePolicy(const Config& cfg, const ExtractedClient& client) {
  confine::Policy p;
  p.maxAbi = landlockAbiCap(cfg);
  p.readOnly = systemReadOnly();
  p.readWrite = {cfg.OutDir, path::Dir(cfg.KeyFile), client.tmpDir};
  for (auto& written : nymClientWrites(cfg.DataDir)) p.readWrite.push_back(std::move(written));
  p.execute = nymClientExecutes(client.binPath);
  p.removeDirsBelow = {path::Dir(client.tmpDir)};
  if (cfg.WSPort > 0 && cfg.WSPort <= 65535) p.bindPorts = {static_cast<std::uint16_t>(cfg.WSPort)};
  p.connectAnywhere = true;
  return p;
}

}  // namespace quorvel::reader
