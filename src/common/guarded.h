// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <functional>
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

  // A new guarded buffer of `size` bytes, zeroed, that `fill` writes before
  // it is made read-only: the bytes never pass through ordinary memory. When
  // `fill` fails, the memory is wiped and released and its error returned.
  // A `size` of zero gives an empty buffer without calling `fill`.
  static Result<Buffer> Make(std::size_t size,
                             const std::function<Status(std::span<std::uint8_t>)>& fill);

  // Empty once the buffer is destroyed or purged.
  std::span<const std::uint8_t> bytes() const;
  std::size_t size() const { return bytes().size(); }

  // Wipes and releases the memory; a buffer already purged is left alone.
  void Destroy();

 private:
  std::uint64_t id_ = 0;
  std::uint64_t generation_ = 0;  // of Purge() calls when made
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Locked, guard-paged memory for secrets that live for one short computation
// (a shared value, a key derived from it). One area per thread, made on the
// thread's first lease and kept: unlike a Buffer it stays writable and is
// not registered, so a lease costs no allocation and no protection change.
// The area is wiped when the lease ends. A second lease taken on a thread
// while its first is held gets an area of its own, released with it. A
// lease must end on the thread that took it.
class Scratch {
 public:
  // Room for an envelope's secrets and the state of the computations on
  // them (HMAC, the AES key schedule); a multiple of 16, so that the area is
  // 16-byte aligned.
  static constexpr std::size_t kSize = 1024;

  static Result<Scratch> Lease();

  Scratch(Scratch&& other) noexcept;
  Scratch& operator=(Scratch&&) = delete;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { Release(); }

  // kSize bytes, zero when leased; empty once released.
  std::span<std::uint8_t> bytes() const { return {data_, data_ != nullptr ? kSize : 0}; }

  // Wipes the area and gives it back; later calls do nothing.
  void Release();

 private:
  Scratch(std::uint8_t* data, bool own) : data_(data), own_(own) {}
  std::uint8_t* data_ = nullptr;
  bool own_ = false;  // a second area of the thread, freed on release
};

// Wipes and releases every guarded buffer still alive in the process.
// Buffers made before the call read as empty afterwards.
void Purge();

// Number of guarded buffers alive in the process.
std::size_t LiveCount();

// Sets the core-file size limit to zero so that no key material reaches a
// core dump. Call before anything else runs.
Status DisableCoreDumps();

// Initialises libsodium once for the process (it picks the fastest code for
// this CPU); every later call returns the first outcome.
Status InitSodium();

}  // namespace quorvel::guarded
