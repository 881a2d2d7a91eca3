// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's default application for a MIME type, found the way the
// freedesktop.org's MIME Applications rules order it: the
// mimeapps.list files of the user, then of the system (desktop-specific
// ones first), their Default Applications, then Added Associations, then
// the installed applications' own MimeType lists (mimeinfo.cache), less
// Removed Associations.
//
// Thread safety: plain functions; no state.
#pragma once

#include <string>
#include <vector>

#include "app/desk/desktop_entry.h"
#include "common/error.h"

namespace quorvel::desk {

// The XDG base directories and desktop names that the lookup reads.
struct XdgDirs {
  std::string configHome;               // $XDG_CONFIG_HOME or ~/.config
  std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS or /etc/xdg
  std::string dataHome;                 // $XDG_DATA_HOME or ~/.local/share
  std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS or /usr/local/share:/usr/share
  std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower case
  std::string path;                     // $PATH, for TryExec
};

// Keeps the XDG base-directory variables as the process got them. The
// window later points them into the data directory for its own toolkit's
// state; the user's applications and their associations stay where the
// kept values say. Called once, before anything changes them.
void KeepOriginalXdgEnvironment();

// The value that the XDG variable `name` had when it was kept (or has now,
// when nothing was kept); empty when unset.
std::string OriginalXdgVariable(const std::string& name);

// The XDG base-directory variables that KeepOriginalXdgEnvironment keeps.
const std::vector<std::string>& XdgVariables();

// The directories as this process's environment gives them, with the kept
// XDG values.
XdgDirs XdgDirsFromEnvironment();

// The mimeapps.list files, most important first.
std::vector<std::string> MimeAppsLists(const XdgDirs& dirs);

// The default application for the first of `mimeTypes` (most specific
// first: the file's type, then the types it derives from) that has one.
// Fails naming the type when none has an application.
Result<DesktopEntry> DefaultApplication(const XdgDirs& dirs,
                                        const std::vector<std::string>& mimeTypes);

}  // namespace quorvel::desk
