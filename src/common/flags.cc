// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/flags.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "common/quote.h"

namespace quorvel::app {
namespace {

// parseInt64 compares reasons by pointer, so every parser returns these very constants.
constexpr const char* kParseError = "parse error";
constexpr const char* kRangeError = "value out of range";

// ORing in 0x20 maps ASCII capitals to lower case; no character outside the letters lands in a–z,
// so the results can be compared with letters directly.
unsigned char lower(unsigned char c) { return c | ('x' - 'X'); }

// Underscores may stand only between digits, or between a base prefix and a
// digit; `s` is the number without its sign.
bool underscoreOK(std::string_view s) {
  // For example "1__0" fails at the second underscore, "_1" fails because the start is not a
  // digit, "1_" fails at the end, and "0x_1" passes because the prefix counts as a digit.
  char saw = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' other
  std::size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const unsigned char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // A non-digit right after an underscore, as in "1_z", is refused; any other character sets
    // '!', so an underscore after it is refused too.
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

struct UintParse {
  std::uint64_t value = 0;
  const char* error = nullptr;
};

// An unsigned number with its base taken from its prefix. Overflow is
// reported as soon as it happens, before later characters are looked at.
UintParse parseUint(std::string_view s) {
  if (s.empty()) return {0, kParseError};
  const std::string_view whole = s;
  unsigned base = 10;
  if (s[0] == '0') {
    // "0b", "0o" and "0x" need a character after them; "0" alone means octal.
    base = 8;
    std::size_t prefix = 1;
    if (s.size() >= 3) {
      switch (lower(s[1])) {
        case 'b':
          base = 2, prefix = 2;
          break;
        case 'o':
          base = 8, prefix = 2;
          break;
        case 'x':
          base = 16, prefix = 2;
          break;
        default:
          break;
      }
    }
    s.remove_prefix(prefix);
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // If n is at least the cutoff, n * base overflows; in base 10 the cutoff is 1844674407370955162.
  // Adding the digit can still wrap, which the next < n test catches.
  const std::uint64_t cutoff = kMax / base + 1;
  bool underscores = false;
  std::uint64_t n = 0;
  for (const char ch : s) {
    const unsigned char c = ch;
    unsigned d;
    if (c == '_') {
      // Underscores are passed over while digits are read and are judged once at the end.
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      // Every letter maps to 10 through 35, so a letter beyond the base fails as a parse error at
      // the digit check.
      d = lower(c) - 'a' + 10;
    } else {
      return {0, kParseError};
    }
    if (d >= base) return {0, kParseError};
    if (n >= cutoff) return {kMax, kRangeError};
    n *= base;
    const std::uint64_t next = n + d;
    if (next < n) return {kMax, kRangeError};
    n = next;
  }
  // `whole` keeps the base prefix, so underscoreOK sees "0x_1" and accepts the underscore after
  // it.
  if (underscores && !underscoreOK(whole)) return {0, kParseError};
  return {n, nullptr};
}

struct IntParse {
  std::int64_t value = 0;
  const char* error = nullptr;
};

IntParse parseInt64(std::string_view s) {
  if (s.empty()) return {0, kParseError};
  bool neg = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  const UintParse u = parseUint(s);
  // Only a parse error stops here; a range error from parseUint carries kMax, which the bound
  // check below turns into a range error.
  if (u.error == kParseError) return {0, kParseError};
  constexpr std::uint64_t kCutoff = std::uint64_t{1} << 63;
  // A negative value may reach 2^63: "-9223372036854775808" wraps through 0 - u.value to
  // INT64_MIN, while the same digits without a sign are out of range.
  if ((!neg && u.value >= kCutoff) || (neg && u.value > kCutoff)) return {0, kRangeError};
  return {neg ? static_cast<std::int64_t>(0 - u.value) : static_cast<std::int64_t>(u.value),
          nullptr};
}

// Only these exact spellings count; "yes" or "TRUE " fail.
std::optional<bool> parseBool(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) return false;
  }
  return std::nullopt;
}

}  // namespace

// Only the target pointer matching `type` is set; it points to the caller's variable, which Parse
// writes through.
struct FlagSet::Flag {
  enum class Type { kString, kInt64, kBool };

