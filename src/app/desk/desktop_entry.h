// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entry files (the freedesktop.org Desktop Entry format): the keys
// of the [Desktop Entry] group, and the Exec line turned into an argument
// vector by the format's own quoting and field-code rules. No shell reads
// the line, and the file given to the program is one argument of its own.
//
// Thread safety: plain functions; no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

struct DesktopEntry {
  std::string path{};  // where the file was read from (for %k)
  std::string type{};
  std::string name{};
  std::string icon{};
  std::string exec{};
  std::string tryExec{};
  bool hidden = false;
};

// The [Desktop Entry] group of `text`: unlocalised keys, values with the
// format's escapes (\s \n \t \r \\) undone.
DesktopEntry ParseDesktopEntry(std::string_view text, std::string path = {});

// The program and arguments of `entry.exec` with the one `file` given:
// %f %F %u %U become `file`, %c the name, %i "--icon" and the icon, %k the
// entry's path, %% a percent sign; deprecated codes are dropped. When the
// line names no file code, `file` is appended. A file code inside a quoted
// argument is refused: such an argument is usually a script for `sh -c`,
// where the file's name would be read as commands.
Result<std::vector<std::string>> ExecArguments(const DesktopEntry& entry, const std::string& file);

}  // namespace quorvel::desk
