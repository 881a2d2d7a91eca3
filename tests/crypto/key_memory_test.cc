// SPDX-License-Identifier: GPL-3.0-or-later
// Where the private key lies in the process's memory: after the key is
// made, after it is loaded from its file (lower and upper case) and after
// an envelope is opened with it, every copy of the raw key bytes or of
// their hex text, whole or in part, must be in locked or guarded memory.
//
// The whole readable memory of this process is read through /proc/self/mem
// and searched. The expected key is known to the test only in memory of its
// own guarded allocations, and the read buffer is left out of the search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/fs.h"
#include "reader/keys/crypto_primitives.h"
#include "reader/keys/envelope.h"
#include "reader/keys/key_store.h"
#include "reader/keys/seal.h"

namespace quorvel::reader {
namespace {

// A mapping of this process, as /proc/self/smaps describes it.
struct Region {
  std::uintptr_t start = 0, end = 0;
  std::string perms, name;
  std::size_t residentKb = 0, swapKb = 0, lockedKb = 0;
};

std::vector<Region> readRegions() {
  std::ifstream in("/proc/self/smaps");
  std::vector<Region> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (auto dash = first.find('-');
        dash != std::string::npos && first.back() != ':' && std::isxdigit(first[0])) {
      Region r;
      r.start = std::stoull(first.substr(0, dash), nullptr, 16);
      r.end = std::stoull(first.substr(dash + 1), nullptr, 16);
      std::string offset, dev, inode;
      fields >> r.perms >> offset >> dev >> inode;
      std::getline(fields >> std::ws, r.name);
      out.push_back(r);
    } else if (!out.empty()) {
      std::size_t kb = 0;
      fields >> kb;
      if (first == "Rss:") out.back().residentKb = kb;
      if (first == "Swap:") out.back().swapKb = kb;
      if (first == "Locked:") out.back().lockedKb = kb;
    }
  }
  return out;
}

// Locked pages, or the data pages of a libsodium guarded allocation (locked
// too, unless the process's lock limit ran out). Such an allocation is laid
// out as one read-only page, one inaccessible guard page, the data pages and
// one more guard page.
bool isProtected(const std::vector<Region>& regions, std::size_t i) {
  if (regions[i].lockedKb > 0) return true;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  auto is = [&](std::size_t j, std::string_view perms, std::uintptr_t start, std::uintptr_t end) {
    return j < regions.size() && regions[j].perms.starts_with(perms) && regions[j].start == start &&
           regions[j].end == end;
  };
  const Region& r = regions[i];
  return i >= 2 && is(i - 2, "r--", r.start - 2 * page, r.start - page) &&
         is(i - 1, "---", r.start - page, r.start) && is(i + 1, "---", r.end, r.end + page);
}

bool isSanitizerShadow(const Region& r) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow on x86-64: terabytes of reserved address
  // space that never holds program data.
  constexpr std::uintptr_t kShadowBegin = 0x00007fff8000, kShadowEnd = 0x10007fff8000;
  return r.start >= kShadowBegin && r.end <= kShadowEnd;
#else
  (void)r;
  return false;
#endif
}

// Memory from libsodium's guarded allocator, for what the test itself must
// know about the key.
struct GuardedBytes {
  explicit GuardedBytes(std::size_t n) : size(n) {
    data = static_cast<std::uint8_t*>(sodium_malloc(n));
    if (data != nullptr) sodium_memzero(data, n);
  }
  ~GuardedBytes() { sodium_free(data); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  std::span<std::uint8_t> bytes() const { return {data, size}; }
  bool contains(std::uintptr_t a) const {
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    return a >= begin && a < begin + size;
  }
  std::uint8_t* data;
  std::size_t size;
};

struct Hit {
  std::string what;
  std::uintptr_t address;
  std::size_t region;
};

// The key as the test knows it, all in guarded memory: its raw bytes and its
// hex text in both cases. Searched for in quarters, so that a copy with its
// first bytes overwritten (as a freed heap block has) is found too.
class KeyPatterns {
 public:
  // From a key file's first 64 characters, read straight into guarded memory.
  bool LoadFrom(const std::string& keyFile) {
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = ::read(fd, lower_.data, lower_.size);
    ::close(fd);
    if (n != static_cast<ssize_t>(lower_.size)) return false;
    for (std::size_t i = 0; i < 64; ++i) {
      auto& c = lower_.data[i];
      if (!std::isxdigit(c)) return false;
      c = static_cast<std::uint8_t>(std::tolower(c));
      upper_.data[i] = static_cast<std::uint8_t>(std::toupper(c));
    }
    return sodium_hex2bin(raw_.data, raw_.size, reinterpret_cast<const char*>(lower_.data), 64,
                          nullptr, nullptr, nullptr) == 0;
  }

