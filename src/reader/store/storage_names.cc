// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/storage_names.h"

#include <ctime>

#include <fmt/format.h>

#include "common/format_characters.h"
#include "common/quote.h"

namespace quorvel::reader {
namespace {

// A shortened name keeps its extension only when that leaves this much of
// the rest.
constexpr std::size_t kMinKeptStem = 16;

// The longest start of `s` of at most `max` bytes that ends between two
// characters (a byte that is not UTF-8 counts as one).
std::string_view cutAtCharacter(std::string_view s, std::size_t max) {
  std::size_t end = 0;
  while (end < s.size()) {
    const auto width = static_cast<std::size_t>(DecodeRune(s.substr(end)).width);
    if (end + width > max) break;
    end += width;
  }
  return s.substr(0, end);
}

}  // namespace

std::string timestamp(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string textName(const std::string& ts, std::uint64_t n) {
  if (n == 0) return ts + ".txt";
  return fmt::format("{}-{}.txt", ts, n);
}

std::string attachmentName(const std::string& ts, std::string_view safeName, std::uint64_t n) {
  // A name of slashes alone cleans to "/", which is no element of its own.
  if (safeName == "/") safeName = {};
  const std::string name = plainName(safeName);
  std::string_view stem = name;
  std::string_view ext;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0 && dot + 1 != name.size()) {
    stem = stem.substr(0, dot);
    ext = std::string_view(name).substr(dot);
  }
  const std::string counter = n == 0 ? "" : fmt::format("-{}", n);
  std::size_t fixed = ts.size() + 1 + counter.size() + ext.size();
  if (fixed + stem.size() > kMaxNameBytes) {
    // An "extension" that leaves no room for the name is none.
    if (fixed + kMinKeptStem > kMaxNameBytes) {
      stem = name;
      ext = {};
      fixed = ts.size() + 1 + counter.size();
    }
    stem = cutAtCharacter(stem, kMaxNameBytes - fixed);
  }
  return fmt::format("{}-{}{}{}", ts, stem, counter, ext);
}

std::string plainName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const DecodedRune d = DecodeRune(name);
    const char32_t r = d.rune;
    // Bytes that are not UTF-8 are no character a file manager could run
    // together with the rest; they stay as sent.
    const bool hidden = d.valid && (r < 0x20 || (r >= 0x7F && r <= 0x9F) || r == 0x2028 ||
                                    r == 0x2029 || IsFormatCharacter(r) || IsDefaultIgnorable(r));
    if (hidden) {
      out += '_';
    } else {
      out.append(name.substr(0, d.width));
    }
    name.remove_prefix(d.width);
  }
  return out;
}

std::string wholeTextName(std::string_view textFile, std::uint64_t n) {
  std::string_view stem = textFile.substr(0, textFile.rfind(".txt"));
  if (n == 0) return fmt::format("{}.complete.txt", stem);
  return fmt::format("{}.complete-{}.txt", stem, n);
}

}  // namespace quorvel::reader
