// SPDX-License-Identifier: GPL-3.0-or-later
// The key file reader: the input is written as the key file and loaded.
// A file that is there is never rewritten; what loads is exactly the 64 hex
// digits the file holds between white space, and text of that plain shape
// always loads unless it is longer than a key file may be.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fs.h"
#include "fuzz_check.h"
#include "reader/keys/key_store.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"
#include "scratch_dir.h"

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::uint8_t nibble(char c) {
  if (c <= '9') return static_cast<std::uint8_t>(c - '0');
  return static_cast<std::uint8_t>((c | 0x20) - 'a' + 10);
}

quorvel::reader::PublicKeyBytes publicKeyOf(std::string_view digits) {
  std::vector<std::uint8_t> raw;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    raw.push_back(static_cast<std::uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
  }
  auto key = quorvel::reader::PrivateKey::FromBytes(raw);
  FUZZ_CHECK(key.has_value());
  return key->PublicKey();
}

void writeKeyFile(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(quorvel::fs::WriteAll(fd, content, path).has_value());
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view in = fuzz::asText(data, size);
  static const std::string keyFile = fuzz::scratchDir() + "/privkey.hex";
  writeKeyFile(keyFile, in);

  const auto key = reader::loadOrGenKey(keyFile);

  const auto after = fs::ReadFile(keyFile);
  FUZZ_CHECK(after && *after == in);

  // The plain shape: 64 digits with ASCII white space around them.
  std::size_t begin = 0, end = in.size();
  while (begin < end && isAsciiSpace(in[begin])) ++begin;
  while (end > begin && isAsciiSpace(in[end - 1])) --end;
  const std::string_view core = in.substr(begin, end - begin);
  const bool tooLong = in.size() > reader::kMaxKeyFileSize;
  if (tooLong) FUZZ_CHECK(!key.has_value());
  bool plain = core.size() == 64 && !tooLong;
  for (char c : core) plain = plain && isHex(c);
  if (plain) FUZZ_CHECK(key.has_value());

  if (!key) {
    const std::string& msg = key.error().message();
    FUZZ_CHECK(msg.starts_with("privkey decode: ") || msg.starts_with("privkey load: "));
    return 0;
  }
  // Exactly one run of hex digits, 64 long, and it is the key.
  std::size_t first = 0;
  while (first < in.size() && !isHex(in[first])) ++first;
  std::size_t last = first;
  while (last < in.size() && isHex(in[last])) ++last;
  FUZZ_CHECK(last - first == 64);
  for (std::size_t i = last; i < in.size(); ++i) FUZZ_CHECK(!isHex(in[i]));
  FUZZ_CHECK(key->key.PublicKey() == publicKeyOf(in.substr(first, 64)));

  FUZZ_CHECK(!key->generated);
  FUZZ_CHECK(key->path == keyFile);
  FUZZ_CHECK(key->publicKeyHex == reader::encodeHex(key->key.PublicKey()));
  return 0;
}
