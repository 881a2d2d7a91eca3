// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe between a front end and its receive side: what one side writes
// the other reads back, and the front end refuses what a compromised
// receive side could write instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/receive_wire.h"
#include "common/fs.h"
#include "common/unique_fd.h"

namespace quorvel::app::wire {
namespace {

struct Pipe {
  fs::UniqueFd read, write;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fs::UniqueFd(fds[0]);
    write = fs::UniqueFd(fds[1]);
  }
};

TEST(ReceiveWire, MessagesAndSettingsComeBackAsTheyWere) {
  reader::Config cfg;
  cfg.KeyFile = "/k/privkey.hex";
  cfg.InboxID = "id";
  cfg.WSPort = 4242;
  cfg.OutDir = "/in box";
  cfg.DataDir = "";
  cfg.Debug = true;
  cfg.LandlockAbiCap = 1;
  cfg.RequireConfinement = true;
  cfg.ConfineLayersOff = reader::kLayerSeccomp;
  cfg.Link.maxRestarts = 7;
  cfg.Link.firstPause = std::chrono::milliseconds(3);
  Pipe p;
  ASSERT_TRUE(Write(p.write.get(), FromConfig(cfg)));
  ASSERT_TRUE(
      Write(p.write.get(),
            Message{Kind::kError, ErrorFields(Error("loud: a.pdf").WithQuietMessage("quiet"))}));
  ASSERT_TRUE(Write(p.write.get(), Message{Kind::kLog, {std::string("a\0b", 3), ""}}));
  p.write.Close();

  auto m = Read(p.read.get());
  ASSERT_TRUE(m && *m);
  auto back = ToConfig(**m);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->KeyFile, cfg.KeyFile);
  EXPECT_EQ(back->OutDir, cfg.OutDir);
  EXPECT_EQ(back->WSPort, 4242);
  EXPECT_TRUE(back->Debug);
  EXPECT_EQ(back->LandlockAbiCap, 1);
  EXPECT_TRUE(back->RequireConfinement);
  EXPECT_EQ(back->ConfineLayersOff, reader::kLayerSeccomp);
  EXPECT_EQ(back->Link.maxRestarts, 7);
  EXPECT_EQ(back->Link.firstPause, std::chrono::milliseconds(3));
  EXPECT_EQ(back->Link.distrustLimit, cfg.Link.distrustLimit);

  m = Read(p.read.get());
  ASSERT_TRUE(m && *m);
  Error err = ErrorFrom(**m);
  EXPECT_EQ(err.message(), "loud: a.pdf");
  EXPECT_EQ(err.quietMessage(), "quiet");

  m = Read(p.read.get());
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->fields, (std::vector<std::string>{std::string("a\0b", 3), ""}));
  m = Read(p.read.get());
  ASSERT_TRUE(m);
  EXPECT_FALSE(*m) << "the end of the pipe";
}

TEST(ReceiveWire, BrokenMessagesAreRefused) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length cut short", std::string("\x05\x00", 2)},
      {"body cut short", std::string("\x05\x00\x00\x00\x02", 5)},
      {"empty message", std::string("\x00\x00\x00\x00", 4)},
      {"longer than allowed", std::string("\x01\x00\x10\x00\x02", 5)},
      {"field longer than its message", std::string("\x06\x00\x00\x00\x02\x09\x00\x00\x00x", 10)},
      {"field length cut short", std::string("\x03\x00\x00\x00\x02\x01\x00", 7)},
  };
  for (const auto& c : cases) {
    Pipe p;
    ASSERT_TRUE(fs::WriteAll(p.write.get(), c.bytes, "pipe"));
    p.write.Close();
    EXPECT_FALSE(Read(p.read.get())) << c.name;
  }
  EXPECT_FALSE(ToConfig(Message{Kind::kLog, {}}));
  Message wrongNumber = FromConfig({});
  wrongNumber.fields[2] = "12x";
  EXPECT_FALSE(ToConfig(wrongNumber));
}

}  // namespace
}  // namespace quorvel::app::wire
