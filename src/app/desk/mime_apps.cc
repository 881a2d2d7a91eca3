// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/mime_apps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "app/desk/program.h"
#include "common/fs.h"

namespace quorvel::desk {
namespace {

using Groups = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

// An unset variable and an empty one both give "".
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Splits on `sep`, trims spaces and tabs from both ends and a trailing '\r', and drops empty
// items. For example, "a; b ;" gives {"a", "b"}.
std::vector<std::string> splitList(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The <= also visits the part after a final separator, which is then dropped if empty.
  while (start <= s.size()) {
    std::size_t end = s.find(sep, start);
    if (end == std::string::npos) end = s.size();
    std::string item = s.substr(start, end - start);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) {
      item.pop_back();
    }
    std::size_t lead = item.find_first_not_of(" \t");
    if (lead != std::string::npos && !item.empty()) out.push_back(item.substr(lead));
    start = end + 1;
  }
  return out;
}

// Groups and keys of a mimeapps.list or mimeinfo.cache; values are lists.
Groups readLists(const std::string& file) {
  Groups groups;
  Result<std::string> text = fs::ReadFile(file);
  if (!text) return groups;
  std::string group;
  for (const std::string& raw : splitList(*text, '\n')) {
    if (raw.empty() || raw.front() == '#') continue;
    if (raw.front() == '[') {
      // The group name is the text between '[' and the first ']'.
      group = raw.substr(1, raw.find(']') - 1);
      continue;
    }
    const std::size_t eq = raw.find('=');
    // A key=value line is only kept inside a group.
    if (eq == std::string::npos || group.empty()) continue;
    std::string key = raw.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A key that appears twice in a group gets its values appended, not replaced.
    auto& values = groups[group][key];
    for (std::string& v : splitList(raw.substr(eq + 1), ';')) values.push_back(std::move(v));
  }
  return groups;
}

// Returns a reference, so a missing group or key yields a static empty list instead of a
// temporary.
const std::vector<std::string>& lookup(const Groups& g, const std::string& group,
                                       const std::string& key) {
  static const std::vector<std::string> kNone;
  auto gi = g.find(group);
  if (gi == g.end()) return kNone;
  auto ki = gi->second.find(key);
  return ki == gi->second.end() ? kNone : ki->second;
}

// The user's data directory comes first, so its entries shadow the system's.
std::vector<std::string> applicationDirs(const XdgDirs& dirs) {
  std::vector<std::string> out;
  if (!dirs.dataHome.empty()) out.push_back(dirs.dataHome + "/applications");
  for (const std::string& d : dirs.dataDirs) out.push_back(d + "/applications");
  return out;
}

// The installed, usable entry with desktop file id `id`: the first file of
// that id in the application directories ("a-b.desktop" may also live at
// "a/b.desktop"), unless it is hidden, not an application or its TryExec
// program is missing.
std::optional<DesktopEntry> installed(const XdgDirs& dirs, const std::string& id) {
  // These ids are rejected so that an id cannot point outside the application directories.
  if (id.empty() || id.find("..") != std::string::npos || id.front() == '/') return std::nullopt;
  std::vector<std::string> relative{id};
  // For every dash, all dashes up to it become slashes. "a-b-c.desktop" also tries "a/b-c.desktop"
  // and "a/b/c.desktop".
  for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
    std::string nested = id;
    std::replace(nested.begin(), nested.begin() + static_cast<std::ptrdiff_t>(dash) + 1, '-', '/');
    relative.push_back(nested);
  }
  for (const std::string& dir : applicationDirs(dirs)) {
    for (const std::string& rel : relative) {
      const std::string file = fmt::format("{}/{}", dir, rel);
      Result<std::string> text = fs::ReadFile(file);
      if (!text) continue;
      DesktopEntry entry = ParseDesktopEntry(*text, file);
      // The first readable file with this id decides the outcome. If that entry is unusable, the
      // id gives nothing, even when a later directory holds a usable one.
      if (entry.hidden || entry.type != "Application" || entry.exec.empty()) return std::nullopt;
      if (!entry.tryExec.empty() && FindProgram(entry.tryExec, dirs.path).empty()) {
        return std::nullopt;
      }
      return entry;
    }
  }
  return std::nullopt;
}

