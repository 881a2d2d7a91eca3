// SPDX-License-Identifier: GPL-3.0-or-later
#include <fmt/format.h>

#include "reader/confine/confine.h"

namespace quorvel::reader::confine {
namespace {

// Why a feature of Landlock ABI `needed` is not in use.
std::string lacking(const Report& r, int needed) {
  if (r.kernelAbi < needed) return fmt::format("kernel lacks Landlock ABI {}", needed);
  return fmt::format("Landlock held at ABI {}", r.abi);
}

}  // namespace

std::string Report::Line() const { return "confinement: " + Summary(); }

std::string Report::Summary() const {
  std::string line;
  if (abi > 0) {
    line += fmt::format("Landlock ABI {} (files{}{})", abi, tcpRules ? ", TCP" : "",
                        scoping ? ", scoping" : "");
    if (!tcpRules) line += fmt::format(", no TCP rules ({})", lacking(*this, 4));
    if (wantsScoping && !scoping)
      line += fmt::format(", no signal scoping ({})", lacking(*this, 6));
  } else {
    line += fmt::format("no Landlock ({})", landlockOff);
  }
  line += seccomp ? ", seccomp on" : fmt::format(", no seccomp ({})", seccompOff);
  line += noNewPrivs ? ", no_new_privs on" : ", no_new_privs off";
  return line;
}

}  // namespace quorvel::reader::confine
