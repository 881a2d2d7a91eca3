#include "common/guarded.h"

#include <array>
#include <cstdint>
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
  }  // b's destructor after the purge must not touch freed memory
  a.Destroy();
  EXPECT_EQ(LiveCount(), 0u);

  // The facility works on after a purge.
  std::array<std::uint8_t, 1> k3 = {9};
  Buffer c = std::move(Buffer::FromBytes(k3)).value();
  EXPECT_EQ(LiveCount(), 1u);
  EXPECT_EQ(c.bytes()[0], 9);
}

TEST(Guarded, DisableCoreDumps) { EXPECT_TRUE(DisableCoreDumps()); }

}  // namespace
}  // namespace quorvel::guarded
