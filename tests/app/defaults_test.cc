// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "reader/instance.h"

namespace quorvel::reader {
namespace {

// Sets or unsets HOME for one test and puts it back afterwards.
// NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, none other running
class HomeEnv {
 public:
  // HOME as it stood is saved first; nullopt unsets it, while an empty string sets it to the empty
  // value, which HomeLookedUpEvenWhenPathsGiven tests as a separate case.
  explicit HomeEnv(std::optional<std::string> home) {
    if (const char* h = getenv("HOME")) saved_ = h;
    if (home) {
      setenv("HOME", home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  // Puts back the saved value, or unsets HOME when it was unset at the start, so no case sees the
  // previous case's HOME.
  ~HomeEnv() {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};
// NOLINTEND(concurrency-mt-unsafe)

bool exists(const std::string& p) {
  struct stat st;
  // lstat rather than stat: a symbolic link counts as present even when its target is missing.
  return lstat(p.c_str(), &st) == 0;
}

// Each case runs resolveDefaults under its own HOME: empty fields get defaults under DataDir when
// it is set, else under HOME, and given paths are only cleaned.
TEST(ResolveDefaults, FillsEmptyFields) {
  // Config fields in order: KeyFile, InboxID, WSPort, OutDir, DataDir, Debug, Link.
  const struct {
    const char* what;
    std::optional<std::string> home;
    Config in;
    Config want;
  } cases[] = {
      {"home",
       "/home/u",
       {"", "", 0, "", "", true, {}},
       {"/home/u/.quorvel-reader/privkey.hex",
        "quorvel-inbox",
        1977,
        "/home/u/quorvel-inbox",
        "",
        true,
        {}}},
      {"data dir, no home",
       std::nullopt,
       {"", "", 0, "", "/media/usb/q", false, {}},
       {"/media/usb/q/.quorvel-reader/privkey.hex",
        "quorvel-inbox",
        1977,
        "/media/usb/q/quorvel-inbox",
        "/media/usb/q",
        false,
        {}}},
      {"relative untidy data dir",
       "/home/u",
       {"", "", 0, "", "usb//q/", false, {}},
       {"usb/q/.quorvel-reader/privkey.hex",
        "quorvel-inbox",
        1977,
        "usb/q/quorvel-inbox",
        "usb/q",
        false,
        {}}},
      // Each part compares the paths as text: one spelling for each.
      {"given paths cleaned, other values unchanged",
       "/home/u/",
       {"./k//key.hex", "box", -1, "in//", "", false, {}},
       {"k/key.hex", "box", -1, "in", "", false, {}}},
      {"absolute paths with .. cleaned",
       "/home/u/",
       {"/k/../key.hex", "", 0, "/a/./b/../in/", "/d/", false, {}},
       {"/key.hex", "quorvel-inbox", 1977, "/a/in", "/d", false, {}}},
      {"port out of range passes",
       "/home/u/",
       {"", "", 70000, "", "", false, {}},
       {"/home/u/.quorvel-reader/privkey.hex",
        "quorvel-inbox",
        70000,
        "/home/u/quorvel-inbox",
        "",
        false,
        {}}},
  };
  // HomeEnv lives for one iteration, so HOME is restored before the next case sets its own.
  for (const auto& c : cases) {
    HomeEnv env(c.home);
    Result<Config> got = resolveDefaults(c.in);
    // ASSERT ends the test at the first failing case, since the fields below could not be read.
    ASSERT_TRUE(got) << c.what << ": " << got.error().message();
    // Compared field by field, Link left out; ports such as 70000 and -1 come back exactly as
    // given.
    EXPECT_EQ(got->KeyFile, c.want.KeyFile) << c.what;
    EXPECT_EQ(got->InboxID, c.want.InboxID) << c.what;
    EXPECT_EQ(got->WSPort, c.want.WSPort) << c.what;
    EXPECT_EQ(got->OutDir, c.want.OutDir) << c.what;
    EXPECT_EQ(got->DataDir, c.want.DataDir) << c.what;
    EXPECT_EQ(got->Debug, c.want.Debug) << c.what;
  }
}

// A relative path that climbs is made absolute from the working directory,
// so that ".." is resolved once, against a real path.
TEST(ResolveDefaults, RelativePathsWithDotDotMadeAbsolute) {
  HomeEnv env("/home/u");
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  Config cfg;
  cfg.OutDir = "../in/";
  // k/.. cancels out and the second .. climbs out of the working directory, giving parent/key.hex.
  cfg.KeyFile = "k/../../key.hex";
  cfg.DataDir = "..";
  Result<Config> got = resolveDefaults(cfg);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->OutDir, parent + "/in");
  EXPECT_EQ(got->KeyFile, parent + "/key.hex");
  EXPECT_EQ(got->DataDir, parent);
  // Resolved once more, nothing changes.
  Result<Config> again = resolveDefaults(*got);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->OutDir, got->OutDir);
  EXPECT_EQ(again->KeyFile, got->KeyFile);
  // At the file system root the parent is the working directory itself, and the checks above would
  // prove nothing.
  EXPECT_NE(cwd, parent);
}

TEST(ResolveDefaults, HomeLookedUpEvenWhenPathsGiven) {
  // Unset and empty HOME both fail, even with the key file and out directory given and no DataDir.
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional(std::string())}) {
    HomeEnv env(home);
    Config cfg;
    cfg.KeyFile = "/k/key.hex";
    cfg.OutDir = "/in";
    Result<Config> got = resolveDefaults(cfg);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "home dir: $HOME is not defined");
    // The error wraps the lookup's own error as its cause; the outer message adds the "home dir: "
    // prefix.
    ASSERT_NE(got.error().cause(), nullptr);
    EXPECT_EQ(got.error().cause()->message(), "$HOME is not defined");
  }
}

// Each test gets a fresh directory under the test temp dir, removed with everything in it
// afterwards.
class StartFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-app-XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl's buffer in place, so tmpl then holds the name it made.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  std::string dir_;
};

// A regular file stands where the out directory should be: Start must fail with ENOTDIR and leave
// no .quorvel-reader in DataDir.
TEST_F(StartFailure, OutDirIsAFile) {
  const std::string file = dir_ + "/inbox";
  ASSERT_TRUE(fs::WriteNewFile(file, "x", 0600));
  Config cfg;
  cfg.OutDir = file;
  cfg.DataDir = dir_;
  Result<std::shared_ptr<Instance>> inst = Start(cfg, Hooks{});
  ASSERT_FALSE(inst);
  EXPECT_TRUE(inst.error().message().starts_with("mkdir outDir: ")) << inst.error().message();
  EXPECT_TRUE(inst.error().Is(std::errc::not_a_directory)) << inst.error().message();
  EXPECT_FALSE(exists(dir_ + "/.quorvel-reader"));
}

TEST_F(StartFailure, NoHomeCreatesNothing) {
  // With HOME unset, Start must fail before making the out or key directory, though both paths are
  // given.
  HomeEnv env(std::nullopt);
  Config cfg;
  cfg.KeyFile = dir_ + "/k/key.hex";
  cfg.OutDir = dir_ + "/in";
  Result<std::shared_ptr<Instance>> inst = Start(cfg, Hooks{});
  ASSERT_FALSE(inst);
  EXPECT_EQ(inst.error().message(), "home dir: $HOME is not defined");
  EXPECT_FALSE(exists(dir_ + "/in"));
  EXPECT_FALSE(exists(dir_ + "/k"));
}

}  // namespace
}  // namespace quorvel::reader
