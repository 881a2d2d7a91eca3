// SPDX-License-Identifier: GPL-3.0-or-later
// The local mailbox through which quorvel-send hands messages to the
// loopback client: ${XDG_RUNTIME_DIR:-/tmp}/quorvel-loopback-<uid>/<identity>/,
// where <identity> is the Base58 text of the recipient's identity key.
//
// Each message is one file, written under a hidden temporary name and
// renamed into place, so no one sees half a message; names sort in arrival
// order. Both directories are 0700 and are refused unless they belong to
// the user and nobody else can write to them, since /tmp is shared.
//
// Senders create the mailbox; the loopback client only opens it once it
// exists. A reader that carries the loopback client makes the root alone
// (empty, private), so that the confined client can be given it.
//
// Thread safety: a Mailbox may be used by one thread at a time; any number
// of processes may post into the same mailbox at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel::mailbox {

enum class Kind {
  kMessage,   // a message payload; the loopback client frames it
  kRawFrame,  // sent byte for byte as one WebSocket frame
};

struct Entry {
  std::string name;
  Kind kind;
};

// ${XDG_RUNTIME_DIR:-/tmp}/quorvel-loopback-<uid>
std::string Root();

// Makes Root() with mode 0700 when missing; fails when it is refused (not a
// private directory of this user).
Status MakeRoot();

class Mailbox {
 public:
  // Opens the mailbox of `identityText`. With `create` what is missing is
  // made; without, a missing mailbox fails with ENOENT.
  static Result<Mailbox> Open(std::string_view identityText, bool create = true);

  Mailbox(Mailbox&& other) noexcept;
  Mailbox& operator=(Mailbox&& other) noexcept;
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;
  ~Mailbox();

  const std::string& Path() const { return path_; }

  // Adds one message; returns its entry.
  Result<Entry> Post(std::string_view data, Kind kind) const;
  // The waiting messages, oldest first.
  Result<std::vector<Entry>> List() const;
  Result<std::string> Read(const Entry& entry) const;
  Status Remove(const Entry& entry) const;

 private:
  Mailbox(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace quorvel::mailbox
