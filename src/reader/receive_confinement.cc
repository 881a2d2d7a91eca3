// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/receive_confinement.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "common/path.h"
#include "reader/instance.h"
#include "reader/last_address.h"
#include "reader/link/client_confinement.h"
#include "reader/store/inbox_index.h"

namespace quorvel::reader {

std::string receiveStateDir(const std::string& keyFile) {
  return path::Join({path::Dir(keyFile), kReceiveDirName});
}

Status prepareReceiveStateDir(const std::string& keyFile) {
  const std::string keyDir = path::Dir(keyFile);
  const std::string dir = receiveStateDir(keyFile);
  // No key directory yet: nothing to move, and the receive side makes the
  // chain itself, the data directory's rules kept.
  struct stat st {};
  // A stat failure other than ENOENT falls through, and mkdir or lstat reports it.
  if (::stat(keyDir.c_str(), &st) != 0 && errno == ENOENT) return {};
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return Fail(Error::Sys("mkdir receive dir", dir, errno));
  // lstat does not follow links, so it checks that what mkdir made or found is a real directory;
  // EEXIST alone would also accept a file or a link.
  if (::lstat(dir.c_str(), &st) != 0) return Fail(Error::Sys("stat", dir, errno));
  if (!S_ISDIR(st.st_mode)) return Fail(Error::Sys("receive side directory", dir, ENOTDIR));
  for (std::string_view name : {kInboxIndexName, kLastAddressName}) {
    const std::string from = path::Join({keyDir, name});
    const std::string to = path::Join({dir, name});
    struct stat old {
    }, now{};
    // Only a regular file is moved; a missing file or a link at the old place is skipped.
    if (::lstat(from.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) continue;
    // Anything already at the new place, or an lstat failure other than ENOENT, skips the move,
    // because rename would otherwise replace that file.
    if (::lstat(to.c_str(), &now) == 0 || errno != ENOENT) continue;
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Fail(Error::Sys("move into the receive side directory", from, errno));
  }
  return {};
}

void confineAsSet(confine::Policy& p, const Config& cfg) {
  // A layer's bit can only turn that layer off; a clear bit keeps the Policy's own default, and a
  // disabled Landlock sets the ABI cap to 0.
  p.maxAbi = (cfg.ConfineLayersOff & kLayerLandlock) != 0 ? 0 : landlockAbiCap(cfg);
  if ((cfg.ConfineLayersOff & kLayerSeccomp) != 0) p.seccomp = false;
  if ((cfg.ConfineLayersOff & kLayerNoNewPrivs) != 0) p.noNewPrivs = false;
}

std::string expectedWeakness(const Config& cfg) {
  confine::Policy p;
  confineAsSet(p, cfg);
  // Prepares a policy that has only the layer settings and no paths, just to read its report.
  return confine::Prepare(p).report.Weakness();
}

Error confinementRefused(const std::string& weakness) {
  return Error("-require-confinement: the confinement here is weak: " + weakness);
}

confine::Policy receiveSidePolicy(const Config& cfg, const ExtractedClient& client) {
  confine::Policy p;
  confineAsSet(p, cfg);
  p.readOnly = systemReadOnly();
  p.readWrite = {cfg.OutDir, receiveStateDir(cfg.KeyFile), client.tmpDir};
  for (auto& written : nymClientWrites(cfg.DataDir)) p.readWrite.push_back(std::move(written));
  p.execute = nymClientExecutes(client.binPath);
  p.removeDirsBelow = {path::Dir(client.tmpDir)};
  // The range is checked before the cast, so a port of 0 or 70000 binds nothing instead of
  // wrapping.
  if (cfg.WSPort > 0 && cfg.WSPort <= 65535) p.bindPorts = {static_cast<std::uint16_t>(cfg.WSPort)};
  p.connectAnywhere = true;
  return p;
}

}  // namespace quorvel::reader