  std::span<const std::uint8_t> upperHex() const { return upper_.bytes(); }

  // The parts to look for, each with a name that says what it is.
  std::vector<std::pair<std::string, std::span<const std::uint8_t>>> parts() const {
    std::vector<std::pair<std::string, std::span<const std::uint8_t>>> out;
    for (std::size_t q = 0; q < 4; ++q) {
      out.emplace_back("raw key quarter " + std::to_string(q), raw_.bytes().subspan(q * 8, 8));
      out.emplace_back("lower-case hex quarter " + std::to_string(q),
                       lower_.bytes().subspan(q * 16, 16));
      out.emplace_back("upper-case hex quarter " + std::to_string(q),
                       upper_.bytes().subspan(q * 16, 16));
    }
    return out;
  }

  bool owns(std::uintptr_t a) const {
    return raw_.contains(a) || lower_.contains(a) || upper_.contains(a);
  }

 private:
  GuardedBytes raw_{32}, lower_{64}, upper_{64};
};

// Every place in readable memory that holds one of the parts, outside the
// test's own copies.
template <class Patterns>
std::vector<Hit> findKey(const Patterns& key, const std::vector<Region>& regions) {
  constexpr std::size_t kChunk = std::size_t{1} << 20, kOverlap = 16;
  void* mapped =
      ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(mapped, MAP_FAILED);
  if (mapped == MAP_FAILED) return {};
  auto* buf = static_cast<std::uint8_t*>(mapped);
  const auto bufBegin = reinterpret_cast<std::uintptr_t>(buf);
  const auto parts = key.parts();

  std::vector<Hit> hits;
  int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(mem, 0);
  for (std::size_t i = 0; mem >= 0 && i < regions.size(); ++i) {
    const Region& r = regions[i];
    if (r.perms[0] != 'r' || (r.residentKb == 0 && r.swapKb == 0) || isSanitizerShadow(r) ||
        (r.start <= bufBegin && bufBegin < r.end)) {
      continue;
    }
    for (std::uintptr_t at = r.start; at < r.end;) {
      const std::size_t want = std::min<std::uintptr_t>(kChunk, r.end - at);
      ssize_t got = ::pread(mem, buf, want, static_cast<off_t>(at));
      if (got <= 0) break;  // not readable ([vvar] and the like)
      for (const auto& [what, part] : parts) {
        const std::uint8_t* from = buf;
        const std::uint8_t* end = buf + got;
        while (const void* p =
                   ::memmem(from, static_cast<std::size_t>(end - from), part.data(), part.size())) {
          const auto* hit = static_cast<const std::uint8_t*>(p);
          const std::uintptr_t address = at + static_cast<std::uintptr_t>(hit - buf);
          if (!key.owns(address)) hits.push_back({what, address, i});
          from = hit + 1;
        }
      }
      if (static_cast<std::size_t>(got) < want || at + want >= r.end) break;
      at += want - kOverlap;  // a part across the chunk's end is found in the next
    }
  }
  if (mem >= 0) ::close(mem);
  sodium_memzero(buf, kChunk);
  ::munmap(mapped, kChunk);
  return hits;
}

// Checks the whole memory; `keyCopies` is how many places outside the test
// must hold the raw key at least (the key object's own buffer), so that a
// search that finds nothing cannot pass.
void expectKeyOnlyInProtectedMemory(const KeyPatterns& key, const std::string& when,
                                    std::size_t keyCopies) {
  SCOPED_TRACE(when);
  const std::vector<Region> regions = readRegions();
  ASSERT_FALSE(regions.empty());
  std::size_t rawFound = 0;
  for (const Hit& h : findKey(key, regions)) {
    const Region& r = regions[h.region];
    if (h.what.starts_with("raw key quarter 0")) ++rawFound;
    EXPECT_TRUE(isProtected(regions, h.region))
        << h.what << " at 0x" << std::hex << h.address << " in " << r.perms << " mapping 0x"
        << r.start << "-0x" << r.end << " " << r.name << std::dec << " (locked " << r.lockedKb
        << " kB)";
  }
  EXPECT_GE(rawFound, keyCopies);
}

// The shared value and the AES key of one envelope, as the test computes
// them into guarded memory of its own; searched for in quarters.
class EnvelopeSecrets {
 public:
  bool Compute(const PrivateKey& key, std::string_view envelope) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(envelope.data());
    std::span<const std::uint8_t, kX25519KeySize> ephPub(bytes + kEnvelopeHeaderSize,
                                                         kX25519KeySize);
    std::span<std::uint8_t, kX25519KeySize> shared(shared_.data, kX25519KeySize);
    static constexpr std::uint8_t kZeroSalt[32] = {};
    const auto* info = reinterpret_cast<const std::uint8_t*>(kEnvelopeInfo.data());
    return key.Agree(ephPub, shared) &&
           hkdfSha256(shared, kZeroSalt, {info, kEnvelopeInfo.size()}, aes_.bytes());
  }

