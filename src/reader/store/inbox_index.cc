// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/inbox_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "common/fs.h"
#include "common/locked_file.h"
#include "common/path.h"
#include "common/text.h"
#include "common/unique_fd.h"

namespace quorvel::reader {
namespace {

constexpr std::string_view kVersion = "1";
constexpr std::string_view kEnd = "end";

bool needsEscape(unsigned char c) { return c < 0x21 || c == '%' || c == 0x7f; }

std::string encodeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!needsEscape(c)) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  }
  return out;
}

// Only the upper-case escapes this file writes are read back, so that each
// name has one form.
int escapeDigit(char c) { return c >= 'a' && c <= 'f' ? -1 : HexDigitValue(c); }

Result<std::string> decodeName(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (needsEscape(c) && c != '%') return Fail("index: raw control byte in a name");
    if (c != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return Fail("index: short % escape");
    const int hi = escapeDigit(field[i + 1]);
    const int lo = escapeDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return Fail("index: bad % escape");
    out += static_cast<char>(hi << 4 | lo);
    i += 2;
  }
  return out;
}

// The index is written by the confined receive side and read by the
// window, so it is read as hostile: only a plain name of a file in the
// inbox directory, as the receive side stores them, makes an entry.
bool plainName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxIndexName && name[0] != '.' &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// True when the file at `fd` is empty or ends with a line feed.
Result<bool> endsWithLineFeed(Env& env, int fd, const std::string& file) {
  QV_ASSIGN_OR_RETURN(const struct stat st, env.fstat(fd, file));
  if (st.st_size == 0) return true;
  char last = 0;
  QV_ASSIGN_OR_RETURN(const std::size_t n, env.readAt(fd, {&last, 1}, st.st_size - 1, file));
  if (n != 1) return Fail(Error::Sys("read", file, EIO));
  return last == '\n';
}

// A regular file of a size the window can hold.
Status checkIndexFile(Env& env, int fd, const std::string& file) {
  QV_ASSIGN_OR_RETURN(const struct stat st, env.fstat(fd, file));
  if (!S_ISREG(st.st_mode)) return Fail(Error::Sys("open", file, EINVAL));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxIndexBytes)
    return Fail(Error::Sys("open", file, EFBIG));
  return {};
}

Result<std::string> readAll(Env& env, int fd, const std::string& file) {
  std::string text;
  std::vector<char> buf(std::size_t{1} << 16);
  for (off_t at = 0;;) {
    QV_ASSIGN_OR_RETURN(const std::size_t n, env.readAt(fd, buf, at, file));
    if (n == 0) return text;
    if (text.size() + n > kMaxIndexBytes) return Fail(Error::Sys("read", file, EFBIG));
    text.append(buf.data(), n);
    at += static_cast<off_t>(n);
  }
}

}  // namespace

std::string formatIndexLine(const IndexEntry& entry) {
  std::string line(kVersion);
  line += '\t';
  line += encodeName(entry.text);
  line += '\t';
  line += encodeName(entry.wholeText);
  for (const std::string& name : entry.attachments) {
    line += '\t';
    line += encodeName(name);
  }
  line += '\t';
  line += kEnd;
  line += '\n';
  return line;
}

Result<IndexEntry> parseIndexLine(std::string_view line) {
  if (!line.ends_with('\n')) return Fail("index: torn line");
  if (line.size() > kMaxIndexLine) return Fail("index: line too long");
  line.remove_suffix(1);
  const std::vector<std::string_view> fields = splitTabs(line);
  if (fields.size() < 4 || fields.front() != kVersion || fields.back() != kEnd) {
    return Fail("index: not an entry");
  }
  IndexEntry entry;
  QV_ASSIGN_OR_RETURN(entry.text, decodeName(fields[1]));
  if (entry.text.empty()) return Fail("index: entry without a text file");
  if (!plainName(entry.text)) return Fail("index: not a name in the inbox");
  QV_ASSIGN_OR_RETURN(entry.wholeText, decodeName(fields[2]));
  if (!entry.wholeText.empty() && !plainName(entry.wholeText))
    return Fail("index: not a name in the inbox");
  for (std::size_t i = 3; i + 1 < fields.size(); ++i) {
    QV_ASSIGN_OR_RETURN(std::string name, decodeName(fields[i]));
    if (name.empty()) return Fail("index: empty attachment name");
    if (!plainName(name)) return Fail("index: not a name in the inbox");
    entry.attachments.push_back(std::move(name));
  }
  return entry;
}

