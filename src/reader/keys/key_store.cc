// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/key_store.h"

#include <openssl/rand.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/guarded.h"
#include "common/path.h"
#include "common/text.h"
#include "reader/keys/crypto_primitives.h"
#include "reader/keys/key_text.h"

namespace quorvel::reader {
namespace {

std::string_view asText(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

LoadedKey loaded(PrivateKey priv, bool generated, const std::string& keyFile) {
  std::string publicKeyHex = encodeHex(priv.PublicKey());
  return LoadedKey{std::move(priv), generated, keyFile, std::move(publicKeyHex)};
}

// The key file's text, read straight into guarded memory; `size` gets its
// length. One byte more than a key file may hold is read, so that a longer
// file shows.
Result<guarded::Buffer> readKeyText(Env& env, const std::string& keyFile, std::size_t& size) {
  return guarded::Buffer::Make(kMaxKeyFileSize + 1, [&](std::span<std::uint8_t> out) -> Status {
    QV_ASSIGN_OR_RETURN(size, env.readInto(keyFile, out));
    return {};
  });
}

Result<LoadedKey> loadKey(std::string_view text, const std::string& keyFile) {
  if (text.size() > kMaxKeyFileSize) {
    return FailWrap("privkey load",
                    Error(fmt::format("key file is longer than {} bytes", kMaxKeyFileSize)));
  }
  const std::string_view digits = TrimSpace(text);
  QV_ASSIGN_OR_RETURN_WRAP(std::size_t size, checkHex(digits), "privkey decode");
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Buffer raw,
                           guarded::Buffer::Make(size,
                                                 [digits](std::span<std::uint8_t> out) {
                                                   decodeHexInto(digits, out);
                                                   return Status{};
                                                 }),
                           "privkey load");
  QV_ASSIGN_OR_RETURN_WRAP(PrivateKey priv, PrivateKey::FromBuffer(std::move(raw)), "privkey load");
  return loaded(std::move(priv), /*generated=*/false, keyFile);
}

Result<LoadedKey> generateKey(Env& env, const std::string& keyFile) {
  bool randFailed = false;
  Result<guarded::Buffer> raw =
      guarded::Buffer::Make(kX25519KeySize, [&](std::span<std::uint8_t> out) -> Status {
        if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
          randFailed = true;
          return Fail(opensslError("RAND_bytes"));
        }
        return {};
      });
  if (!raw) return FailWrap(randFailed ? "keygen rand" : "keygen", std::move(raw).error());

  // The file's content, formatted in guarded memory: 64 digits and a line
  // feed.
  QV_ASSIGN_OR_RETURN_WRAP(
      guarded::Buffer text,
      guarded::Buffer::Make(2 * kX25519KeySize + 1,
                            [&](std::span<std::uint8_t> out) {
                              std::span<char> chars(reinterpret_cast<char*>(out.data()),
                                                    out.size());
                              encodeHexInto(raw->bytes(), chars.first(2 * kX25519KeySize));
                              chars.back() = '\n';
                              return Status{};
                            }),
      "keygen");
  QV_ASSIGN_OR_RETURN_WRAP(PrivateKey priv, PrivateKey::FromBuffer(std::move(*raw)), "keygen");
  const std::string keyDir = path::Dir(keyFile);
  QV_RETURN_IF_ERROR_WRAP(env.makeDirs(keyDir, 0700), "mkdir keydir");

  // Exclusive creation: whatever appeared at the path since the read (a
  // file, a symlink) is left alone rather than replaced by a new key.
  QV_RETURN_IF_ERROR_WRAP(fs::WriteNewFile(env, keyFile, asText(text.bytes()), 0600),
                          "write privkey");
  // The operator deploys the public key once it is reported: its file must
  // not vanish in a crash after that. One whose name cannot be made durable
  // goes, so that the next start makes and reports a new one.
  if (Status durable = env.syncDir(keyDir); !durable) {
    (void)env.remove(keyFile);
    return FailWrap("write privkey", std::move(durable).error());
  }
  return loaded(std::move(priv), /*generated=*/true, keyFile);
}

}  // namespace

Result<LoadedKey> loadOrGenKey(const std::string& keyFile, Env& env) {
  std::size_t size = 0;
  Result<guarded::Buffer> text = readKeyText(env, keyFile, size);
  if (text) return loadKey(asText(text->bytes().first(size)), keyFile);
  // Only a missing file is made anew: a key that exists but cannot be read
  // right now must not be replaced by a fresh one.
  if (!text.error().Is(std::errc::no_such_file_or_directory)) {
    return FailWrap("read privkey", std::move(text).error());
  }
  return generateKey(env, keyFile);
}

}  // namespace quorvel::reader
