// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/confine/elf_interpreter.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/unique_fd.h"

namespace quorvel::reader::confine {
namespace {

// Only a full read counts: a short read or an error both give false, so a file shorter than the
// structure fails.
bool readAt(int fd, void* out, size_t size, off_t offset) {
  return ::pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

}  // namespace

Result<std::filesystem::path> ElfInterpreter(const std::filesystem::path& program) {
  fs::UniqueFd fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Fail(Error::Sys("open", program.string(), errno));
  Elf64_Ehdr header{};
  if (!readAt(fd.get(), &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr))
    return Fail(program.string() + ": not a 64-bit ELF program");
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    // Header i lies at e_phoff + i * 56 bytes. For example, the third header (i = 2) is at e_phoff
    // + 112.
    if (!readAt(fd.get(), &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * sizeof ph)))
      return Fail(program.string() + ": truncated program headers");
    // Only the first PT_INTERP header is used.
    if (ph.p_type != PT_INTERP) continue;
    // The 4096-byte cap bounds the string that is sized from a value read out of the file.
    if (ph.p_filesz == 0 || ph.p_filesz > 4096)
      return Fail(program.string() + ": bad interpreter entry");
    std::string path(ph.p_filesz, '\0');
    if (!readAt(fd.get(), path.data(), path.size(), static_cast<off_t>(ph.p_offset)))
      return Fail(program.string() + ": truncated interpreter entry");
    // The stored path ends in a NUL byte; cutting at the first NUL drops it and anything after it.
    path.resize(std::strlen(path.c_str()));
    return std::filesystem::path(path);
  }
  // No PT_INTERP header means a statically linked program, which gets an empty path rather than a
  // failure.
  return std::filesystem::path();
}

}  // namespace quorvel::reader::confine
