// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/nym_client_blob.h"

#include <unistd.h>
#include <cstddef>

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "reader/link/client_process.h"

// Defined by the generated assembler file, which pulls the executable in
// with .incbin: no copy at start-up and no file read at run time.
extern "C" {
__attribute__((visibility("hidden"))) extern const char quorvel_nym_client_begin[];
__attribute__((visibility("hidden"))) extern const char quorvel_nym_client_end[];
}

#if !defined(QUORVEL_CARRIES_LOOPBACK) || !defined(QUORVEL_STANDIN_MAILBOX_PREFIX) || \
    !defined(QUORVEL_STANDIN_BANNER)
#error \
    "the build defines what the carried client is: QUORVEL_CARRIES_LOOPBACK and QUORVEL_STANDIN_*"
#endif

namespace quorvel::reader {

Result<std::string_view> carriedFile(std::string_view name) {
  if (name != kNymClientResource) {
    return Fail(Error(fmt::format("open {}: file does not exist", name),
                      std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  // Two symbols, not one array, so the distance goes through integers.
  auto begin = reinterpret_cast<std::uintptr_t>(quorvel_nym_client_begin);
  auto end = reinterpret_cast<std::uintptr_t>(quorvel_nym_client_end);
  return std::string_view(quorvel_nym_client_begin, static_cast<std::size_t>(end - begin));
}

bool carriesLoopbackClient() { return QUORVEL_CARRIES_LOOPBACK != 0; }

std::string_view standInBanner() { return QUORVEL_STANDIN_BANNER; }

std::string standInMailboxRoot() {
  if (!carriesLoopbackClient()) return "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base = (runtime != nullptr && *runtime != '\0') ? runtime : "/tmp";
  return fmt::format("{}/{}{}", base, QUORVEL_STANDIN_MAILBOX_PREFIX, ::geteuid());
}

}  // namespace quorvel::reader
