// SPDX-License-Identifier: GPL-3.0-or-later
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "reader/confine/confine.h"

namespace quorvel::reader::confine {
namespace {

// Why a feature of Landlock ABI `needed` is not in use.
std::string lacking(const Report& r, int needed) {
  // A kernel below the needed ABI is named first. Otherwise the kernel has the feature and the
  // policy's maxAbi held it back: with kernelAbi 6 and abi 3, the text is "Landlock held at ABI
  // 3".
  if (r.kernelAbi < needed) return fmt::format("kernel lacks Landlock ABI {}", needed);
  return fmt::format("Landlock held at ABI {}", r.abi);
}

}  // namespace

std::string Report::Line() const { return "confinement: " + Summary(); }

std::string Report::Summary() const {
  std::string line;
  if (abi > 0) {
    // The parentheses list the features in force. Each missing one then follows with its reason,
    // for example ", no TCP rules (kernel lacks Landlock ABI 4)".
    line += fmt::format("Landlock ABI {} (files{}{}{})", abi, tcpRules ? ", TCP" : "",
                        scoping ? ", scoping" : "", pathSockets ? ", path sockets" : "");
    if (!tcpRules) line += fmt::format(", no TCP rules ({})", lacking(*this, 4));
    // Missing scoping is named only when the policy asked for it.
    if (wantsScoping && !scoping)
      line += fmt::format(", no signal scoping ({})", lacking(*this, 6));
  } else {
    line += fmt::format("no Landlock ({})", landlockOff);
  }
  line += seccomp ? ", seccomp on" : fmt::format(", no seccomp ({})", seccompOff);
  line += noNewPrivs ? ", no_new_privs on" : ", no_new_privs off";
  return line;
}

std::string Report::Weakness() const {
  std::vector<std::string> missing;
  // Without Landlock only its own reason is given, and missing scoping is not listed as well.
  if (abi <= 0) {
    missing.push_back(fmt::format(
        "no Landlock ({}): a compromised part can reach all the user's files", landlockOff));
  } else if (!scoping) {
    missing.push_back(fmt::format(
        "no signal scoping ({}): a compromised part can signal the reader and reach abstract "
        "sockets",
        lacking(*this, kScopingAbi)));
  }
  if (!seccomp)
    missing.push_back(fmt::format(
        "no seccomp ({}): a compromised part can reach sockets on disk, type into a terminal "
        "and make namespaces",
        seccompOff));
  if (!noNewPrivs)
    missing.emplace_back("no_new_privs off: a set-user-ID program can lift the rest");
  // An empty list joins to the empty string, which means nothing is missing.
  return fmt::format("{}", fmt::join(missing, "; "));
}

}  // namespace quorvel::reader::confine
