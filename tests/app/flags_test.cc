// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/flags.h"
#include "app/reader_options.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_usage.h"

namespace quorvel::app {
namespace {

using Kind = ParseOutcome::Kind;

// The reader's own options, as the entry registers them.
struct ReaderFlags {
  // The references bind to fields of `options`, declared first and so built first; `set` is built
  // last, and the constructor registers the options once every member exists.
  ReaderOptions options;
  std::string& key = options.config.KeyFile;
  std::string& id = options.config.InboxID;
  std::string& out = options.config.OutDir;
  std::string& dataDir = options.config.DataDir;
  std::int64_t& wsPort = options.config.WSPort;
  bool& gui = options.gui;
  bool& noNotify = options.noNotify;
  bool& version = options.version;
  // The set's name is what the usage text's "Usage of" line shows.
  FlagSet set{"quorvel-reader"};

  ReaderFlags() { RegisterReaderOptions(set, options); }
};

// Built once and compared against by the usage, error and help tests.
const std::string kReaderUsage = readerUsage("quorvel-reader");

TEST(Flags, UsageIsGoLayoutInNameOrder) {
  ReaderFlags f;
  EXPECT_EQ(f.set.Usage(), kReaderUsage);
}

// An empty set name gives a bare "Usage:"; a back-quoted word in the help becomes the type shown
// and loses its quotes, while a lone back quote stays; zero, empty and false defaults are not
// shown, a string default is quoted with escapes; the one-letter boolean -v keeps its help on the
// same line after a tab.
TEST(Flags, UsageCornerCases) {
  std::string name, sep;
  std::int64_t n = 0, zero = 0;
  bool v = false, on = false;
  FlagSet set("");
  set.StringVar(&name, "name", "a \"b\"\n", "read `file` here\nsecond line");
  set.StringVar(&sep, "sep", "", "one `back quote");
  set.Int64Var(&n, "n", -3, "count");
  set.Int64Var(&zero, "zero", 0, "no default shown");
  set.BoolVar(&v, "v", false, "verbose");
  set.BoolVar(&on, "on", true, "enabled");
  EXPECT_EQ(set.Usage(),
            "Usage:\n"
            "  -n int\n    \tcount (default -3)\n"
            "  -name file\n    \tread file here\n    \tsecond line (default \"a \\\"b\\\"\\n\")\n"
            "  -on\n    \tenabled (default true)\n"
            "  -sep string\n    \tone `back quote\n"
            "  -v\tverbose\n"
            "  -zero int\n    \tno default shown\n");
}

// The values an empty argument list leaves; each case overrides only the fields it names.
struct Want {
  std::string key = "", id = "quorvel-inbox", out = "", dataDir = "";
  std::int64_t wsPort = 1977;
  bool gui = false;
  bool noNotify = false;
  bool version = false;
  std::vector<std::string> rest = {};
};

// Among the cases: two dashes work like one, a flag that takes a value takes the next argument
// even when it starts with a dash or is "--", the value runs from the first "=", the last of
// repeated flags wins, and "0xffff" is read as hex.
TEST(Flags, ParsesValues) {
  const struct {
    std::vector<std::string> args;
    Want want;
  } cases[] = {
      {{}, {}},
      {{"-out=/x", "--key", "/k", "-id", "-weird"}, {.key = "/k", .id = "-weird", .out = "/x"}},
      {{"-out", "--"}, {.out = "--"}},
      {{"-out", "-gui"}, {.out = "-gui"}},
      {{"-out=a=b"}, {.out = "a=b"}},
      {{"-id="}, {.id = ""}},
      {{"--data-dir=usb//q/"}, {.dataDir = "usb//q/"}},
      {{"-id", "a", "-id=b"}, {.id = "b"}},
      {{"-gui"}, {.gui = true}},
      {{"-gui", "-gui=false"}, {.gui = false}},
      {{"-gui", "-no-notify"}, {.gui = true, .noNotify = true}},
      {{"-version"}, {.version = true}},
      {{"-ws-port=0"}, {.wsPort = 0}},
      {{"-ws-port", "1"}, {.wsPort = 1}},
      {{"-ws-port", "0xffff"}, {.wsPort = 65535}},
  };
  for (const auto& c : cases) {
    ReaderFlags f;
    // A successful parse prints nothing and reports exit status 0.
    ParseOutcome o = f.set.Parse(c.args);
    std::string args = ::testing::PrintToString(c.args);
    ASSERT_EQ(o.kind, Kind::kParsed) << args << ": " << o.message;
    EXPECT_EQ(o.exitStatus, 0);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(f.key, c.want.key) << args;
    EXPECT_EQ(f.id, c.want.id) << args;
    EXPECT_EQ(f.out, c.want.out) << args;
    EXPECT_EQ(f.dataDir, c.want.dataDir) << args;
    EXPECT_EQ(f.wsPort, c.want.wsPort) << args;
    EXPECT_EQ(f.gui, c.want.gui) << args;
    EXPECT_EQ(f.noNotify, c.want.noNotify) << args;
    EXPECT_EQ(f.version, c.want.version) << args;
    // Args() holds what is left after the options; none of these cases leaves anything.
    EXPECT_EQ(f.set.Args(), c.want.rest) << args;
  }
}

// Parsing ends at the first argument that is not an option: a plain word, a lone "-" or an empty
// string stays among the rest, while "--" is dropped; a boolean flag never takes the next argument
// as its value, so "-gui false" leaves "false" over.
TEST(Flags, StopsAtFirstNonOption) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> rest;
    bool gui;
  } cases[] = {
      {{"extra", "-gui"}, {"extra", "-gui"}, false},
      {{"-", "-gui"}, {"-", "-gui"}, false},
      {{"--", "-gui"}, {"-gui"}, false},
      {{"-gui", "--", "--"}, {"--"}, true},
      {{"-gui", "false"}, {"false"}, true},
      {{"-gui", "x", "-nope"}, {"x", "-nope"}, true},
      {{"--", "-h"}, {"-h"}, false},
      {{"", "-gui"}, {"", "-gui"}, false},
  };
  for (const auto& c : cases) {
    ReaderFlags f;
    ParseOutcome o = f.set.Parse(c.args);
    ASSERT_TRUE(o.parsed()) << o.message;
    EXPECT_EQ(f.set.Args(), c.rest) << ::testing::PrintToString(c.args);
    EXPECT_EQ(f.gui, c.gui) << ::testing::PrintToString(c.args);
  }
}