  Type type = Type::kString;
  std::string name;
  std::string help;
  std::string* str = nullptr;
  std::int64_t* i64 = nullptr;
  bool* boolean = nullptr;
  std::string defString;
  std::int64_t defInt = 0;
  std::int64_t minInt = std::numeric_limits<std::int64_t>::min();
  std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
  const char* rangeReason = kRangeError;
  bool defBool = false;

  // Stores `value`; returns the reason when it does not parse.
  const char* set(std::string_view value) const {
    // The target is written only after the value parses and fits the range, so a failing value
    // leaves the earlier value in place.
    switch (type) {
      case Type::kString:
        *str = value;
        return nullptr;
      case Type::kInt64: {
        const IntParse p = parseInt64(value);
        if (p.error != nullptr) return p.error;
        // The flag's own reason replaces the generic range message.
        if (p.value < minInt || p.value > maxInt) return rangeReason;
        *i64 = p.value;
        return nullptr;
      }
      case Type::kBool: {
        const std::optional<bool> b = parseBool(value);
        if (!b) return kParseError;
        *boolean = *b;
        return nullptr;
      }
    }
    // Reached only for a type value outside the enum.
    return kParseError;
  }

  // The two usage lines of this option.
  std::string usage() const {
    // A word in back quotes names the value; otherwise the type does.
    std::string text = help;
    std::string valueName;
    bool named = false;
    // Only the first pair of back quotes counts: "read `dir` files" gives value name "dir" and
    // help "read dir files"; an unclosed quote leaves the help as it is.
    if (auto open = text.find('`'); open != std::string::npos) {
      if (auto close = text.find('`', open + 1); close != std::string::npos) {
        valueName = text.substr(open + 1, close - open - 1);
        text = text.substr(0, open) + valueName + text.substr(close + 1);
        named = true;
      }
    }
    if (!named) {
      switch (type) {
        case Type::kString:
          valueName = "string";
          break;
        case Type::kInt64:
          valueName = "int";
          break;
        case Type::kBool:
          valueName = "";
          break;
      }
    }

    std::string out = "  -" + name;
    if (!valueName.empty()) out += " " + valueName;
    // A one-letter boolean keeps its help on the same line.
    out += out.size() <= 4 ? "\t" : "\n    \t";
    for (const char c : text) {
      if (c == '\n') {
        out += "\n    \t";
      } else {
        out += c;
      }
    }
    // Zero, empty and false defaults are left out of the usage.
    switch (type) {
      case Type::kString:
        if (!defString.empty()) out += " (default " + Quote(defString) + ")";
        break;
      case Type::kInt64:
        if (defInt != 0) out += fmt::format(" (default {})", defInt);
        break;
      case Type::kBool:
        if (defBool) out += " (default true)";
        break;
    }
    out += '\n';
    return out;
  }
};

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}
FlagSet::~FlagSet() = default;

// Flags are held through unique_ptr, so the returned reference stays valid as the vector grows;
// the new flag is a string flag until its caller sets its type.
FlagSet::Flag& FlagSet::add(std::string_view name, std::string_view help) {
  if (find(name) != nullptr) {
    // A programming error, caught the first time the program runs.
    std::fprintf(stderr, "%s flag redefined: %.*s\n", name_.c_str(), static_cast<int>(name.size()),
                 name.data());
    std::abort();
  }
  auto flag = std::make_unique<Flag>();
  flag->name = name;
  flag->help = help;
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

// The default is written to the target at registration, so the target holds it even when the flag
// never appears.
void FlagSet::StringVar(std::string* target, std::string_view name, std::string def,
                        std::string_view help) {
  Flag& f = add(name, help);
  f.type = Flag::Type::kString;
  f.str = target;
  f.defString = def;
  *target = std::move(def);
}

void FlagSet::Int64Var(std::int64_t* target, std::string_view name, std::int64_t def,
                       std::string_view help) {
  Flag& f = add(name, help);
  f.type = Flag::Type::kInt64;
  f.i64 = target;
  f.defInt = def;
  *target = def;
}

// The range is set on flags_.back(), which is the flag that Int64Var has just added; the default
// itself is not checked against the range.
void FlagSet::Int64Var(std::int64_t* target, std::string_view name, std::int64_t def,
                       std::string_view help, const Int64Range& range) {
  Int64Var(target, name, def, help);
  Flag& f = *flags_.back();
  f.minInt = range.min;
  f.maxInt = range.max;
  f.rangeReason = range.reason;
}

void FlagSet::BoolVar(bool* target, std::string_view name, bool def, std::string_view help) {
  Flag& f = add(name, help);
  f.type = Flag::Type::kBool;
  f.boolean = target;
  f.defBool = def;
  *target = def;
}

// A linear search, so lookup cost grows with the number of flags.
const FlagSet::Flag* FlagSet::find(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->name == name) return f.get();
  }
  return nullptr;
}

