// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/guarded.h"

#include <sodium.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel::guarded {
namespace {

// Every live allocation, by id, so that Purge() can reach buffers that are
// owned elsewhere and their owners can tell afterwards that they are gone.
//
// Released blocks of a small size are wiped and kept, locked, for
// reuse: mapping, locking and unmapping fresh guarded pages costs far more
// than the cryptography of a small envelope. Purge() releases those too.
struct Registry {
  std::mutex mu;
  std::uint64_t nextID = 1;
  std::unordered_map<std::uint64_t, std::pair<void*, std::size_t>> blocks;
  std::unordered_map<std::size_t, std::vector<void*>> spare;  // by size
};

constexpr std::size_t kMaxSpareSize = 256;
constexpr std::size_t kMaxSparePerSize = 8;

// Wipes a live block and either keeps it for reuse or frees it. Holds r.mu.
void retire(Registry& r, void* p, std::size_t n) {
  if (n <= kMaxSpareSize) {
    auto& list = r.spare[n];
    if (list.size() < kMaxSparePerSize) {
      // Left writable once wiped: it holds nothing, and each protection
      // change costs a page-table update.
      sodium_mprotect_readwrite(p);
      sodium_memzero(p, n);
      list.push_back(p);
      return;
    }
  }
  sodium_free(p);  // wipes before unmapping
}

// A block of n bytes, writable: a kept one when there is one. Holds r.mu.
void* obtain(Registry& r, std::size_t n) {
  if (auto it = r.spare.find(n); it != r.spare.end() && !it->second.empty()) {
    void* p = it->second.back();
    it->second.pop_back();
    return p;
  }
  return sodium_malloc(n);
}

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: buffers may outlive statics
  return *r;
}

// Counts Purge() calls: a buffer made before the latest one is gone, and its
// owner must not read the address it still holds.
std::atomic<std::uint64_t> purgeGeneration{0};

// The calling thread's scratch area, freed when the thread ends.
struct ThreadScratch {
  std::uint8_t* area = nullptr;
  bool leased = false;
  ~ThreadScratch() {
    if (area != nullptr) sodium_free(area);
  }
};
thread_local ThreadScratch threadScratch;

}  // namespace

Buffer::Buffer(Buffer&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      generation_(other.generation_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    Destroy();
    id_ = std::exchange(other.id_, 0);
    generation_ = other.generation_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Result<Buffer> Buffer::FromBytes(std::span<std::uint8_t> src) {
  Result<Buffer> b = Make(src.size(), [src](std::span<std::uint8_t> dst) -> Status {
    std::memcpy(dst.data(), src.data(), src.size());
    return {};
  });
  sodium_memzero(src.data(), src.size());
  return b;
}

Result<Buffer> Buffer::Make(std::size_t size,
                            const std::function<Status(std::span<std::uint8_t>)>& fill) {
  Buffer b;
  if (size == 0) return b;
  QV_RETURN_IF_ERROR(InitSodium());
  Registry& r = registry();
  void* p = nullptr;
  {
    std::lock_guard lock(r.mu);
    p = obtain(r, size);
  }
  if (p == nullptr) {
    int err = errno;
    return FailWrap("guarded alloc", Error::FromErrno(err != 0 ? err : ENOMEM));
  }
  // A fresh block holds libsodium's filler bytes, a kept one zeros.
  sodium_memzero(p, size);
  // Filled outside the lock: `fill` may read a file. The block is nobody
  // else's until it is registered below.
  Status filled = fill({static_cast<std::uint8_t*>(p), size});

  std::lock_guard lock(r.mu);
  if (!filled) {
    retire(r, p, size);
    return Fail(std::move(filled).error());
  }
  sodium_mprotect_readonly(p);
  b.id_ = r.nextID++;
  b.generation_ = purgeGeneration.load();
  b.data_ = static_cast<const std::uint8_t*>(p);
  b.size_ = size;
  r.blocks.emplace(b.id_, std::pair{p, size});
  return b;
}

std::span<const std::uint8_t> Buffer::bytes() const {
  if (data_ == nullptr || generation_ != purgeGeneration.load()) return {};
  return {data_, size_};
}

void Buffer::Destroy() {
  if (id_ != 0) {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    if (auto it = r.blocks.find(id_); it != r.blocks.end()) {
      retire(r, it->second.first, it->second.second);
      r.blocks.erase(it);
    }
  }
  id_ = 0;
  data_ = nullptr;
  size_ = 0;
}

Result<Scratch> Scratch::Lease() {
  ThreadScratch& t = threadScratch;
  const bool second = t.leased;
  std::uint8_t* p = second ? nullptr : t.area;
  if (p == nullptr) {
    QV_RETURN_IF_ERROR(InitSodium());
    p = static_cast<std::uint8_t*>(sodium_malloc(kSize));
    if (p == nullptr) {
      int err = errno;
      return FailWrap("guarded alloc", Error::FromErrno(err != 0 ? err : ENOMEM));
    }
    sodium_memzero(p, kSize);
    if (!second) t.area = p;
  }
  if (!second) t.leased = true;
  return Scratch(p, second);
}

Scratch::Scratch(Scratch&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), own_(other.own_) {}

void Scratch::Release() {
  if (data_ == nullptr) return;
  sodium_memzero(data_, kSize);
  if (own_) {
    sodium_free(data_);
  } else {
    threadScratch.leased = false;
  }
  data_ = nullptr;
}

void Purge() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  purgeGeneration.fetch_add(1);
  for (auto& [id, block] : r.blocks) sodium_free(block.first);
  r.blocks.clear();
  for (auto& [size, list] : r.spare) {
    for (void* p : list) sodium_free(p);
  }
  r.spare.clear();
}

std::size_t LiveCount() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  return r.blocks.size();
}

Status DisableCoreDumps() {
  struct rlimit none = {0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) return FailWrap("setrlimit", Error::FromErrno(errno));
  return {};
}

Status InitSodium() {
  static const int rc = sodium_init();
  if (rc < 0) return Fail("sodium_init failed");
  return {};
}

}  // namespace quorvel::guarded
