// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client's persistent identity, kept where nym-client keeps
// its own: <home>/.nym/clients/<id>/ with config/config.toml and the keys
// as PEM files in data/. The address is made of real keys (Ed25519
// identity, X25519 encryption, Ed25519 gateway), so it has the official
// form and passes a sender's checks.
#pragma once

#include <string>

#include "common/error.h"

namespace quorvel::loopback {

// NYM_HOME_DIR when set, else HOME.
Result<std::string> NymHome();

// <home>/.nym/clients/<id>
std::string ClientDir(const std::string& home, const std::string& id);

enum class InitOutcome { kCreated, kExisted };

// Makes the identity `id` unless it exists; an existing one is left as it
// is. A half-made identity never becomes visible.
Result<InitOutcome> InitIdentity(const std::string& home, const std::string& id);

// The 96 recipient bytes of the identity `id`.
Result<std::string> LoadIdentity(const std::string& home, const std::string& id);

}  // namespace quorvel::loopback
