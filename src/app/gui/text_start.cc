// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/text_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/quote.h"
#include "common/unique_fd.h"

namespace quorvel::app {

Result<TextStart> readTextStart(const std::string& file, std::size_t limit) {
  // Non-blocking: a pipe put in place of the file must not hold the caller.
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return Fail(Error::Sys("open", file, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Fail(Error::Sys("stat", file, errno));
  // Anything but a regular file, such as a pipe or a directory, is refused with EINVAL.
  if (!S_ISREG(st.st_mode)) return Fail(Error::Sys("open", file, EINVAL));
  TextStart out;
  out.size = static_cast<std::uint64_t>(st.st_size);
  // Reads at most the smaller of `limit` and the size seen by fstat; a file that shrinks meanwhile
  // ends the loop when read returns 0.
  out.bytes.resize(std::min<std::uint64_t>(limit, out.size));
  std::size_t got = 0;
  while (got < out.bytes.size()) {
    const ssize_t n = ::read(fd.get(), out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Error::Sys("read", file, errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.bytes.resize(got);
  // The last character can be cut only when the file goes on past what was read.
  if (got < out.size) {
    // A character cut at the limit is left out whole.
    std::size_t lead = got;
    // Steps back over at most four bytes to the last byte that is not a continuation byte. With
    // the first two bytes of a three-byte character read, `lead` stops on the leading byte; if
    // DecodeRune finds those two bytes not valid, both are dropped.
    for (int k = 0; k < 4 && lead > 0; ++k) {
      if ((static_cast<unsigned char>(out.bytes[--lead]) & 0xC0) != 0x80) break;
    }
    if (!DecodeRune(std::string_view(out.bytes).substr(lead)).valid) out.bytes.resize(lead);
  }
  return out;
}

}  // namespace quorvel::app
