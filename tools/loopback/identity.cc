// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/identity.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::loopback {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

constexpr const char* kConfigFile = "config/config.toml";
constexpr const char* kIdentityKey = "data/private_identity.pem";
constexpr const char* kIdentityPub = "data/public_identity.pem";
constexpr const char* kEncryptionKey = "data/private_encryption.pem";
constexpr const char* kEncryptionPub = "data/public_encryption.pem";
constexpr const char* kGatewayPub = "data/gateway_identity.pem";

Error opensslError(std::string_view what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  char buf[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  return Error(fmt::format("{}: {}", what, buf));
}

Result<Pkey> generate(const char* type) {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
  if (!key) return Fail(opensslError(fmt::format("generate {} key", type)));
  return key;
}

Result<std::string> toPem(EVP_PKEY* key, bool withPrivate) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio) return Fail(opensslError("BIO_new"));
  int ok = withPrivate
               ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
               : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) return Fail(opensslError("PEM encode"));
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

Result<Pkey> readPem(const std::string& file, bool isPrivate, const char* type) {
  QV_ASSIGN_OR_RETURN(std::string pem, fs::ReadFile(file));
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return Fail(opensslError("BIO_new_mem_buf"));
  Pkey key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                     : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return Fail(opensslError(fmt::format("read {}", file)));
  if (EVP_PKEY_is_a(key.get(), type) != 1) {
    return Fail(fmt::format("{} does not hold an {} key", file, type));
  }
  return key;
}

Result<std::string> rawPublic(EVP_PKEY* key) {
  std::string raw(32, '\0');
  std::size_t len = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1 ||
      len != raw.size()) {
    return Fail(opensslError("raw public key"));
  }
  return raw;
}

// A TOML basic string.
std::string tomlString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      out += fmt::format("\\u{:04X}", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Status validateId(const std::string& id) {
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) {
    return Fail(fmt::format("invalid client id {}", Quote(id)));
  }
  return {};
}

Status writeIdentity(const std::string& dir, const std::string& id) {
  QV_RETURN_IF_ERROR(fs::MkdirAll(path::Join({dir, "config"}), 0700));
  QV_RETURN_IF_ERROR(fs::MkdirAll(path::Join({dir, "data"}), 0700));
  QV_ASSIGN_OR_RETURN(Pkey identity, generate("ED25519"));
  QV_ASSIGN_OR_RETURN(Pkey encryption, generate("X25519"));
  // Stands for the gateway a real client registers with; only its public
  // key is kept, as a real client keeps it.
  QV_ASSIGN_OR_RETURN(Pkey gateway, generate("ED25519"));
  struct File {
    const char* name;
    EVP_PKEY* key;
    bool isPrivate;
  };
  for (const File& f :
       {File{kIdentityKey, identity.get(), true}, File{kIdentityPub, identity.get(), false},
        File{kEncryptionKey, encryption.get(), true}, File{kEncryptionPub, encryption.get(), false},
        File{kGatewayPub, gateway.get(), false}}) {
    QV_ASSIGN_OR_RETURN(std::string pem, toPem(f.key, f.isPrivate));
    QV_RETURN_IF_ERROR(fs::WriteNewFile(path::Join({dir, f.name}), pem, 0600));
  }
  std::string config = fmt::format(
      "# quorvel loopback client: a local stand-in for nym-client. Messages reach\n"
      "# it only through its mailbox on this machine, never through the Nym mixnet.\n"
      "[client]\n"
      "id = {}\n"
      "kind = \"quorvel-loopback\"\n",
      tomlString(id));
  return fs::WriteNewFile(path::Join({dir, kConfigFile}), config, 0600);
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

Result<std::string> NymHome() {
  for (const char* name : {"NYM_HOME_DIR", "HOME"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return std::string(v);
  }
  return Fail("neither NYM_HOME_DIR nor HOME is set");
}

std::string ClientDir(const std::string& home, const std::string& id) {
  return path::Join({home, ".nym", "clients", id});
}

Result<InitOutcome> InitIdentity(const std::string& home, const std::string& id) {
  QV_RETURN_IF_ERROR(validateId(id));
  std::string clients = path::Join({home, ".nym", "clients"});
  std::string dir = ClientDir(home, id);
  if (exists(path::Join({dir, kConfigFile}))) return InitOutcome::kExisted;
  QV_RETURN_IF_ERROR(fs::MkdirAll(clients, 0700));

  // Built aside and renamed into place: an interrupted init leaves no
  // identity that looks complete.
  std::string staging = path::Join({clients, "." + id + ".init-XXXXXX"});
  if (::mkdtemp(staging.data()) == nullptr) return Fail(Error::Sys("mkdtemp", staging, errno));
  if (Status written = writeIdentity(staging, id); !written) {
    (void)fs::RemoveAll(staging);
    return Fail(std::move(written).error());
  }
  if (std::rename(staging.c_str(), dir.c_str()) != 0) {
    int err = errno;
    (void)fs::RemoveAll(staging);
    // Another init won the race, or something else holds the name.
    if ((err == EEXIST || err == ENOTEMPTY) && exists(path::Join({dir, kConfigFile}))) {
      return InitOutcome::kExisted;
    }
    return Fail(Error::Sys("rename", dir, err));
  }
  return InitOutcome::kCreated;
}

Result<std::string> LoadIdentity(const std::string& home, const std::string& id) {
  QV_RETURN_IF_ERROR(validateId(id));
  std::string dir = ClientDir(home, id);
  if (!exists(path::Join({dir, kConfigFile}))) {
    return Fail(fmt::format("client {} has not been initialised (no {}): run init first", Quote(id),
                            path::Join({dir, kConfigFile})));
  }
  QV_ASSIGN_OR_RETURN(Pkey identity, readPem(path::Join({dir, kIdentityKey}), true, "ED25519"));
  QV_ASSIGN_OR_RETURN(Pkey encryption, readPem(path::Join({dir, kEncryptionKey}), true, "X25519"));
  QV_ASSIGN_OR_RETURN(Pkey gateway, readPem(path::Join({dir, kGatewayPub}), false, "ED25519"));
  std::string recipient;
  for (EVP_PKEY* k : {identity.get(), encryption.get(), gateway.get()}) {
    QV_ASSIGN_OR_RETURN(std::string raw, rawPublic(k));
    recipient += raw;
  }
  return recipient;
}

}  // namespace quorvel::loopback