// Tries three sources in turn and returns the first installed, usable entry: Default Applications
// across all lists, then Added Associations, then each directory's mimeinfo.cache.
std::optional<DesktopEntry> forType(const XdgDirs& dirs, const std::string& mime) {
  const std::vector<std::string> lists = MimeAppsLists(dirs);
  std::vector<Groups> parsed;
  parsed.reserve(lists.size());
  for (const std::string& l : lists) parsed.push_back(readLists(l));

  // A removal in a more important file hides the association in the files
  // after it.
  std::set<std::string> removed;
  // Removals are added only after a file's own defaults are read, so they affect only the less
  // important files after it.
  for (const Groups& g : parsed) {
    for (const std::string& id : lookup(g, "Default Applications", mime)) {
      if (removed.contains(id)) continue;
      if (auto entry = installed(dirs, id)) return entry;
    }
    for (const std::string& id : lookup(g, "Removed Associations", mime)) removed.insert(id);
  }
  // The Added pass collects removals afresh. The removals it gathers from every list still apply
  // to the cache entries.
  removed.clear();
  for (const Groups& g : parsed) {
    for (const std::string& id : lookup(g, "Added Associations", mime)) {
      if (removed.contains(id)) continue;
      if (auto entry = installed(dirs, id)) return entry;
    }
    for (const std::string& id : lookup(g, "Removed Associations", mime)) removed.insert(id);
  }
  for (const std::string& dir : applicationDirs(dirs)) {
    const Groups cache = readLists(dir + "/mimeinfo.cache");
    for (const std::string& id : lookup(cache, "MIME Cache", mime)) {
      if (removed.contains(id)) continue;
      if (auto entry = installed(dirs, id)) return entry;
    }
  }
  return std::nullopt;
}

// Empty until KeepOriginalXdgEnvironment runs. It is a function-local static, so it is shared by
// every caller in the process.
std::optional<std::map<std::string, std::string>>& kept() {
  static std::optional<std::map<std::string, std::string>> values;
  return values;
}

}  // namespace

const std::vector<std::string>& XdgVariables() {
  static const std::vector<std::string> kNames = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                  "XDG_DATA_HOME",   "XDG_DATA_DIRS",
                                                  "XDG_CACHE_HOME",  "XDG_STATE_HOME"};
  return kNames;
}

// Records every variable in XdgVariables, with "" for an unset one. Calling it again replaces the
// earlier snapshot.
void KeepOriginalXdgEnvironment() {
  std::map<std::string, std::string> values;
  for (const std::string& name : XdgVariables()) values[name] = env(name.c_str());
  kept() = std::move(values);
}

// Reads the current environment when nothing has been kept or when `name` is not among the kept
// variables.
std::string OriginalXdgVariable(const std::string& name) {
  if (const auto& values = kept()) {
    auto it = values->find(name);
    if (it != values->end()) return it->second;
  }
  return env(name.c_str());
}

// If HOME is empty and the variable is unset, configHome or dataHome stays empty, and
// MimeAppsLists then skips it.
XdgDirs XdgDirsFromEnvironment() {
  XdgDirs d;
  const std::string home = env("HOME");
  d.configHome = OriginalXdgVariable("XDG_CONFIG_HOME");
  if (d.configHome.empty() && !home.empty()) d.configHome = home + "/.config";
  d.configDirs = splitList(OriginalXdgVariable("XDG_CONFIG_DIRS"), ':');
  if (d.configDirs.empty()) d.configDirs = {"/etc/xdg"};
  d.dataHome = OriginalXdgVariable("XDG_DATA_HOME");
  if (d.dataHome.empty() && !home.empty()) d.dataHome = home + "/.local/share";
  d.dataDirs = splitList(OriginalXdgVariable("XDG_DATA_DIRS"), ':');
  if (d.dataDirs.empty()) d.dataDirs = {"/usr/local/share", "/usr/share"};
  // "GNOME:ubuntu" becomes "gnome" and "ubuntu", which select "gnome-mimeapps.list" and
  // "ubuntu-mimeapps.list".
  for (std::string name : splitList(env("XDG_CURRENT_DESKTOP"), ':')) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    d.desktops.push_back(std::move(name));
  }
  d.path = env("PATH");
  if (d.path.empty()) d.path = "/usr/bin:/bin";
  return d;
}

// For each directory, the desktop-specific lists come before its plain mimeapps.list. The order is
// config home, config dirs, data home, then data dirs.
std::vector<std::string> MimeAppsLists(const XdgDirs& dirs) {
  std::vector<std::string> out;
  auto add = [&](const std::string& dir) {
    // Skips the user directory that XdgDirsFromEnvironment leaves empty when HOME is unset.
    if (dir.empty()) return;
    for (const std::string& desktop : dirs.desktops)
      out.push_back(fmt::format("{}/{}-mimeapps.list", dir, desktop));
    out.push_back(dir + "/mimeapps.list");
  };
  add(dirs.configHome);
  for (const std::string& d : dirs.configDirs) add(d);
  add(dirs.dataHome.empty() ? std::string() : dirs.dataHome + "/applications");
  for (const std::string& d : dirs.dataDirs) add(d + "/applications");
  return out;
}

Result<DesktopEntry> DefaultApplication(const XdgDirs& dirs,
                                        const std::vector<std::string>& mimeTypes) {
  // The first type that yields an entry wins, so a more specific type shadows the types it derives
  // from.
  for (const std::string& mime : mimeTypes) {
    if (auto entry = forType(dirs, mime)) return *entry;
  }
  return Fail("no application is set to open files of type " +
              (mimeTypes.empty() ? std::string("(unknown)") : mimeTypes.front()));
}

}  // namespace quorvel::desk
