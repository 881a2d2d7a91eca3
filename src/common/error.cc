// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/error.h"

#include <cctype>
#include <cstring>

namespace quorvel {

Error::Error(std::string message, std::error_code code)
    : message_(std::move(message)), code_(code) {}

Error Error::Wrap(std::string_view prefix, Error cause) {
  Error e(std::string(prefix) + ": " + cause.message_);
  // The quiet form gets the prefix only when the cause has one; otherwise quietMessage falls back
  // to the full wrapped message.
  if (cause.quiet_) e.quiet_ = std::string(prefix) + ": " + *cause.quiet_;
  // The wrapping link carries no code of its own; Is() and errnoOf reach the cause's code through
  // the chain.
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::Restate(std::string message, Error cause) {
  Error e(std::move(message));
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::FromParts(std::string message, std::optional<std::string> quiet, std::error_code code,
                       std::optional<Error> cause) {
  Error e(std::move(message), code);
  e.quiet_ = std::move(quiet);
  if (cause) e.cause_ = std::make_shared<const Error>(std::move(*cause));
  return e;
}

Error Error::WithQuietMessage(std::string quiet) && {
  quiet_ = std::move(quiet);
  return std::move(*this);
}

Error Error::FromErrno(int err) {
  // strerror may share one buffer between threads; the GNU strerror_r
  // returns the text, in `buf` or in static storage.
  char buf[256];
  // The GNU strerror_r may return static text instead of filling buf, so its returned pointer is
  // what gets copied.
  std::string text = ::strerror_r(err, buf, sizeof buf);
  // Lowers only the first letter, turning "No such file or directory" into "no such file or
  // directory".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return Error(std::move(text), std::error_code(err, std::generic_category()));
}

Error Error::Sys(std::string_view op, std::string_view path, int err) {
  std::string prefix(op);
  if (!path.empty()) {
    prefix += ' ';
    prefix += path;
  }
  return Wrap(prefix, FromErrno(err));
}

bool Error::Is(std::errc code) const { return Is(std::make_error_code(code)); }

bool Error::Is(std::error_code code) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    // Links without a code are skipped, so an empty `code` argument never matches.
    if (e->code_ && e->code_ == code) return true;
  }
  return false;
}

}  // namespace quorvel
