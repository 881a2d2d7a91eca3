// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/desktop_entry.h"

#include <utility>

namespace quorvel::desk {
namespace {

// Front and back are trimmed differently: only the back also drops '\r', so a line ending in CRLF
// loses its carriage return.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string unescapeValue(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash that ends the value is kept as it stands.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      // An unknown escape keeps both characters: "a\xb" stays "a\xb", while "a\sb" becomes "a b".
      default:
        out += '\\';
        out += v[i];
    }
  }
  return out;
}

// A word with any quoted part, even partly quoted, gets its field codes treated differently by
// ExecArguments.
struct Word {
  std::string text;
  bool quoted = false;
};

// Words split on space, tab or newline outside quotes. Quoted and unquoted parts that touch join
// into one word: a"b c"d gives the single word "ab cd".
Result<std::vector<Word>> splitExec(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
    if (i == line.size()) break;
    Word w;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\n') {
      const char c = line[i++];
      if (c == '"') {
        w.quoted = true;
        bool closed = false;
        while (i < line.size()) {
          const char q = line[i++];
          if (q == '"') {
            closed = true;
            break;
          }
          if (q == '\\' && i < line.size()) {
            const char e = line[i];
            if (e == '"' || e == '`' || e == '$' || e == '\\') {
              w.text += e;
              ++i;
              continue;
            }
          }
          w.text += q;
        }
        if (!closed) return Fail("Exec line has an unclosed quote");
      } else if (c == '\'') {
        // Not in the format, but common in the wild and read so by GLib.
        w.quoted = true;
        // Single quotes take everything up to the next single quote literally, with no escapes.
        const std::size_t end = line.find('\'', i);
        if (end == std::string_view::npos) return Fail("Exec line has an unclosed quote");
        w.text.append(line.substr(i, end - i));
        i = end + 1;
      } else if (c == '\\' && i < line.size()) {
        w.text += line[i++];
      } else {
        w.text += c;
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

bool isFileCode(char c) { return c == 'f' || c == 'F' || c == 'u' || c == 'U'; }

}  // namespace

DesktopEntry ParseDesktopEntry(std::string_view text, std::string path) {
  DesktopEntry entry;
  entry.path = std::move(path);
  bool inGroup = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // The last line may have no newline; then the whole rest is used up and the loop ends.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header ends the group, and later keys are skipped until [Desktop Entry]
      // comes again.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string value = unescapeValue(trim(line.substr(eq + 1)));
    // A repeated key overwrites the earlier value. Localised keys such as Name[de] match none of
    // these.
    if (key == "Type") entry.type = value;
    if (key == "Name") entry.name = value;
    if (key == "Icon") entry.icon = value;
    if (key == "Exec") entry.exec = value;
    if (key == "TryExec") entry.tryExec = value;
    if (key == "Hidden") entry.hidden = value == "true";
  }
  return entry;
}

Result<std::vector<std::string>> ExecArguments(const DesktopEntry& entry, const std::string& file) {
  QV_ASSIGN_OR_RETURN_WRAP(std::vector<Word> words, splitExec(entry.exec),
                           "desktop entry " + entry.path);
  std::vector<std::string> args;
  bool fileGiven = false;
  for (const Word& w : words) {
    // Codes that stand for a whole argument.
    if (!w.quoted && w.text.size() == 2 && w.text[0] == '%') {
      const char code = w.text[1];
      if (isFileCode(code)) {
        // Only the first file code yields the file. "prog %f %U" gives prog and the file once.
        if (!fileGiven) args.push_back(file);
        fileGiven = true;
        continue;
      }
      if (code == 'i') {
        if (!entry.icon.empty()) {
          args.emplace_back("--icon");
          args.push_back(entry.icon);
        }
        continue;
      }
    }
    std::string arg;
    bool dropped = false;
    for (std::size_t i = 0; i < w.text.size(); ++i) {
      if (w.text[i] != '%' || i + 1 == w.text.size()) {
        arg += w.text[i];
        continue;
      }
      const char code = w.text[++i];
      // Embedded in a word: "--open=%f" becomes "--open=" followed by the file.
      if (isFileCode(code)) {
        if (w.quoted) {
          return Fail("desktop entry " + entry.path +
                      ": its Exec line puts the file inside a quoted argument");
        }
        arg += file;
        fileGiven = true;
      } else if (code == '%') {
        arg += '%';
      } else if (code == 'c') {
        arg += entry.name;
      } else if (code == 'k') {
        arg += entry.path;
      } else {
        dropped = true;  // %i inside a word, and the deprecated %d %D %n %N %v %m
      }
    }
    // A word made only of dropped codes, such as "%d", disappears; "x%d" still gives "x".
    if (dropped && arg.empty()) continue;
    args.push_back(std::move(arg));
  }
  // An empty Exec, or one whose every word was dropped, leaves no program to run.
  if (args.empty()) return Fail("desktop entry " + entry.path + ": it has no Exec line");
  if (!fileGiven) args.push_back(file);
  return args;
}

}  // namespace quorvel::desk
