// SPDX-License-Identifier: GPL-3.0-or-later
// Errors as values. An Error carries its message, an optional cause and an
// optional OS error code; wrapping gives "prefix: cause" and keeps the cause
// reachable, so callers test codes with Is() and never parse text.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace quorvel {

class [[nodiscard]] Error {
 public:
  explicit Error(std::string message, std::error_code code = {});

  // "prefix: <cause's message>", with the cause kept in the chain.
  static Error Wrap(std::string_view prefix, Error cause);
  // `message`, which tells what `cause` says in words of its own, with the
  // cause kept in the chain, so that Is() still finds its codes. Meant for
  // causes that hold no text a sender chose: the message is its own quiet
  // form.
  static Error Restate(std::string message, Error cause);
  // An error put together from its parts, as read back from another
  // process: no message is made anew, so each link reads as it was sent.
  static Error FromParts(std::string message, std::optional<std::string> quiet,
                         std::error_code code, std::optional<Error> cause);
  // The OS error `err` (an errno value) in lower case, as "no such file or directory".
  static Error FromErrno(int err);
  // "<op> <path>: <errno text>", the way file operations report a failure.
  static Error Sys(std::string_view op, std::string_view path, int err);

  const std::string& message() const { return message_; }
  // The message with every text a sender chose left out (names, paths made
  // of them), for outputs that must not keep such text, such as a service's
  // journal; the message itself where it holds none. Wrapping keeps it.
  const std::string& quietMessage() const { return quiet_ ? *quiet_ : message_; }
  // This error, with `quiet` as its quiet message: for errors whose message
  // names what a sender chose.
  Error WithQuietMessage(std::string quiet) &&;
  const Error* cause() const { return cause_.get(); }
  // This link's own code; empty when it has none.
  std::error_code code() const { return code_; }

  // True when this error or any of its causes carries `code`.
  bool Is(std::errc code) const;
  bool Is(std::error_code code) const;

 private:
  std::string message_;
  std::optional<std::string> quiet_;
  std::shared_ptr<const Error> cause_;
  std::error_code code_;
};

// std::expected with [[nodiscard]], so that a dropped error does not compile;
// a caller that means to drop one says so with a cast to void.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> e) : std::expected<T, Error>(std::move(e)) {}
};
using Status = Result<void>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> FailWrap(std::string_view prefix, Error cause) {
  return std::unexpected<Error>(Error::Wrap(prefix, std::move(cause)));
}

}  // namespace quorvel

#define QV_CONCAT_INNER(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_INNER(a, b)

// Returns the error of `expr` unchanged from the enclosing function.
#define QV_RETURN_IF_ERROR(expr)                                               \
  do {                                                                         \
    if (auto qv_status_ = (expr); !qv_status_)                                 \
      return std::unexpected<::quorvel::Error>(std::move(qv_status_).error()); \
  } while (0)

// Returns the error of `expr` wrapped as "prefix: cause".
#define QV_RETURN_IF_ERROR_WRAP(expr, prefix)                              \
  do {                                                                     \
    if (auto qv_status_ = (expr); !qv_status_)                             \
      return ::quorvel::FailWrap((prefix), std::move(qv_status_).error()); \
  } while (0)

// `lhs` may be a declaration, so it stands without parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)

// `lhs = *expr`, or returns the error of `expr` unchanged.
#define QV_ASSIGN_OR_RETURN(lhs, expr)                                                            \
  auto QV_CONCAT(qv_result_, __LINE__) = (expr);                                                  \
  if (!QV_CONCAT(qv_result_, __LINE__))                                                           \
    return std::unexpected<::quorvel::Error>(std::move(QV_CONCAT(qv_result_, __LINE__)).error()); \
  lhs = std::move(*QV_CONCAT(qv_result_, __LINE__))

// `lhs = *expr`, or returns the error of `expr` wrapped as "prefix: cause".
#define QV_ASSIGN_OR_RETURN_WRAP(lhs, expr, prefix)                                           \
  auto QV_CONCAT(qv_result_, __LINE__) = (expr);                                              \
  if (!QV_CONCAT(qv_result_, __LINE__))                                                       \
    return ::quorvel::FailWrap((prefix), std::move(QV_CONCAT(qv_result_, __LINE__)).error()); \
  lhs = std::move(*QV_CONCAT(qv_result_, __LINE__))
// NOLINTEND(bugprone-macro-parentheses)
