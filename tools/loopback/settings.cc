// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/quote.h"

namespace quorvel::loopback {
namespace {

// An unset variable and one set to the empty string both come back as an empty view.
std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string_view() : std::string_view(v);
}

// An unset or empty variable reads as 0. from_chars must consume the whole text, so "12ms", "-1",
// " 5" and values above 2^64-1 all fail.
Result<std::uint64_t> number(const char* name) {
  std::string_view text = env(name);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return Fail(fmt::format("{}={}: not a number", name, Quote(text)));
  }
  return value;
}

}  // namespace

// Each variable is checked as it is read, and the first bad one ends the parse, so no partly read
// Settings is returned.
Result<Settings> SettingsFromEnv() {
  Settings s;
  QV_ASSIGN_OR_RETURN(std::uint64_t delay, number("QUORVEL_LOOPBACK_PORT_DELAY_MS"));
  s.portDelay = std::chrono::milliseconds(delay);
  QV_ASSIGN_OR_RETURN(std::uint64_t fragment, number("QUORVEL_LOOPBACK_FRAGMENT_BYTES"));
  s.fragmentBytes = static_cast<std::size_t>(fragment);
  QV_ASSIGN_OR_RETURN(s.closeAfter, number("QUORVEL_LOOPBACK_CLOSE_AFTER"));
  QV_ASSIGN_OR_RETURN(std::uint64_t stall, number("QUORVEL_LOOPBACK_STALL_BYTES"));
  s.stallBytes = static_cast<std::size_t>(stall);
  s.stalledMark = std::string(env("QUORVEL_LOOPBACK_STALLED_MARK"));

  std::string_view drop = env("QUORVEL_LOOPBACK_DROP_AFTER_ANSWER");
  if (drop == "1") {
    s.dropAfterAnswer = true;
  } else if (!drop.empty() && drop != "0") {
    return Fail(fmt::format("QUORVEL_LOOPBACK_DROP_AFTER_ANSWER={}: 0 or 1 expected", Quote(drop)));
  }
  // Set and empty is not unset: a client that fails saying nothing.
  for (auto [name, field] : {std::pair{"QUORVEL_LOOPBACK_RUN_FAILS", &s.runFails},
                             std::pair{"QUORVEL_LOOPBACK_INIT_FAILS", &s.initFails}}) {
    // getenv is asked directly because env maps unset and empty to the same view. Only a variable
    // that exists assigns its field.
    if (std::getenv(name) != nullptr) *field = std::string(env(name));
  }
  QV_ASSIGN_OR_RETURN(std::uint64_t signal, number("QUORVEL_LOOPBACK_RUN_SIGNAL"));
  // Accepts 0 to 64, including the 0 that an unset variable yields.
  if (signal > 64) return Fail(fmt::format("QUORVEL_LOOPBACK_RUN_SIGNAL={}: no signal", signal));
  s.runSignal = static_cast<int>(signal);
  std::string_view official = env("QUORVEL_LOOPBACK_OFFICIAL");
  if (official == "1") {
    s.official = true;
  } else if (!official.empty() && official != "0") {
    return Fail(fmt::format("QUORVEL_LOOPBACK_OFFICIAL={}: 0 or 1 expected", Quote(official)));
  }

  std::string_view form = env("QUORVEL_LOOPBACK_FORM");
  // Only the exact words are accepted: "JSON" or "1" fails, while an empty value keeps the binary
  // form.
  if (form == "json") {
    s.json = true;
  } else if (!form.empty() && form != "binary") {
    return Fail(fmt::format("QUORVEL_LOOPBACK_FORM={}: binary or json expected", Quote(form)));
  }
  std::string_view tag = env("QUORVEL_LOOPBACK_SENDER_TAG");
  if (tag == "1") {
    s.senderTag = true;
  } else if (!tag.empty() && tag != "0") {
    return Fail(fmt::format("QUORVEL_LOOPBACK_SENDER_TAG={}: 0 or 1 expected", Quote(tag)));
  }
  return s;
}

}  // namespace quorvel::loopback
