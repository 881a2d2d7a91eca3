// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/inbox_scan.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

namespace quorvel::app {
namespace {

constexpr std::size_t kStampLen = 15;  // YYYYMMDD-HHMMSS

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// n of "<time>.txt" (0) or "<time>-<n>.txt", or -1 when `name` is no text
// file name.
int textCounter(std::string_view name) {
  std::string_view ts = timeStampOf(name);
  if (ts.empty() || !name.ends_with(".txt")) return -1;
  // For "<time>-3.txt", rest is "-3", the part between the 15-byte stamp and ".txt"; for
  // "<time>.txt" it is empty, giving counter 0.
  std::string_view rest = name.substr(kStampLen, name.size() - kStampLen - 4);
  if (rest.empty()) return 0;
  // isDigits is tested before rest[1] is read, so a bare "-" is rejected without an out-of-range
  // read; a leading zero is refused, and at most nine digits pass, so stoi cannot overflow an int.
  if (rest[0] != '-' || !isDigits(rest.substr(1)) || rest[1] == '0' || rest.size() > 10) return -1;
  return std::stoi(std::string(rest.substr(1)));
}

// Counter -1 sorts this row after every text of its second.
StoredSubmission withoutText(std::string_view ts, std::vector<std::string> files) {
  std::string key = std::string(ts) + "-files";
  return {key, std::string(ts), -1, "", std::move(files)};
}

}  // namespace

std::string_view timeStampOf(std::string_view name) {
  // The size is checked first so that name[8] is always in range.
  if (name.size() < kStampLen || name[8] != '-') return {};
  if (!isDigits(name.substr(0, 8)) || !isDigits(name.substr(9, 6))) return {};
  return name.substr(0, kStampLen);
}

std::vector<StoredSubmission> groupInbox(const std::vector<std::string>& names,
                                         const std::vector<reader::IndexEntry>& index) {
  std::unordered_set<std::string> present(names.begin(), names.end());
  std::unordered_set<std::string> claimed;
  std::vector<StoredSubmission> out;

  for (const reader::IndexEntry& entry : index) {
    const int counter = textCounter(entry.text);
    // Only the first index entry naming a text counts, and it claims the text even when that file
    // is gone.
    if (counter < 0 || !claimed.insert(entry.text).second) continue;
    StoredSubmission s{entry.text, std::string(timeStampOf(entry.text)), counter, "", {}};
    if (present.contains(entry.text)) s.text = entry.text;
    for (const std::string& name : entry.attachments) {
      // An attachment claimed by an earlier entry stays with that entry.
      if (!claimed.insert(name).second) continue;
      if (present.contains(name)) s.attachments.push_back(name);
    }
    // Claiming the whole-text name keeps the time-stamp pass from grouping it again.
    if (!entry.wholeText.empty()) claimed.insert(entry.wholeText);
    // An entry whose files are all gone makes no row.
    if (!s.text.empty() || !s.attachments.empty()) out.push_back(std::move(s));
  }

  // The rest, by time stamp; std::map keeps each second's names sorted.
  std::map<std::string, std::set<std::string>> bySecond;
  for (const std::string& name : names) {
    std::string_view ts = timeStampOf(name);
    // Claimed names and names without a stamp are left out here.
    if (ts.empty() || claimed.contains(name)) continue;
    bySecond[std::string(ts)].insert(name);
  }
  for (auto& [ts, files] : bySecond) {
    std::vector<std::string> texts, others;
    for (const std::string& name : files) (textCounter(name) >= 0 ? texts : others).push_back(name);
    // Only a second with exactly one text file gives that text the second's other files.
    if (texts.size() == 1) {
      out.push_back({texts[0], ts, textCounter(texts[0]), texts[0], std::move(others)});
      continue;
    }
    for (const std::string& t : texts) out.push_back({t, ts, textCounter(t), t, {}});
    // The leftover files of an ambiguous second form one row.
    if (!others.empty()) out.push_back(withoutText(ts, std::move(others)));
  }

  // Newest first; within a second, the higher counter comes first.
  std::sort(out.begin(), out.end(), [](const StoredSubmission& a, const StoredSubmission& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.counter > b.counter;
  });
  return out;
}

Result<std::vector<std::string>> listInbox(const std::string& dir) {
  // The unique_ptr closes the directory on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return Fail(Error::Sys("open", dir, errno));
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    if (e->d_name[0] == '.') continue;
    // DT_UNKNOWN is kept because not every filesystem fills d_type; such names are listed without
    // a further check.
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    names.emplace_back(e->d_name);
  }
  return names;
}

}  // namespace quorvel::app
