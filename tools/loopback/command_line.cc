// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/command_line.h"

#include <charconv>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "common/quote.h"

namespace quorvel::loopback {
namespace {

// Global options of the official client that take a value.
bool globalTakesValue(std::string_view opt) { return opt == "-c" || opt == "--config-env-file"; }

Result<std::uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return Fail(fmt::format("invalid port {}", Quote(text)));
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  std::size_t i = 0;
  while (i < args.size() && args[i].starts_with('-')) {
    i += globalTakesValue(args[i]) ? 2 : 1;
  }
  if (i >= args.size()) return Fail("missing command: init or run");
  CommandLine cl;
  cl.command = args[i++];
  if (cl.command != "init" && cl.command != "run") {
    return Fail(fmt::format("unsupported command {}: the loopback client knows init and run",
                            Quote(cl.command)));
  }

  std::optional<std::string> id;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with('-')) return Fail(fmt::format("unexpected argument {}", Quote(arg)));
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with('-')) {
      // An option of the official client with a value; booleans take none.
      value = args[i + 1];
    }
    if (value && arg.find('=') == std::string_view::npos) ++i;
    if (name != "--id" && name != "--port" && name != "-p") continue;
    if (!value) return Fail(fmt::format("option {} needs a value", name));
    if (name == "--id") {
      id = std::string(*value);
    } else {
      QV_ASSIGN_OR_RETURN(cl.port, parsePort(*value));
    }
  }
  if (!id) return Fail("missing --id");
  cl.id = std::move(*id);
  return cl;
}

}  // namespace quorvel::loopback