std::string FlagSet::Usage() const {
  // Flags are sorted by name, so registration order does not affect the usage text.
  std::string out = name_.empty() ? std::string("Usage:\n") : "Usage of " + name_ + ":\n";
  std::vector<const Flag*> sorted;
  sorted.reserve(flags_.size());
  for (const auto& f : flags_) sorted.push_back(f.get());
  std::sort(sorted.begin(), sorted.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });
  for (const Flag* f : sorted) out += f->usage();
  return out;
}

ParseOutcome FlagSet::fail(std::string message) const {
  ParseOutcome o;
  o.kind = ParseOutcome::Kind::kError;
  // The output puts the message first and the full usage after it, and the exit status is 2.
  o.output = message + "\n" + Usage();
  o.message = std::move(message);
  o.exitStatus = 2;
  return o;
}

ParseOutcome FlagSet::Parse(std::span<const std::string> args) {
  std::size_t i = 0;
  // `i` is captured by reference, so rest_ holds the arguments from wherever parsing stopped;
  // after a bad-syntax error it still includes the bad argument, and after later errors it starts
  // past it.
  const auto outcome = [&](ParseOutcome o) {
    rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return o;
  };
  while (i < args.size()) {
    const std::string& arg = args[i];
    // Parsing stops at the first argument that is not an option, such as "file" or "-" alone, and
    // leaves it in rest_.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the options and is consumed
        ++i;
        break;
      }
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // Names such as "---x" or "-=x" are refused; one dash and two dashes are otherwise equivalent.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return outcome(fail("bad flag syntax: " + arg));
    }
    ++i;

    bool hasValue = false;
    std::string_view value;
    // "-n=" gives an empty value that still counts as given, so a string flag is set to "".
    if (auto eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      hasValue = true;
      name = name.substr(0, eq);
    }

    const Flag* flag = find(name);
    if (flag == nullptr) {
      // "help" and "h" show the usage only when no flag of that name is defined.
      if (name == "help" || name == "h") {
        ParseOutcome help;
        help.kind = ParseOutcome::Kind::kHelp;
        help.output = Usage();
        return outcome(std::move(help));
      }
      return outcome(fail(fmt::format("flag provided but not defined: -{}", name)));
    }

    if (flag->type == Flag::Type::kBool) {
      // A boolean never takes the next argument: "-v false" sets true and leaves "false" in rest_,
      // so false needs "-v=false".
      if (!hasValue) value = "true";
      if (const char* reason = flag->set(value)) {
        return outcome(
            fail(fmt::format("invalid boolean value {} for -{}: {}", Quote(value), name, reason)));
      }
      continue;
    }
    // A valued option takes the next argument, whatever it looks like.
    if (!hasValue && i < args.size()) {
      value = args[i++];
      hasValue = true;
    }
    if (!hasValue) return outcome(fail(fmt::format("flag needs an argument: -{}", name)));
    if (const char* reason = flag->set(value)) {
      return outcome(
          fail(fmt::format("invalid value {} for flag -{}: {}", Quote(value), name, reason)));
    }
  }
  // The default outcome means success, with rest_ holding the arguments left after the options.
  return outcome(ParseOutcome{});
}

}  // namespace quorvel::app
