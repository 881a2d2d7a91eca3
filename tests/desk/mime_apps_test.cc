// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/mime_apps.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "scratch.h"

namespace quorvel::desk {
namespace {

// Name and Exec are both the given word, so the winning entry's name tells which file was chosen.
// `extra` appends keys such as Hidden or TryExec.
std::string app(const std::string& exec, const std::string& extra = {}) {
  return "[Desktop Entry]\nType=Application\nName=" + exec + "\nExec=" + exec + " %f\n" + extra;
}

class MimeApps : public ::testing::Test {
 protected:
  // Each XDG slot gets its own scratch directory. "gnome" adds gnome-mimeapps.list lists, and PATH
  // is where TryExec programs are looked up.
  void SetUp() override {
    dirs_.configHome = s_.dir("config");
    dirs_.configDirs = {s_.dir("etc-xdg")};
    dirs_.dataHome = s_.dir("data");
    dirs_.dataDirs = {s_.dir("usr-share")};
    dirs_.desktops = {"gnome"};
    dirs_.path = "/usr/bin:/bin";
    for (const char* a : {"user", "system", "added", "cached", "gnome", "nested"}) {
      s_.put(std::string("usr-share/applications/") + a + ".desktop", app(a));
    }
    // Its id is "kde-viewer.desktop": the subdirectory becomes an id prefix joined with '-'.
    s_.put("usr-share/applications/kde/viewer.desktop", app("nested-viewer"));
    s_.put("usr-share/applications/hidden.desktop", app("hidden", "Hidden=true\n"));
    s_.put("usr-share/applications/missing.desktop", app("missing", "TryExec=no-such-prog\n"));
    // A hidden copy in the data home shares its id with the installed one below, and the two are
    // checked together as not installed in the image/png case.
    s_.put("data/applications/shadowed.desktop", app("hidden", "Hidden=true\n"));
    s_.put("usr-share/applications/shadowed.desktop", app("shadowed"));
  }
  // Gives the entry's name or "error: " plus the message, so every case is one string comparison.
  std::string resolve(const std::vector<std::string>& types) {
    Result<DesktopEntry> e = DefaultApplication(dirs_, types);
    return e ? e->name : "error: " + e.error().message();
  }

  Scratch s_;
  XdgDirs dirs_;
};

// For each directory, the desktop's own list comes before the generic one: config home, config
// dirs, then the applications folder of data home and of the data dirs.
TEST_F(MimeApps, ListsAreReadInTheStandardOrder) {
  const std::string r = s_.root();
  EXPECT_EQ(
      MimeAppsLists(dirs_),
      (std::vector<std::string>{r + "/config/gnome-mimeapps.list", r + "/config/mimeapps.list",
                                r + "/etc-xdg/gnome-mimeapps.list", r + "/etc-xdg/mimeapps.list",
                                r + "/data/applications/gnome-mimeapps.list",
                                r + "/data/applications/mimeapps.list",
                                r + "/usr-share/applications/gnome-mimeapps.list",
                                r + "/usr-share/applications/mimeapps.list"}));
}

TEST_F(MimeApps, DefaultsAssociationsAndTheCacheInOrder) {
  // The user's Removed Associations for text/csv outweigh the system default, the system Added
  // Associations and the cache. All three name removed ids, so text/csv ends in an error.
  s_.put("config/mimeapps.list",
         "[Default Applications]\n"
         "application/pdf=nothing-installed.desktop;user.desktop;\n"
         "image/png=hidden.desktop;missing.desktop;shadowed.desktop\n"
         "[Removed Associations]\n"
         "text/csv=added.desktop;cached.desktop\n"
         "[Added Associations]\n"
         "audio/ogg=added.desktop\n");
  s_.put("config/gnome-mimeapps.list", "[Default Applications]\nimage/gif=gnome.desktop\n");
  s_.put("usr-share/applications/mimeapps.list",
         "[Default Applications]\n"
         "application/pdf=system.desktop\n"
         "text/csv=added.desktop\n"
         "text/x-nested=kde-viewer.desktop\n"
         "[Added Associations]\n"
         "text/csv=added.desktop\n");
  // mimeinfo.cache is consulted last, after every list's defaults and added associations.
  s_.put("usr-share/applications/mimeinfo.cache",
         "[MIME Cache]\ntext/csv=cached.desktop;\ntext/plain=cached.desktop;\n"
         "audio/ogg=cached.desktop\n");

  struct Case {
    std::vector<std::string> types;
    std::string app;
  } cases[] = {
      {{"application/pdf"}, "user"},  // the user's list first, uninstalled ids skipped
      {{"image/gif"}, "gnome"},       // the desktop's own list
      {{"audio/ogg"}, "added"},       // an added association before the cache
      {{"text/csv"}, "error: no application is set to open files of type text/csv"},
      {{"text/x-c", "text/plain"}, "cached"},  // a parent type's application
      {{"text/x-nested"}, "nested-viewer"},    // kde-viewer.desktop at kde/viewer.desktop
      // Hidden, a missing TryExec program and a hidden user copy all count as not installed.
      {{"image/png"}, "error: no application is set to open files of type image/png"},
      {{}, "error: no application is set to open files of type (unknown)"},
  };
  // The first type is printed with a failure, to tell the cases apart.
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.types), c.app) << (c.types.empty() ? "" : c.types.front());
  }
}

// The window moves its own toolkit's state into the data directory by
// pointing the XDG variables there; the user's applications stay found.
// NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, before what it tests starts any
TEST(MimeAppsEnvironment, KeptVariablesOutliveTheWindowsOwnChange) {
  ::setenv("XDG_CONFIG_HOME", "/home/jo/.config", 1);
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/jo", 1);
  // Saves the variables as they are now, before the window points XDG_CONFIG_HOME and
  // XDG_DATA_HOME into its data directory.
  KeepOriginalXdgEnvironment();
  ::setenv("XDG_CONFIG_HOME", "/data/.quorvel-reader/desktop/config", 1);
  ::setenv("XDG_DATA_HOME", "/data/.quorvel-reader/desktop/data", 1);
  // Built from the saved values, not the current ones. The unset XDG_DATA_HOME falls back to
  // $HOME/.local/share.
  const XdgDirs dirs = XdgDirsFromEnvironment();
  EXPECT_EQ(dirs.configHome, "/home/jo/.config");
  EXPECT_EQ(dirs.dataHome, "/home/jo/.local/share");
  // A variable that was unset when saved reads as empty.
  EXPECT_EQ(OriginalXdgVariable("XDG_DATA_HOME"), "");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
}
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace
}  // namespace quorvel::desk
