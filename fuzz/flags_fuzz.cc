// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line parser, configured as the reader configures it; the
// input is split at NUL bytes into the arguments. Every outcome must be
// self-consistent, and the values of a successful parse must parse back to
// themselves when written in the "-name=value" form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "app/reader_options.h"
#include "common/flags.h"
#include "fuzz_check.h"

namespace {

using quorvel::app::ReaderOptions;

// The option values a parse can set, for comparing two parses.
auto values(const ReaderOptions& o) {
  const quorvel::reader::Config& c = o.config;
  return std::tie(c.KeyFile, c.InboxID, c.WSPort, c.OutDir, c.DataDir, o.gui);
}

constexpr std::string_view kMessages[] = {
    "flag provided but not defined: -", "bad flag syntax: ",
    "flag needs an argument: -",        "invalid value ",
    "invalid boolean value ",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvel::app::FlagSet;
  using quorvel::app::ParseOutcome;
  const std::string_view in = quorvel::fuzz::asText(data, size);

  std::vector<std::string> args;
  if (!in.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t nul = in.find('\0', start);
      args.emplace_back(in.substr(start, nul - start));
      if (nul == std::string_view::npos) break;
      start = nul + 1;
    }
  }

  ReaderOptions o;
  FlagSet flags("quorvel-reader");
  quorvel::app::RegisterReaderOptions(flags, o);
  const quorvel::reader::Config& c = o.config;
  const ParseOutcome outcome = flags.Parse(args);

  switch (outcome.kind) {
    case ParseOutcome::Kind::kParsed: {
      FUZZ_CHECK(outcome.exitStatus == 0 && outcome.output.empty() && outcome.message.empty());
      // 0 stands for the default; no other port outside TCP's range gets through.
      FUZZ_CHECK(c.WSPort >= 0 && c.WSPort <= 65535);
      // What is left over is a tail of the arguments.
      const auto& rest = flags.Args();
      FUZZ_CHECK(rest.size() <= args.size());
      FUZZ_CHECK(std::equal(rest.begin(), rest.end(), args.end() - rest.size()));

      const std::vector<std::string> canonical = {
          "-key=" + c.KeyFile, "--id=" + c.InboxID,      fmt::format("-ws-port={}", c.WSPort),
          "-out=" + c.OutDir,  "-data-dir=" + c.DataDir, o.gui ? "-gui=true" : "-gui=false",
      };
      ReaderOptions again;
      FlagSet reparse("quorvel-reader");
      quorvel::app::RegisterReaderOptions(reparse, again);
      FUZZ_CHECK(reparse.Parse(canonical).parsed());
      FUZZ_CHECK(values(again) == values(o));
      FUZZ_CHECK(reparse.Args().empty());
      break;
    }
    case ParseOutcome::Kind::kHelp:
      FUZZ_CHECK(outcome.exitStatus == 0 && outcome.message.empty());
      FUZZ_CHECK(outcome.output == flags.Usage());
      break;
    case ParseOutcome::Kind::kError: {
      FUZZ_CHECK(outcome.exitStatus == 2);
      FUZZ_CHECK(outcome.output == outcome.message + "\n" + flags.Usage());
      FUZZ_CHECK(outcome.message.find('\n') == std::string::npos ||
                 outcome.message.starts_with("bad flag syntax: ") ||
                 outcome.message.starts_with("flag provided but not defined: -"));
      bool known = false;
      for (std::string_view prefix : kMessages)
        known = known || outcome.message.starts_with(prefix);
      FUZZ_CHECK(known);
      break;
    }
  }
  FUZZ_CHECK(flags.Usage().starts_with("Usage of quorvel-reader:\n"));
  return 0;
}
