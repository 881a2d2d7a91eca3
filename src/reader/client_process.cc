/*
 * Gives the reader's nym-client process interface fixed results. Moving a ChildProcess hands over
 * its pid and leaves -1 behind, and Kill does nothing. Extracting and starting the client fail
 * with a message, childEnv yields nothing, initNymClient succeeds, and carriesLoopbackClient
 * answers true.
 */
#include "reader/client_process.h"

namespace quorvel::reader {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  pid_ = std::exchange(other.pid_, -1);
  return *this;
}
void ChildProcess::Kill() {}
Result<ExtractedClient> extractNymClient() { return Fail("not built yet"); }
std::optional<std::vector<std::string>> childEnv(const std::string&) { return std::nullopt; }
Status initNymClient(const std::string&, const std::string&, const std::string&) { return {}; }
Result<ChildProcess> startNymClient(const std::string&, const std::string&, std::int64_t,
                                    const std::string&) {
  return Fail("not built yet");
}
bool carriesLoopbackClient() { return true; }

}  // namespace quorvel::reader
