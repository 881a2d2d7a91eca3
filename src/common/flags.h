// SPDX-License-Identifier: GPL-3.0-or-later
// A command-line parser that behaves like Go's standard flag package, so that
// scripts written against the Go tools keep working: one or two dashes,
// "-name=value" or "-name value", booleans set only with "=", integers in
// the bases Go accepts, and Go's messages and usage layout byte for byte.
//
// Thread safety: a FlagSet is used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app {

// What Parse did. On kHelp and kError the caller prints `output` on standard
// error and ends the program with `exitStatus`.
struct ParseOutcome {
  enum class Kind { kParsed, kHelp, kError };

  Kind kind = Kind::kParsed;
  // The one-line error message without its line end; empty unless kError.
  std::string message;
  // Everything to print: the usage for kHelp; the message line and the
  // usage for kError; empty for kParsed.
  std::string output;
  // 0 for kParsed and kHelp, 2 for kError.
  int exitStatus = 0;

  bool parsed() const { return kind == Kind::kParsed; }
};

class FlagSet {
 public:
  // `name` heads the usage text ("Usage of <name>:"); an empty name gives
  // "Usage:".
  explicit FlagSet(std::string name);
  ~FlagSet();
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Registers an option that stores into `*target`, which is set to `def`
  // now and must outlive the FlagSet. A name must be registered only once.
  // A word between back quotes in `help` names the value in the usage text.
  void StringVar(std::string* target, std::string_view name, std::string def,
                 std::string_view help);
  void Int64Var(std::int64_t* target, std::string_view name, std::int64_t def,
                std::string_view help);
  // An integer that must lie in [range.min, range.max]; any other value is
  // refused with "invalid value ... : <range.reason>".
  struct Int64Range {
    std::int64_t min;
    std::int64_t max;
    const char* reason;  // static text
  };
  void Int64Var(std::int64_t* target, std::string_view name, std::int64_t def,
                std::string_view help, const Int64Range& range);
  void BoolVar(bool* target, std::string_view name, bool def, std::string_view help);

  // Parses `args` (the program's name not included) from left to right,
  // stopping at the first failure.
  ParseOutcome Parse(std::span<const std::string> args);

  // The arguments left after the options.
  const std::vector<std::string>& Args() const { return rest_; }

  // "Usage of <name>:" and two lines per option, in order of names.
  std::string Usage() const;

 private:
  struct Flag;
  Flag& add(std::string_view name, std::string_view help);
  const Flag* find(std::string_view name) const;
  ParseOutcome fail(std::string message) const;

  std::string name_;
  std::vector<std::unique_ptr<Flag>> flags_;
  std::vector<std::string> rest_;
};

}  // namespace quorvel::app
