#include "common/guarded.h"

#include <sodium.h>
#include <sys/resource.h>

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

Status initSodium() {
  static const int rc = sodium_init();
  if (rc < 0) return Fail("sodium_init failed");
  return {};
}

}  // namespace

Buffer::Buffer(Buffer&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    Destroy();
    id_ = std::exchange(other.id_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Result<Buffer> Buffer::FromBytes(std::span<std::uint8_t> src) {
  Buffer b;
  if (src.empty()) return b;
  if (auto s = initSodium(); !s) {
    sodium_memzero(src.data(), src.size());
    return Fail(s.error());
  }
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  void* p = obtain(r, src.size());
  if (p == nullptr) {
    int err = errno;
    sodium_memzero(src.data(), src.size());
    return FailWrap("guarded alloc", Error::FromErrno(err != 0 ? err : ENOMEM));
  }
  std::memcpy(p, src.data(), src.size());
  sodium_memzero(src.data(), src.size());
  sodium_mprotect_readonly(p);

  b.id_ = r.nextID++;
  b.data_ = static_cast<const std::uint8_t*>(p);
  b.size_ = src.size();
  r.blocks.emplace(b.id_, std::pair{p, src.size()});
  return b;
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

void Purge() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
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

}  // namespace quorvel::guarded
