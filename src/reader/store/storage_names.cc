// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/storage_names.h"

#include <ctime>

#include <fmt/format.h>

namespace quorvel::reader {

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
  if (n == 0) return fmt::format("{}-{}", ts, safeName);
  std::size_t dot = safeName.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == safeName.size()) {
    return fmt::format("{}-{}-{}", ts, safeName, n);
  }
  return fmt::format("{}-{}-{}{}", ts, safeName.substr(0, dot), n, safeName.substr(dot));
}

std::string wholeTextName(std::string_view textFile, std::uint64_t n) {
  std::string_view stem = textFile.substr(0, textFile.rfind(".txt"));
  if (n == 0) return fmt::format("{}.complete.txt", stem);
  return fmt::format("{}.complete-{}.txt", stem, n);
}

}  // namespace quorvel::reader
