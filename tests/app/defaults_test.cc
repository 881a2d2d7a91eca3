#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "reader/instance.h"

namespace quorvel::reader {
namespace {

// Sets or unsets HOME for one test and puts it back afterwards.
class HomeEnv {
 public:
  explicit HomeEnv(std::optional<std::string> home) {
    if (const char* h = getenv("HOME")) saved_ = h;
    if (home) {
      setenv("HOME", home->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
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

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

TEST(ResolveDefaults, FillsEmptyFields) {
  const struct {
    const char* what;
    std::optional<std::string> home;
    Config in;
    Config want;
  } cases[] = {
      {"home",
       "/home/u",
       {.Debug = true},
       {.KeyFile = "/home/u/.quorvel-reader/privkey.hex",
        .InboxID = "quorvel-inbox",
        .WSPort = 1977,
        .OutDir = "/home/u/quorvel-inbox",
        .Debug = true}},
      {"data dir, no home",
       std::nullopt,
       {.DataDir = "/media/usb/q"},
       {.KeyFile = "/media/usb/q/.quorvel-reader/privkey.hex",
        .InboxID = "quorvel-inbox",
        .WSPort = 1977,
        .OutDir = "/media/usb/q/quorvel-inbox",
        .DataDir = "/media/usb/q"}},
      {"relative untidy data dir",
       "/home/u",
       {.DataDir = "usb//q/"},
       {.KeyFile = "usb/q/.quorvel-reader/privkey.hex",
        .InboxID = "quorvel-inbox",
        .WSPort = 1977,
        .OutDir = "usb/q/quorvel-inbox",
        .DataDir = "usb//q/"}},
      {"given values pass unchanged",
       "/home/u/",
       {.KeyFile = "./k//key.hex", .InboxID = "box", .WSPort = -1, .OutDir = "in//"},
       {.KeyFile = "./k//key.hex", .InboxID = "box", .WSPort = -1, .OutDir = "in//"}},
      {"port out of range passes",
       "/home/u/",
       {.WSPort = 70000},
       {.KeyFile = "/home/u/.quorvel-reader/privkey.hex",
        .InboxID = "quorvel-inbox",
        .WSPort = 70000,
        .OutDir = "/home/u/quorvel-inbox"}},
  };
  for (const auto& c : cases) {
    HomeEnv env(c.home);
    Result<Config> got = resolveDefaults(c.in);
    ASSERT_TRUE(got) << c.what << ": " << got.error().message();
    EXPECT_EQ(got->KeyFile, c.want.KeyFile) << c.what;
    EXPECT_EQ(got->InboxID, c.want.InboxID) << c.what;
    EXPECT_EQ(got->WSPort, c.want.WSPort) << c.what;
    EXPECT_EQ(got->OutDir, c.want.OutDir) << c.what;
    EXPECT_EQ(got->DataDir, c.want.DataDir) << c.what;
    EXPECT_EQ(got->Debug, c.want.Debug) << c.what;
  }
}

TEST(ResolveDefaults, HomeLookedUpEvenWhenPathsGiven) {
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional(std::string())}) {
    HomeEnv env(home);
    Result<Config> got = resolveDefaults({.KeyFile = "/k/key.hex", .OutDir = "/in"});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "home dir: $HOME is not defined");
    ASSERT_NE(got.error().cause(), nullptr);
    EXPECT_EQ(got.error().cause()->message(), "$HOME is not defined");
  }
}

class StartFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  std::string dir_;
};

TEST_F(StartFailure, OutDirIsAFile) {
  const std::string file = dir_ + "/inbox";
  ASSERT_TRUE(fs::WriteNewFile(file, "x", 0600));
  Result<std::shared_ptr<Instance>> inst = Start({.OutDir = file, .DataDir = dir_}, Hooks{});
  ASSERT_FALSE(inst);
  EXPECT_TRUE(inst.error().message().starts_with("mkdir outDir: ")) << inst.error().message();
  EXPECT_TRUE(inst.error().Is(std::errc::not_a_directory)) << inst.error().message();
  EXPECT_FALSE(exists(dir_ + "/.quorvel-reader"));
}

TEST_F(StartFailure, NoHomeCreatesNothing) {
  HomeEnv env(std::nullopt);
  Result<std::shared_ptr<Instance>> inst =
      Start({.KeyFile = dir_ + "/k/key.hex", .OutDir = dir_ + "/in"}, Hooks{});
  ASSERT_FALSE(inst);
  EXPECT_EQ(inst.error().message(), "home dir: $HOME is not defined");
  EXPECT_FALSE(exists(dir_ + "/in"));
  EXPECT_FALSE(exists(dir_ + "/k"));
}

}  // namespace
}  // namespace quorvel::reader
