#include "common/guarded.h"

#include <sodium.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace quorvel::guarded {
namespace {

// Every live allocation, by id, so that Purge() can reach buffers that are
// owned elsewhere and their owners can tell afterwards that they are gone.
struct Registry {
  std::mutex mu;
  std::uint64_t nextID = 1;
  std::unordered_map<std::uint64_t, void*> blocks;
};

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
  void* p = sodium_malloc(src.size());
  if (p == nullptr) {
    int err = errno;
    sodium_memzero(src.data(), src.size());
    return FailWrap("guarded alloc", Error::FromErrno(err != 0 ? err : ENOMEM));
  }
  std::memcpy(p, src.data(), src.size());
  sodium_memzero(src.data(), src.size());
  sodium_mprotect_readonly(p);

  Registry& r = registry();
  std::lock_guard lock(r.mu);
  b.id_ = r.nextID++;
  b.data_ = static_cast<const std::uint8_t*>(p);
  b.size_ = src.size();
  r.blocks.emplace(b.id_, p);
  return b;
}

void Buffer::Destroy() {
  if (id_ != 0) {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    if (auto it = r.blocks.find(id_); it != r.blocks.end()) {
      sodium_free(it->second);  // wipes before unmapping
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
  for (auto& [id, p] : r.blocks) sodium_free(p);
  r.blocks.clear();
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
