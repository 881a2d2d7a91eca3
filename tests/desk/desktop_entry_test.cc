// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/desktop_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel::desk {
namespace {

using ::testing::ElementsAreArray;

// Name[de] does not replace Name. Spaces around '=' are dropped, "\s" becomes a space, and the
// Hidden=true under [Desktop Action new] leaves hidden false.
TEST(DesktopEntry, ReadsOnlyTheDesktopEntryGroupAndUndoesEscapes) {
  const DesktopEntry e = ParseDesktopEntry(
      "# comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Doc Viewer\n"
      "Name[de]=Dokumente\n"
      "Icon = viewer\n"
      "Exec=viewer\\s--flag %U\n"
      "TryExec=viewer\n"
      "[Desktop Action new]\n"
      "Exec=viewer --new-window\n"
      "Hidden=true\n",
      "/apps/viewer.desktop");
  EXPECT_EQ(e.type, "Application");
  EXPECT_EQ(e.name, "Doc Viewer");
  EXPECT_EQ(e.icon, "viewer");
  EXPECT_EQ(e.exec, "viewer --flag %U");
  EXPECT_EQ(e.tryExec, "viewer");
  EXPECT_FALSE(e.hidden);
  EXPECT_EQ(e.path, "/apps/viewer.desktop");
}

struct ExecCase {
  const char* exec;
  // An empty vector means ExecArguments must return an error.
  std::vector<std::string> args;  // empty: refused
};

TEST(DesktopEntry, ExecLinesBecomeArgumentVectorsWithTheFileAsOneArgument) {
  // Spaces, ';' and "$(...)" in the path must reach the program unchanged as one argument, never
  // split or run by a shell.
  const std::string file = "/in/a b;$(rm -rf ~).pdf";
  // Field codes: %F/%u collapse into the single file, %c gives the name, %i gives "--icon" plus
  // the icon, %k gives the path, and %% gives '%'. Code letters without a value vanish.
  const ExecCase cases[] = {
      {"evince %U", {"evince", file}},
      {"okular %f --unique", {"okular", file, "--unique"}},
      {"viewer", {"viewer", file}},        // no file code: appended
      {"viewer %F %u", {"viewer", file}},  // one file, given once
      {"\"/opt/My App/bin/app\" --title=%c %f", {"/opt/My App/bin/app", "--title=Doc", file}},
      {"app %i %f", {"app", "--icon", "doc-icon", file}},
      {"app --desktop=%k 100%% %d %D %n %N %v %m %f",
       {"app", "--desktop=/d.desktop", "100%", file}},
      {"app --file=%f", {"app", "--file=" + file}},
      {"app \"say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\" %f", {"app", "say \"hi\" $HOME \\ `x`", file}},
      {"app 'single quoted' %f", {"app", "single quoted", file}},
      {"sh -c \"cat %f\"", {}},  // the file inside a script a shell reads
      {"sh -c 'cat %f'", {}},
      {"app \"unclosed %f", {}},
      {"", {}},
  };
  for (const ExecCase& c : cases) {
    // The path, name and icon set here are the values the %k, %c and %i cases expect.
    DesktopEntry e{.path = "/d.desktop",
                   .type = "Application",
                   .name = "Doc",
                   .icon = "doc-icon",
                   .exec = c.exec};
    Result<std::vector<std::string>> args = ExecArguments(e, file);
    if (c.args.empty()) {
      EXPECT_FALSE(args) << c.exec;
    } else {
      ASSERT_TRUE(args) << c.exec << ": " << args.error().message();
      EXPECT_THAT(*args, ElementsAreArray(c.args)) << c.exec;
    }
  }
}

}  // namespace
}  // namespace quorvel::desk