Status appendIndexEntry(const std::string& stateDir, const IndexEntry& entry, Env& env) {
  QV_RETURN_IF_ERROR_WRAP(env.makeDirs(stateDir, 0700), "index dir");
  const std::string file = path::Join({stateDir, kInboxIndexName});
  QV_ASSIGN_OR_RETURN(fs::UniqueFd fd, openLockedFile(env, file, O_RDWR | O_APPEND | O_CREAT));
  QV_ASSIGN_OR_RETURN(const bool whole, endsWithLineFeed(env, fd.get(), file));
  // A line torn by a crash is ended here, so that it stays one line of its
  // own that no reader takes for an entry.
  std::string line = whole ? "" : "\n";
  line += formatIndexLine(entry);
  // Under the lock, so a short write is simply carried on.
  QV_RETURN_IF_ERROR(env.writeAll(fd.get(), line, file));
  // Not flushed: the files themselves are, and an entry lost in a crash only
  // leaves its files to be grouped by their time stamp. A flush here would
  // double the disk flushes of every submission.
  return {};
}

Status removeIndexEntries(const std::string& stateDir, std::string_view text, Env& env) {
  const std::string file = path::Join({stateDir, kInboxIndexName});
  Result<fs::UniqueFd> fd = openLockedFile(env, file, O_RDONLY);
  if (!fd) {
    if (fd.error().Is(std::errc::no_such_file_or_directory)) return {};
    return Fail(std::move(fd).error());
  }
  QV_RETURN_IF_ERROR(checkIndexFile(env, fd->get(), file));
  QV_ASSIGN_OR_RETURN(const std::string old, readAll(env, fd->get(), file));
  // Every other line stays byte for byte, torn ones too: they are no
  // entries, and this is no place to repair what it does not understand.
  std::string kept;
  kept.reserve(old.size());
  bool removed = false;
  for (std::string_view rest = old; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::size_t len = end == std::string_view::npos ? rest.size() : end + 1;
    const std::string_view line = rest.substr(0, len);
    rest.remove_prefix(len);
    if (auto entry = parseIndexLine(line); entry && entry->text == text) {
      removed = true;
      continue;
    }
    kept += line;
  }
  if (!removed) return {};
  // Renamed over the index while the lock is held: a writer waiting for it
  // finds the index replaced and appends to the new one.
  QV_RETURN_IF_ERROR_WRAP(fs::ReplaceFile(env, file, kept, 0600), "rewrite index");
  return {};
}

Result<std::vector<IndexEntry>> readIndexEntries(const std::string& stateDir, Env& env) {
  const std::string file = path::Join({stateDir, kInboxIndexName});
  // Never a link, never a FIFO that would hold the window.
  Result<int> opened = env.open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  if (!opened) {
    if (opened.error().Is(std::errc::no_such_file_or_directory)) return std::vector<IndexEntry>{};
    return FailWrap("read index", std::move(opened).error());
  }
  const fs::UniqueFd fd(*opened);
  QV_RETURN_IF_ERROR_WRAP(checkIndexFile(env, fd.get(), file), "read index");
  Result<std::string> text = readAll(env, fd.get(), file);
  if (!text) return FailWrap("read index", std::move(text).error());
  std::vector<IndexEntry> entries;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::size_t len = end == std::string_view::npos ? rest.size() : end + 1;
    if (auto entry = parseIndexLine(rest.substr(0, len))) entries.push_back(std::move(*entry));
    rest.remove_prefix(len);
  }
  return entries;
}

}  // namespace quorvel::reader
