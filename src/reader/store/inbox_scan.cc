// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/inbox_scan.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "common/unique_fd.h"

namespace quorvel::reader {
namespace {

constexpr std::size_t kStampLen = 15;  // YYYYMMDD-HHMMSS
constexpr std::string_view kWholeMark = ".complete";

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// n of "-<n>" (no leading zero, at most nine digits), or -1.
int dashCounter(std::string_view rest) {
  // At most a dash and nine digits, which always fit an int, so stoi cannot overflow. A leading
  // zero is refused so each counter has one spelling: "-7" gives 7, while "-07" and "-" give -1.
  if (rest.size() < 2 || rest.size() > 10 || rest[0] != '-' || rest[1] == '0') return -1;
  if (!isDigits(rest.substr(1))) return -1;
  return std::stoi(std::string(rest.substr(1)));
}

// n of a whole-text name "<stem>.complete.txt" (0) or
// "<stem>.complete-<n>.txt", or -1.
int wholeTextCounter(std::string_view name) {
  if (!name.ends_with(".txt")) return -1;
  std::string_view head = name.substr(0, name.size() - 4);
  // rfind takes the last ".complete", so a stem that contains the mark itself still splits nearest
  // the end: "a.complete.complete-2.txt" gives 2.
  const std::size_t mark = head.rfind(kWholeMark);
  if (mark == std::string_view::npos) return -1;
  std::string_view rest = head.substr(mark + kWholeMark.size());
  return rest.empty() ? 0 : dashCounter(rest);
}

StoredSubmission withoutText(std::string_view ts, std::vector<std::string> files) {
  // The key "<ts>-files" cannot clash with the other keys, which are text names ending in ".txt".
  // Counter -1 sorts it after every text of its second in groupInbox.
  std::string key = std::string(ts) + "-files";
  return {key, std::string(ts), -1, "", std::move(files), ""};
}

// Moves the whole-text file of `text` out of `others`, when there is one.
// A second whole-text name can only be an attachment that took the first
// one's name before it was stored: the store writes the whole text last, so
// it holds the highest counter.
std::string takeWholeText(const std::string& text, std::vector<std::string>& others) {
  auto best = others.end();
  int bestN = -1;
  // Keeps the candidate with the highest counter. With "X.complete.txt" (0) and "X.complete-1.txt"
  // (1), the latter is moved out and the former stays among the attachments.
  for (auto it = others.begin(); it != others.end(); ++it) {
    if (wholeTextOwner(*it) != text) continue;
    if (const int n = wholeTextCounter(*it); n > bestN) best = it, bestN = n;
  }
  if (best == others.end()) return {};
  std::string whole = std::move(*best);
  others.erase(best);
  return whole;
}

}  // namespace

std::string_view timeStampOf(std::string_view name) {
  // Needs eight digits, a dash at index 8 and six digits: "12345678-123456-a.png" gives its first
  // 15 bytes, and "12345678_123456.txt" gives "".
  if (name.size() < kStampLen || name[8] != '-') return {};
  if (!isDigits(name.substr(0, 8)) || !isDigits(name.substr(9, 6))) return {};
  return name.substr(0, kStampLen);
}

int textCounter(std::string_view name) {
  std::string_view ts = timeStampOf(name);
  // The size check keeps the substr below from underflowing when the stamp and ".txt" overlap.
  // Only what lies between them is judged: "" gives 0, "-3" gives 3.
  if (ts.empty() || !name.ends_with(".txt") || name.size() < kStampLen + 4) return -1;
  std::string_view rest = name.substr(kStampLen, name.size() - kStampLen - 4);
  return rest.empty() ? 0 : dashCounter(rest);
}

std::string wholeTextOwner(std::string_view name) {
  if (wholeTextCounter(name) < 0) return {};
  // The owner is everything before the last ".complete", plus ".txt", and counts only if that is
  // itself a text name. "<ts>-1.complete-2.txt" gives "<ts>-1.txt", while the attachment
  // "<ts>-a.complete.txt" gives "".
  std::string text(name.substr(0, name.rfind(kWholeMark)));
  text += ".txt";
  return textCounter(text) >= 0 ? text : std::string();
}

std::vector<StoredSubmission> groupInbox(const std::vector<std::string>& names,
                                         const std::vector<IndexEntry>& index) {
  // Index entries may name files deleted since, so present limits each submission to names still
  // listed.
  std::unordered_set<std::string> present(names.begin(), names.end());
  std::unordered_set<std::string> claimed;
  std::vector<StoredSubmission> out;

  for (const IndexEntry& entry : index) {
    const int counter = textCounter(entry.text);
    // claimed gives each name to the first index entry that names it, whether or not the file is
    // present. A repeated text entry is skipped, and its files are left out of the time-stamp
    // grouping below.
    if (counter < 0 || !claimed.insert(entry.text).second) continue;
    // The key keeps the indexed text name even when that file is gone, while text stays empty
    // unless the file is present.
    StoredSubmission s{entry.text, std::string(timeStampOf(entry.text)), counter, "", {}, ""};
    if (present.contains(entry.text)) s.text = entry.text;
    for (const std::string& name : entry.attachments) {
      if (!claimed.insert(name).second) continue;
      if (present.contains(name)) s.attachments.push_back(name);
    }
    if (!entry.wholeText.empty() && claimed.insert(entry.wholeText).second &&
        present.contains(entry.wholeText)) {
      s.wholeText = entry.wholeText;
    }
    // An entry whose files are all gone yields no submission.
    if (!s.text.empty() || !s.attachments.empty() || !s.wholeText.empty()) {
      out.push_back(std::move(s));
    }
  }

  // The rest, by time stamp; std::map keeps each second's names sorted.
  std::map<std::string, std::set<std::string>> bySecond;
  for (const std::string& name : names) {
    std::string_view ts = timeStampOf(name);
    if (ts.empty() || claimed.contains(name)) continue;
    bySecond[std::string(ts)].insert(name);
  }
  for (auto& [ts, files] : bySecond) {
    std::vector<std::string> texts, others;
    for (const std::string& name : files) (textCounter(name) >= 0 ? texts : others).push_back(name);
    // A lone text takes every other unclaimed file of its second, after its whole-text file is
    // moved out of them.
    if (texts.size() == 1) {
      std::string whole = takeWholeText(texts[0], others);
      out.push_back(
          {texts[0], ts, textCounter(texts[0]), texts[0], std::move(others), std::move(whole)});
      continue;
    }
    for (const std::string& t : texts) {
      // Texts other than "<ts>.txt" get neither attachments nor a whole text. Their ".complete"
      // files stay in others and end up in the "-files" submission.
      std::string whole = t == ts + ".txt" ? takeWholeText(t, others) : std::string();
      out.push_back({t, ts, textCounter(t), t, {}, std::move(whole)});
    }
    if (!others.empty()) out.push_back(withoutText(ts, std::move(others)));
  }

  // Fixed-width stamps compare as strings in time order. Within a second the higher counter comes
  // first: "<ts>-2.txt", then "<ts>-1.txt", then "<ts>.txt" (0), then the files without a text
  // (-1).
  std::sort(out.begin(), out.end(), [](const StoredSubmission& a, const StoredSubmission& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.counter > b.counter;
  });
  return out;
}

void measureSubmissions(const std::string& dir, std::vector<StoredSubmission>& submissions,
                        Env& env) {
  Result<int> opened = env.open(dir, O_RDONLY | O_DIRECTORY, 0);
  fs::UniqueFd d(opened.value_or(-1));
  const auto size = [&](const std::string& name) -> std::uint64_t {
    // A directory that failed to open leaves d at -1, and every size then counts 0, as does an
    // empty name such as a missing whole text.
    if (name.empty() || d.get() < 0) return 0;
    Result<struct stat> st = env.lstatAt(d.get(), name);
    return st ? static_cast<std::uint64_t>(st->st_size) : 0;
  };
  for (StoredSubmission& s : submissions) {
    s.bytes = size(s.text) + size(s.wholeText);
    for (const std::string& a : s.attachments) s.bytes += size(a);
  }
}

// A leading dot also excludes "." and "..".
bool isListedName(std::string_view name) { return !name.empty() && name[0] != '.'; }

Result<std::vector<std::string>> listInbox(const std::string& dir, Env& env) {
  QV_ASSIGN_OR_RETURN(std::vector<DirEntry> entries, env.listDir(dir));
  std::vector<std::string> names;
  for (DirEntry& e : entries) {
    if (!isListedName(e.name)) continue;
    // DT_UNKNOWN is kept because some file systems report no type in directory entries, so such a
    // name may still be a directory.
    if (e.type != DT_REG && e.type != DT_UNKNOWN) continue;
    names.push_back(std::move(e.name));
  }
  return names;
}

}  // namespace quorvel::reader