  std::vector<std::pair<std::string, std::span<const std::uint8_t>>> parts() const {
    std::vector<std::pair<std::string, std::span<const std::uint8_t>>> out;
    for (std::size_t q = 0; q < 4; ++q) {
      out.emplace_back("shared value quarter " + std::to_string(q),
                       shared_.bytes().subspan(q * 8, 8));
      out.emplace_back("AES key quarter " + std::to_string(q), aes_.bytes().subspan(q * 8, 8));
    }
    return out;
  }

  bool owns(std::uintptr_t a) const { return shared_.contains(a) || aes_.contains(a); }

 private:
  GuardedBytes shared_{32}, aes_{32};
};

// Counts OpenSSL's allocations: installed before main, as OpenSSL allows
// only before its first one.
std::atomic<std::size_t> gOpensslAllocations{0};
void* countedMalloc(std::size_t n, const char*, int) {
  ++gOpensslAllocations;
  return std::malloc(n);
}
void* countedRealloc(void* p, std::size_t n, const char*, int) {
  ++gOpensslAllocations;
  return std::realloc(p, n);
}
void countedFree(void* p, const char*, int) { std::free(p); }
const bool gCounting = CRYPTO_set_mem_functions(countedMalloc, countedRealloc, countedFree) == 1;

class KeyMemory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    std::string tmpl = (std::filesystem::temp_directory_path() / "keymem-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  std::string dir_;
};

TEST_F(KeyMemory, KeyOnlyInProtectedMemory) {
  const std::string lowerFile = dir_ + "/privkey.hex";
  const std::string upperFile = dir_ + "/upper.hex";
  KeyPatterns key;
  {
    Result<LoadedKey> made = loadOrGenKey(lowerFile);
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_TRUE(key.LoadFrom(lowerFile));
    expectKeyOnlyInProtectedMemory(key, "after generation", 1);
  }

  const std::span<const std::uint8_t> upper = key.upperHex();
  ASSERT_TRUE(fs::WriteNewFile(upperFile,
                               {reinterpret_cast<const char*>(upper.data()), upper.size()}, 0600));
  for (const std::string& file : {lowerFile, upperFile}) {
    Result<LoadedKey> loaded = loadOrGenKey(file);
    ASSERT_TRUE(loaded) << loaded.error().message();
    expectKeyOnlyInProtectedMemory(key, "after loading " + file, 1);
  }

  Result<LoadedKey> loaded = loadOrGenKey(lowerFile);
  ASSERT_TRUE(loaded) << loaded.error().message();
  Result<std::string> env = Seal(loaded->key.PublicKey(), "a submission");
  ASSERT_TRUE(env) << env.error().message();
  Result<std::string> text = decryptMessage(*env, loaded->key);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text, "a submission");
  expectKeyOnlyInProtectedMemory(key, "after a decryption", 1);
}

// The secrets of an envelope being opened never reach ordinary memory: no
// copy after the open, and none while it runs, when OpenSSL would keep the
// HKDF key and the AES key schedule in contexts on its heap.
TEST_F(KeyMemory, EnvelopeSecretsOnlyInProtectedMemory) {
  Result<LoadedKey> loaded = loadOrGenKey(dir_ + "/privkey.hex");
  ASSERT_TRUE(loaded) << loaded.error().message();
  const PrivateKey* key = &loaded->key;
  Result<std::string> env = Seal(key->PublicKey(), std::string(1 << 20, 's'));
  ASSERT_TRUE(env) << env.error().message();
  EnvelopeSecrets secrets;
  ASSERT_TRUE(secrets.Compute(*key, *env));

  ASSERT_TRUE(gCounting) << "OpenSSL allocated before the counting could be installed";
  const std::size_t before = gOpensslAllocations.load();
  Result<std::string> text = decryptMessage(*env, *key);
  const std::size_t during = gOpensslAllocations.load() - before;
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(text->size(), std::size_t{1} << 20);
  if (lockedGcmAvailable()) {
    EXPECT_EQ(during, 0u) << "OpenSSL held a context while the envelope was opened";
  }

  // The thread's stack is left out: sealing (the sender's side, in this
  // process) and the hash functions leave words of the secrets there, which
  // this search cannot tell apart. The heap and every other mapping count.
  const std::vector<Region> regions = readRegions();
  for (const Hit& h : findKey(secrets, regions)) {
    if (regions[h.region].name == "[stack]") continue;
    EXPECT_TRUE(isProtected(regions, h.region))
        << h.what << " at 0x" << std::hex << h.address << " in " << regions[h.region].name;
  }
}

}  // namespace
}  // namespace quorvel::reader