// Prefixes 0x, 0o, 0b and a bare leading 0 pick the base, so "08" fails; an underscore may stand
// only between digits or right after a prefix; a sign is allowed, white space and non-ASCII digits
// are not.
TEST(Flags, IntegerBasesUnderscoresAndRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* in;
    std::int64_t want;
    const char* error;  // null when it parses
  } cases[] = {
      {"1977", 1977, nullptr},
      {"+1977", 1977, nullptr},
      {"0x7b9", 1977, nullptr},
      {"0X7B9", 1977, nullptr},
      {"0o3671", 1977, nullptr},
      {"0O3671", 1977, nullptr},
      {"03671", 1977, nullptr},
      {"0b11110111001", 1977, nullptr},
      {"0B11110111001", 1977, nullptr},
      {"1_977", 1977, nullptr},
      {"0x_7b9", 1977, nullptr},
      {"0_3671", 1977, nullptr},
      {"-0x7_b9", -1977, nullptr},
      {"0", 0, nullptr},
      {"00", 0, nullptr},
      {"-0", 0, nullptr},
      {"9223372036854775807", kMax, nullptr},
      {"-9223372036854775808", kMin, nullptr},
      {"0x7fffffffffffffff", kMax, nullptr},
      {"-0x8000000000000000", kMin, nullptr},
      {"19x", 0, "parse error"},
      {"", 0, "parse error"},
      {"-", 0, "parse error"},
      {"+-5", 0, "parse error"},
      {" 1977", 0, "parse error"},
      {"1977 ", 0, "parse error"},
      {"1e3", 0, "parse error"},
      {"08", 0, "parse error"},
      {"0x", 0, "parse error"},
      {"0b", 0, "parse error"},
      {"0x_", 0, "parse error"},
      {"0b2", 0, "parse error"},
      {"1__977", 0, "parse error"},
      {"_1977", 0, "parse error"},
      {"1977_", 0, "parse error"},
      {"0x7b9_", 0, "parse error"},
      {"\xd9\xa1", 0, "parse error"},  // Arabic-Indic digit one
      {"9223372036854775808", 0, "value out of range"},
      {"-9223372036854775809", 0, "value out of range"},
      {"0x8000000000000000", 0, "value out of range"},
      {"18446744073709551616", 0, "value out of range"},
      {"99999999999999999999x", 0, "value out of range"},  // overflow is seen first
  };
  for (const auto& c : cases) {
    // The integer syntax on its own; the reader's port range is checked below.
    std::int64_t n = 0;
    // A set of its own with the same flag name keeps the messages' "-ws-port" but leaves out the
    // reader's port range, so 64-bit extremes parse here while ErrorMessages rejects 99999.
    FlagSet set("t");
    set.Int64Var(&n, "ws-port", 0, "an integer");
    ParseOutcome o = set.Parse(std::vector<std::string>{"-ws-port", c.in});
    if (c.error == nullptr) {
      ASSERT_TRUE(o.parsed()) << c.in << ": " << o.message;
      EXPECT_EQ(n, c.want) << c.in;
    } else {
      ASSERT_EQ(o.kind, Kind::kError) << c.in;
      // Only the tail is checked; the last case shows an overflow is reported even when a bad
      // character follows it.
      EXPECT_TRUE(o.message.ends_with(std::string(" for flag -ws-port: ") + c.error))
          << c.in << ": " << o.message;
    }
  }
}

