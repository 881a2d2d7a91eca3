// Guarded memory for key material: libsodium's guarded allocation (guard
// pages, canary, locked against swapping, excluded from core dumps), made
// read-only once filled and wiped when released.
//
// Thread safety: buffers may be created and destroyed on any thread. Purge()
// releases every live buffer of the process; a buffer must not be read while
// a Purge() may run (the reader orders its receive task against Close()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/error.h"

namespace quorvel::guarded {

class Buffer {
 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { Destroy(); }

  // Copies `src` into a new guarded buffer and overwrites `src` with zeros,
  // also when the allocation fails. An empty `src` gives an empty buffer.
  static Result<Buffer> FromBytes(std::span<std::uint8_t> src);

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

  // Wipes and releases the memory; a buffer already purged is left alone.
  void Destroy();

 private:
  std::uint64_t id_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Wipes and releases every guarded buffer still alive in the process.
void Purge();

// Number of guarded buffers alive in the process.
std::size_t LiveCount();

// Sets the core-file size limit to zero so that no key material reaches a
// core dump. Call before anything else runs.
Status DisableCoreDumps();

}  // namespace quorvel::guarded
