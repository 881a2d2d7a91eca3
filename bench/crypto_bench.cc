// SPDX-License-Identifier: GPL-3.0-or-later
// Opening envelopes of 1 KiB, 1 MiB and 24 MiB with decryptMessage, each
// next to the bare OpenSSL calls for the same steps on the same bytes, with
// the key in OpenSSL's ordinary key object: X25519 derive, HKDF-SHA256,
// AES-256-GCM open into a fresh output buffer. The difference is what the
// envelope code adds (X25519 on libsodium from the guarded key, the guarded
// scratch area, checks, the result string).
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/guarded.h"
#include "reader/keys/envelope.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"

namespace {

using quorvel::reader::PrivateKey;

std::array<std::uint8_t, 32> readerKeyBytes() {
  std::array<std::uint8_t, 32> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return raw;
}

PrivateKey readerKey() { return *PrivateKey::FromBytes(readerKeyBytes()); }

std::string envelopeOf(const PrivateKey& key, std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 131 + 7);
  return *quorvel::reader::Seal(key.PublicKey(), text);
}

void decryptMessage(benchmark::State& state, std::size_t size) {
  const PrivateKey key = readerKey();
  const std::string env = envelopeOf(key, size);
  for (auto _ : state) {
    auto text = quorvel::reader::decryptMessage(env, key);
    if (!text) state.SkipWithError(text.error().message().c_str());
    benchmark::DoNotOptimize(text->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The same work with nothing but OpenSSL: algorithms fetched once, no
// checks beyond OpenSSL's return codes, no guarded memory.
void rawOpenSSL(benchmark::State& state, std::size_t size) {
  const PrivateKey key = readerKey();
  const std::string env = envelopeOf(key, size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(env.data());
  const std::array<std::uint8_t, 32> raw = readerKeyBytes();
  EVP_PKEY* priv = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw.data(), raw.size());
  EVP_KDF* hkdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  EVP_CIPHER* gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  static const unsigned char salt[32] = {};
  static const char info[] = "quorvel-v1";
  bool ok = true;
  for (auto _ : state) {
    unsigned char shared[32], aesKey[32];
    std::size_t sharedLen = sizeof shared;
    EVP_PKEY* eph = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes + 33, 32);
    EVP_PKEY_CTX* dh = EVP_PKEY_CTX_new_from_pkey(nullptr, priv, nullptr);
    ok &= EVP_PKEY_derive_init(dh) > 0 && EVP_PKEY_derive_set_peer(dh, eph) > 0 &&
          EVP_PKEY_derive(dh, shared, &sharedLen) > 0;
    EVP_PKEY_CTX_free(dh);
    EVP_PKEY_free(eph);

    EVP_KDF_CTX* kdf = EVP_KDF_CTX_new(hkdf);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared, sizeof shared),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(salt),
                                          sizeof salt),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info),
                                          sizeof info - 1),
        OSSL_PARAM_construct_end(),
    };
    ok &= EVP_KDF_derive(kdf, aesKey, sizeof aesKey, params) > 0;
    EVP_KDF_CTX_free(kdf);

    std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
    int outLen = 0, finalLen = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ok &= EVP_DecryptInit_ex2(ctx, gcm, aesKey, bytes + 65, nullptr) > 0 &&
          EVP_DecryptUpdate(ctx, out.get(), &outLen, bytes + 77, static_cast<int>(size)) > 0 &&
          EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16,
                              const_cast<unsigned char*>(bytes + 77 + size)) > 0 &&
          EVP_DecryptFinal_ex(ctx, out.get() + outLen, &finalLen) > 0;
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.get());
  }
  if (!ok) state.SkipWithError("OpenSSL step failed");
  EVP_CIPHER_free(gcm);
  EVP_KDF_free(hkdf);
  EVP_PKEY_free(priv);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// One guarded buffer made and destroyed, for comparison with the scratch
// lease below.
void guardedBuffer(benchmark::State& state) {
  for (auto _ : state) {
    std::array<std::uint8_t, 32> secret{1};
    auto buf = quorvel::guarded::Buffer::FromBytes(secret);
    if (!buf) state.SkipWithError(buf.error().message().c_str());
    benchmark::DoNotOptimize(buf->bytes().data());
  }
}

// One lease of the thread's scratch area, written and wiped: what
// decryptMessage takes per call for the shared value and the AES key.
void scratchLease(benchmark::State& state) {
  for (auto _ : state) {
    auto scratch = quorvel::guarded::Scratch::Lease();
    if (!scratch) state.SkipWithError(scratch.error().message().c_str());
    scratch->bytes()[0] = 1;
    benchmark::DoNotOptimize(scratch->bytes().data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registered size by size, so that each pair stands together in the output.
  const std::vector<std::pair<std::string, std::size_t>> sizes = {{"1KiB", std::size_t{1} << 10},
                                                                  {"1MiB", std::size_t{1} << 20},
                                                                  {"24MiB", std::size_t{24} << 20}};
  for (const auto& [name, size] : sizes) {
    benchmark::RegisterBenchmark(("Envelope/" + name + "/decryptMessage").c_str(), decryptMessage,
                                 size);
    benchmark::RegisterBenchmark(("Envelope/" + name + "/rawOpenSSL").c_str(), rawOpenSSL, size);
  }
  benchmark::RegisterBenchmark("Envelope/guardedBuffer", guardedBuffer);
  benchmark::RegisterBenchmark("Envelope/scratchLease", scratchLease);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
