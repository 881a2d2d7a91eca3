// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/inbox.h"

#include <cstdio>

#include <fmt/format.h>

namespace quorvel::loopback {

// A missing mailbox is not an error here. The Inbox is built with an empty box_ and List tries the
// open again later, so only other failures to open reach the caller.
Result<Inbox> Inbox::Open(std::string identityText) {
  auto box = mailbox::Mailbox::Open(identityText, false);
  if (!box && !box.error().Is(std::errc::no_such_file_or_directory)) {
    return Fail(std::move(box).error());
  }
  std::optional<mailbox::Mailbox> opened;
  if (box) opened.emplace(std::move(*box));
  return Inbox(std::move(identityText), std::move(opened));
}

// Opens the mailbox lazily on each call until it exists. A missing mailbox stays silent, while
// other failures, of opening or of listing, go through logOnce and yield an empty list.
std::vector<mailbox::Entry> Inbox::List() {
  if (!box_) {
    auto box = mailbox::Mailbox::Open(identityText_, false);
    if (!box) {
      if (!box.error().Is(std::errc::no_such_file_or_directory)) logOnce(box.error());
      return {};
    }
    box_.emplace(std::move(*box));
  }
  auto entries = box_->List();
  if (!entries) {
    logOnce(entries.error());
    return {};
  }
  return std::move(*entries);
}

// Entries come from List, which opens the mailbox; without one there is
// nothing to read or remove.
Result<std::string> Inbox::Read(const mailbox::Entry& entry) const {
  if (!box_) return Fail("the mailbox is not open");
  return box_->Read(entry);
}

Status Inbox::Remove(const mailbox::Entry& entry) const {
  if (!box_) return Fail("the mailbox is not open");
  return box_->Remove(entry);
}

// Compares only with the last logged message, so a failure repeated on every poll prints one line.
void Inbox::logOnce(const Error& err) {
  if (err.message() == lastError_) return;
  lastError_ = err.message();
  std::string line = fmt::format("quorvel-loopback-client: {}\n", lastError_);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvel::loopback
