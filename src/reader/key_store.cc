/*
 * Loads the reader's private key from its hex key file, or makes and writes a new one when the
 * file is missing. loadOrGenKey reads the file and passes its text to loadKey. loadKey decodes the
 * hex, copies it into a guarded buffer and builds the PrivateKey from that buffer. Only a missing
 * file leads to generateKey, which draws random bytes, writes them as hex by exclusive creation
 * and logs what the operator must do next.
 */
#include "reader/key_store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <system_error>
#include <vector>

#include "common/fs.h"
#include "common/guarded.h"
#include "common/path.h"
#include "common/text.h"
#include "reader/crypto_primitives.h"
#include "reader/key_text.h"

namespace quorvel::reader {
namespace {

void logPublicKey(const Hooks& hooks, const PrivateKey& priv) {
  hooks.logf("Public key (deploy in quorvel-server): {}", encodeHex(priv.PublicKey()));
}

Result<PrivateKey> loadKey(std::string_view text, const std::string& keyFile, const Hooks& hooks) {
  // Spaces around the text, such as the newline generateKey writes after the digits, are trimmed
  // before decoding; a bad digit fails as "privkey decode", a bad key as "privkey load".
  QV_ASSIGN_OR_RETURN_WRAP(std::vector<std::uint8_t> raw, decodeHex(TrimSpace(text)),
                           "privkey decode");
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Buffer keyBuf, guarded::Buffer::FromBytes(raw), "privkey load");
  Result<PrivateKey> priv = PrivateKey::FromBytes(keyBuf.bytes());
  // The guarded copy is destroyed before the result is checked, so it goes whether or not
  // FromBytes accepted the bytes.
  keyBuf.Destroy();
  if (!priv) return FailWrap("privkey load", std::move(priv).error());

  hooks.logf("Loaded private key from {}", keyFile);
  logPublicKey(hooks, *priv);
  return priv;
}

Result<PrivateKey> generateKey(const std::string& keyFile, const Hooks& hooks) {
  std::array<std::uint8_t, kX25519KeySize> rawPriv{};
  if (RAND_bytes(rawPriv.data(), static_cast<int>(rawPriv.size())) != 1) {
    // The array may already hold some random bytes; they are wiped before the failure returns.
    OPENSSL_cleanse(rawPriv.data(), rawPriv.size());
    return FailWrap("keygen rand", opensslError("RAND_bytes"));
  }
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Buffer keyBuf, guarded::Buffer::FromBytes(rawPriv), "keygen");
  QV_ASSIGN_OR_RETURN_WRAP(PrivateKey priv, PrivateKey::FromBytes(keyBuf.bytes()), "keygen");
  // The key directory is made (0700) before the file, since the exclusive write does not create
  // parents.
  QV_RETURN_IF_ERROR_WRAP(fs::MkdirAll(path::Dir(keyFile), 0700), "mkdir keydir");

  // Exclusive creation: whatever appeared at the path since the read (a
  // file, a symlink) is left alone rather than replaced by a new key.
  std::string text = encodeHex(keyBuf.bytes()) + "\n";
  Status written = fs::WriteNewFile(keyFile, text, 0600);
  // The hex text is wiped before the write's outcome is looked at, so it goes on failure too.
  OPENSSL_cleanse(text.data(), text.size());
  keyBuf.Destroy();
  if (!written) return FailWrap("write privkey", std::move(written).error());

  hooks.logf("Generated new private key -> {}", keyFile);
  logPublicKey(hooks, priv);
  hooks.logf("  Set QUORVEL_PUBKEY_PLACEHOLDER to the public key above in static/crypto.js");
  hooks.logf("  and rebuild the server before accepting submissions.");
  return priv;
}

}  // namespace

Result<PrivateKey> loadOrGenKey(const std::string& keyFile, const Hooks& hooks) {
  Result<std::string> text = fs::ReadFile(keyFile);
  if (text) {
    Result<PrivateKey> priv = loadKey(*text, keyFile, hooks);
    // Wiped after loadKey, whether the key was accepted or not.
    OPENSSL_cleanse(text->data(), text->size());
    return priv;
  }
  // Only a missing file is made anew: a key that exists but cannot be read
  // right now must not be replaced by a fresh one.
  if (!text.error().Is(std::errc::no_such_file_or_directory)) {
    return FailWrap("read privkey", std::move(text).error());
  }
  return generateKey(keyFile, hooks);
}

}  // namespace quorvel::reader