TEST(Flags, BooleanSpellings) {
  // Exactly these six spellings mean true; mixed case such as "tRUE", an empty value or "on" is an
  // error.
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    ReaderFlags f;
    ASSERT_TRUE(f.set.Parse(std::vector<std::string>{std::string("-gui=") + t}).parsed()) << t;
    EXPECT_TRUE(f.gui) << t;
  }
  for (const char* v : {"0", "f", "F", "FALSE", "false", "False"}) {
    ReaderFlags f;
    // -gui comes first, so a false result proves the second flag turned it off rather than showing
    // the default.
    ASSERT_TRUE(f.set.Parse(std::vector<std::string>{"-gui", std::string("--gui=") + v}).parsed())
        << v;
    EXPECT_FALSE(f.gui) << v;
  }
  for (const char* bad : {"", "yes", "tRUE", "2", " true", "on"}) {
    ReaderFlags f;
    ParseOutcome o = f.set.Parse(std::vector<std::string>{std::string("-gui=") + bad});
    EXPECT_EQ(o.kind, Kind::kError) << bad;
  }
}

// Every error puts the message, a line feed and the usage in the output with exit status 2;
// parsing stops at the first error, so "-nope -h" reports -nope rather than giving help.
TEST(Flags, ErrorMessages) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1", "-gui"}, "flag provided but not defined: -nope"},
      {{"-Gui"}, "flag provided but not defined: -Gui"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-="}, "bad flag syntax: -="},
      {{"-out"}, "flag needs an argument: -out"},
      {{"-gui", "--ws-port"}, "flag needs an argument: -ws-port"},
      {{"-ws-port", "19x", "-nope"}, "invalid value \"19x\" for flag -ws-port: parse error"},
      {{"-ws-port=9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -ws-port: value out of range"},
      {{"-ws-port", "a\"b\\\x01\xff"},
       "invalid value \"a\\\"b\\\\\\x01\\xff\" for flag -ws-port: parse error"},
      {{"-ws-port", "99999"},
       "invalid value \"99999\" for flag -ws-port: not a TCP port: use 1 to 65535, or 0 for the "
       "default"},
      {{"-ws-port", "-1"},
       "invalid value \"-1\" for flag -ws-port: not a TCP port: use 1 to 65535, or 0 for the "
       "default"},
      {{"-ws-port=0x10000"},
       "invalid value \"0x10000\" for flag -ws-port: not a TCP port: use 1 to 65535, or 0 for "
       "the default"},
      {{"-gui=bogus"}, "invalid boolean value \"bogus\" for -gui: parse error"},
      {{"-gui="}, "invalid boolean value \"\" for -gui: parse error"},
      {{"-nope", "-h"}, "flag provided but not defined: -nope"},
  };
  for (const auto& c : cases) {
    ReaderFlags f;
    // Values in messages are quoted with escapes: the quote, the backslash, the byte 0x01 and the
    // stray 0xff all appear escaped.
    ParseOutcome o = f.set.Parse(c.args);
    ASSERT_EQ(o.kind, Kind::kError) << c.message;
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(o.output, std::string(c.message) + "\n" + kReaderUsage);
    EXPECT_EQ(o.exitStatus, 2);
  }
}

// -h and -help, with one or two dashes and even with "=1", print only the usage and exit 0; in the
// last case help comes before -nope is reached.
TEST(Flags, HelpPrintsUsageAndSucceeds) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--h"}, {"--help"}, {"-help=1"}, {"-id", "x", "-h", "-nope"}}) {
    ReaderFlags f;
    ParseOutcome o = f.set.Parse(args);
    EXPECT_EQ(o.kind, Kind::kHelp) << args[0];
    EXPECT_EQ(o.output, kReaderUsage);
    EXPECT_EQ(o.exitStatus, 0);
  }
}

// A registered -h is an ordinary option and wins over help, while -help still asks for help.
TEST(Flags, RegisteredHOverridesHelp) {
  bool h = false;
  FlagSet set("tool");
  set.BoolVar(&h, "h", false, "hex");
  ParseOutcome o = set.Parse(std::vector<std::string>{"-h"});
  EXPECT_TRUE(o.parsed());
  EXPECT_TRUE(h);
  EXPECT_EQ(set.Parse(std::vector<std::string>{"-help"}).kind, Kind::kHelp);
}

}  // namespace
}  // namespace quorvel::app
