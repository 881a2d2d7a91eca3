// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/guarded.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel::guarded {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<std::uint8_t> b) { return b; }

TEST(Guarded, FromBytesCopiesAndZeroesSource) {
  std::vector<std::uint8_t> src = bytes({1, 2, 3, 0xff});
  const std::size_t before = LiveCount();
  Result<Buffer> b = Buffer::FromBytes(src);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(src, bytes({0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(b->bytes().begin(), b->bytes().end()),
            bytes({1, 2, 3, 0xff}));
  EXPECT_EQ(b->size(), 4u);
  EXPECT_EQ(LiveCount(), before + 1);
  b->Destroy();
  EXPECT_EQ(LiveCount(), before);
  EXPECT_EQ(b->size(), 0u);
  b->Destroy();  // twice is harmless
}

TEST(Guarded, EmptySourceGivesEmptyBuffer) {
  std::vector<std::uint8_t> src;
  const std::size_t before = LiveCount();
  Result<Buffer> b = Buffer::FromBytes(src);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), 0u);
  EXPECT_EQ(LiveCount(), before);
}

TEST(Guarded, MoveTransfersOwnership) {
  std::array<std::uint8_t, 2> src = {7, 8};
  const std::size_t before = LiveCount();
  Buffer a = std::move(Buffer::FromBytes(src)).value();
  Buffer b = std::move(a);
  // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from state is what is checked
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(b.bytes()[1], 8);
  a.Destroy();  // the moved-from buffer owns nothing
  EXPECT_EQ(LiveCount(), before + 1);
  Buffer c;
  c = std::move(b);
  EXPECT_EQ(LiveCount(), before + 1);
  c.Destroy();
  EXPECT_EQ(LiveCount(), before);
}

TEST(Guarded, PurgeReleasesEveryLiveBuffer) {
  std::array<std::uint8_t, 32> k1{};
  std::array<std::uint8_t, 16> k2{};
  k1.fill(0xaa);
  k2.fill(0x55);
  Buffer a = std::move(Buffer::FromBytes(k1)).value();
  {
    Buffer b = std::move(Buffer::FromBytes(k2)).value();
    Purge();
    EXPECT_EQ(LiveCount(), 0u);
    // Their owners see nothing where the memory was.
    EXPECT_TRUE(a.bytes().empty());
    EXPECT_EQ(b.size(), 0u);
    Buffer moved = std::move(b);
    EXPECT_TRUE(moved.bytes().empty());
  }  // b's destructor after the purge must not touch freed memory
  a.Destroy();
  EXPECT_EQ(LiveCount(), 0u);

  // The facility works on after a purge.
  std::array<std::uint8_t, 1> k3 = {9};
  Buffer c = std::move(Buffer::FromBytes(k3)).value();
  EXPECT_EQ(LiveCount(), 1u);
  EXPECT_EQ(c.bytes()[0], 9);
}

TEST(Guarded, MakeLetsTheFillWriteBeforeSealing) {
  const std::size_t before = LiveCount();
  Result<Buffer> b = Buffer::Make(3, [](std::span<std::uint8_t> out) {
    EXPECT_EQ(out.size(), 3u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t c) { return c == 0; }));
    out[0] = 1;
    out[2] = 3;
    return Status{};
  });
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(std::vector<std::uint8_t>(b->bytes().begin(), b->bytes().end()), bytes({1, 0, 3}));
  EXPECT_EQ(LiveCount(), before + 1);

  Result<Buffer> failed = Buffer::Make(4, [](std::span<std::uint8_t> out) -> Status {
    out[0] = 9;
    return Fail("no luck");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no luck");
  EXPECT_EQ(LiveCount(), before + 1);

  bool called = false;
  Result<Buffer> empty = Buffer::Make(0, [&](std::span<std::uint8_t>) {
    called = true;
    return Status{};
  });
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_FALSE(called);
}

bool allZero(std::span<const std::uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t c) { return c == 0; });
}

TEST(Guarded, ScratchIsWipedWhenTheLeaseEnds) {
  std::uint8_t* area = nullptr;
  {
    Scratch s = std::move(Scratch::Lease()).value();
    ASSERT_EQ(s.bytes().size(), Scratch::kSize);
    EXPECT_TRUE(allZero(s.bytes()));
    std::fill(s.bytes().begin(), s.bytes().end(), 0xa5);
    area = s.bytes().data();
  }
  // The thread keeps its area, wiped, for the next lease.
  EXPECT_TRUE(allZero({area, Scratch::kSize}));
  Scratch again = std::move(Scratch::Lease()).value();
  EXPECT_EQ(again.bytes().data(), area);
  again.bytes()[0] = 1;
  again.Release();
  EXPECT_TRUE(again.bytes().empty());
  EXPECT_EQ(area[0], 0);
  again.Release();  // twice is harmless
}

TEST(Guarded, ScratchAreasAreNeverShared) {
  Scratch first = std::move(Scratch::Lease()).value();
  std::fill(first.bytes().begin(), first.bytes().end(), 0x11);
  {
    // A second lease on the same thread while the first is held.
    Scratch nested = std::move(Scratch::Lease()).value();
    EXPECT_NE(nested.bytes().data(), first.bytes().data());
    EXPECT_TRUE(allZero(nested.bytes()));
    std::fill(nested.bytes().begin(), nested.bytes().end(), 0x22);
  }
  EXPECT_TRUE(std::all_of(first.bytes().begin(), first.bytes().end(),
                          [](std::uint8_t c) { return c == 0x11; }));

  std::uint8_t* other = nullptr;
  std::thread([&other] {
    Scratch s = std::move(Scratch::Lease()).value();
    other = s.bytes().data();
  }).join();
  EXPECT_NE(other, first.bytes().data());

  std::uint8_t* firstArea = first.bytes().data();
  first.Release();
  EXPECT_EQ(Scratch::Lease().value().bytes().data(), firstArea);
}

// The limits are what keeps a core file from being written: both go to 0,
// so that the soft one cannot be raised again. Both are above 0 before, so
// that the call is what lowers them.
TEST(Guarded, DisableCoreDumps) {
  struct rlimit core {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are already off for this process";
  core.rlim_cur = std::min<rlim_t>(core.rlim_max, 1 << 20);
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);

  ASSERT_TRUE(DisableCoreDumps());
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);
}

}  // namespace
}  // namespace quorvel::guarded
