// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client's side of its mailbox. The client never creates the
// mailbox (a sender does), so it opens it once it exists; until then there
// is simply nothing to deliver.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "mailbox/mailbox.h"

namespace quorvel::loopback {

class Inbox {
 public:
  // Opens the mailbox of `identityText` if it exists. Fails only for a
  // mailbox that exists but is refused.
  static Result<Inbox> Open(std::string identityText);

  // The waiting messages, oldest first; empty while there is no mailbox.
  // Failures are logged once each, not returned.
  std::vector<mailbox::Entry> List();
  Result<std::string> Read(const mailbox::Entry& entry) const;
  Status Remove(const mailbox::Entry& entry) const;
  // The mailbox directory once it has been opened, else "".
  std::string Path() const { return box_ ? box_->Path() : std::string(); }

 private:
  Inbox(std::string identityText, std::optional<mailbox::Mailbox> box)
      : identityText_(std::move(identityText)), box_(std::move(box)) {}
  void logOnce(const Error& err);

  std::string identityText_;
  std::optional<mailbox::Mailbox> box_;
  std::string lastError_;
};

}  // namespace quorvel::loopback
