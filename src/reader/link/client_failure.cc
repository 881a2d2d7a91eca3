// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/client_failure.h"

#include <signal.h>

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "reader/link/nym_client_blob.h"

namespace quorvel::reader {
namespace {

// How the kernel's refusals read in a client's words: Rust's io::Error
// ("Permission denied (os error 13)"), the C library's strerror, Go's
// "permission denied". Compared without case.
struct Refusal {
  // Either text is enough for a match. The texts are lowercase because containsNoCase lowers only
  // the client's words.
  std::array<std::string_view, 2> texts;
  std::string_view said;
};
// Entries are tried in order and the first match wins. Words that mention both denials report only
// EACCES.
constexpr Refusal kRefusals[] = {
    {{"permission denied", "os error 13"},
     "access to a file or directory (EACCES: under the confinement, Landlock's answer for a path "
     "outside its rules)"},
    {{"operation not permitted", "os error 1)"},
     "an operation (EPERM: under the confinement, the seccomp filter's answer for a call it "
     "refuses)"},
};

// Only `text` is lowered, and only ASCII A to Z, so `what` must already be lowercase. An empty
// `what` matches at position 0 and gives true.
bool containsNoCase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return false;
  for (std::size_t at = 0; at + what.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < what.size() && same; ++i) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      };
      same = lower(text[at + i]) == what[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

std::string kernelRefusal(const ClientEnding& ending) {
  // A SIGSYS kill is checked before the words. Ending() gives a killed child empty words anyway,
  // so it is the only sign left.
  if (ending.status.killed && ending.status.value == SIGSYS)
    return "; the kernel refused it a system call (SIGSYS: a seccomp filter kills with it)";
  for (const Refusal& r : kRefusals) {
    for (std::string_view text : r.texts) {
      if (containsNoCase(ending.words, text))
        return fmt::format("; the kernel refused it {}", r.said);
    }
  }
  return "";
}

std::string describeEnding(const ClientEnding& ending, const std::string& command) {
  // An empty `command` names the client alone; "init" gives "nym-client init".
  const std::string who = command.empty() ? "nym-client" : "nym-client " + command;
  if (ending.words.empty())
    return fmt::format("{} {}{}", who, ending.status.Text(), kernelRefusal(ending));
  return fmt::format("{} said: {}; it {}{}", who, ending.words, ending.status.Text(),
                     kernelRefusal(ending));
}

std::string startFailure(const ClientEnding& run, std::int64_t port, const std::string& holder) {
  const std::string where = fmt::format("before opening port {} on 127.0.0.1", port);
  std::string said;
  if (run.words.empty()) {
    said = fmt::format("nym-client {} {}", run.status.Text(), where);
  } else {
    said = fmt::format("nym-client said: {}; it {} {}", run.words, run.status.Text(), where);
  }
  said += kernelRefusal(run);
  // A found holder explains the end by itself, so the generic guess below is not added.
  if (!holder.empty()) return said + ": " + holder;
  // A client that gave no reason: the usual one for an early end.
  if (run.words.empty() && !run.status.killed)
    said += "; a nym-client that cannot bind its port usually means another program holds it";
  return said;
}

std::string withoutStandInBanner(const std::string& tail) {
  const std::string_view banner = standInBanner();
  // Without a carried banner there is nothing to remove, and `tail` comes back unchanged.
  if (banner.empty()) return tail;
  std::string out;
  std::string_view rest = tail;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The last line may lack a line feed; a final line feed leaves `rest` empty and ends the loop.
    // Lines are rejoined with '\n' and no trailing one, and leading empty lines drop out. For
    // example, "a\n<banner>x\nb\n" becomes "a\nb".
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.starts_with(banner)) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace quorvel::reader
