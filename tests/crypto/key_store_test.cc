// SPDX-License-Identifier: GPL-3.0-or-later
// The key file: the forms that load, the ones that fail, creation, and
// what the reader does when a key file exists but cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fs.h"
#include "common/guarded.h"
#include "reader/instance.h"
#include "reader/keys/envelope.h"
#include "reader/keys/key_store.h"
#include "reader/keys/key_text.h"
#include "reader/keys/seal.h"
#include "tests/storage/fault_fs.h"

namespace quorvel::reader {
namespace {

// RFC 7748 section 6.1, Alice.
const std::string kHex = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
// The public key that kHex must load to, compared as lower-case hex.
const std::string kPub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
// Prefix of the second report line, the one that carries the public key.
const std::string kPubLine = "Public key (deploy in quorvel-server): ";

// Upper-cases a copy; the lambda takes unsigned char so that bytes above 0x7f never reach toupper
// as negative values.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// lstat describes a symlink itself, not its target; the mask keeps the permission bits plus
// setuid, setgid and sticky, so 0700 means exactly that.
mode_t modeOf(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Each test works in a fresh temporary directory, collects the log lines of key reports, and must
// free every guarded buffer it makes.
class KeyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before any key is loaded, so every guarded buffer a test makes, keys included, must be
    // freed by TearDown.
    liveAtStart_ = guarded::LiveCount();
    std::string tmpl = (std::filesystem::temp_directory_path() / "keystore-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // Only Log events are kept; other event kinds are ignored.
    hooks_.sink = [this](const Event& e) {
      if (const auto* log = std::get_if<event::Log>(&e)) logs_.push_back(log->line);
    };
  }
  void TearDown() override {
    EXPECT_EQ(guarded::LiveCount(), liveAtStart_);
    (void)fs::RemoveAll(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& p, const std::string& content) {
    ASSERT_TRUE(fs::WriteNewFile(p, content, 0600));
  }
  // The key, with what the start reports of it in logs_.
  Result<PrivateKey> load(const std::string& keyFile, Env& env = Env::Default()) {
    // Cleared first, so logs_ holds only this load's report; a failed load leaves it empty.
    logs_.clear();
    Result<LoadedKey> loaded = loadOrGenKey(keyFile, env);
    // On failure reportKey is never called, which is why the refused forms expect no log lines.
    if (!loaded) return Fail(std::move(loaded).error());
    EXPECT_EQ(loaded->path, keyFile);
    // The loaded key's public half must match the hex it carries for reporting.
    EXPECT_EQ(loaded->publicKeyHex, encodeHex(loaded->key.PublicKey()));
    // reportKey sends its lines to hooks_.sink, which fills logs_.
    reportKey(hooks_, *loaded);
    return std::move(loaded->key);
  }

  std::string dir_;
  Hooks hooks_;
  std::vector<std::string> logs_;
  std::size_t liveAtStart_ = 0;
};

TEST_F(KeyStore, AcceptedForms) {
  // Upper-cases every even position, so the case changes between the two digits of each byte.
  std::string mixed = kHex;
  for (std::size_t i = 0; i < mixed.size(); i += 2)
    mixed[i] = static_cast<char>(std::toupper(mixed[i]));
  // Padding around the key is accepted: ASCII white space, CRLF, Unicode spaces encoded as UTF-8,
  // and padding up to exactly kMaxKeyFileSize bytes.
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"as written", kHex + "\n"},
      {"no line end", kHex},
      {"upper case", upper(kHex) + "\n"},
      {"mixed case", mixed},
      {"CRLF", kHex + "\r\n"},
      {"spaces and blank lines", "\n \t\n  " + kHex + "  \n\n\v\f"},
      {"U+00A0 and U+0085", "\u00a0" + kHex + "\u0085\u00a0\n"},
      {"wide spaces", "\u3000\u2028" + kHex + "\u200a\u205f"},
      {"as long as a key file may be", kHex + std::string(kMaxKeyFileSize - kHex.size(), ' ')},
  };
  for (const auto& [name, content] : forms) {
    SCOPED_TRACE(name);
    // The prefix is logs_.size(), 0 for the first form and 2 after each successful load; the form
    // names keep the file names unique.
    std::string keyFile = path(std::to_string(logs_.size()) + name);
    write(keyFile, content);
    Result<PrivateKey> k = load(keyFile);
    ASSERT_TRUE(k) << k.error().message();
    EXPECT_EQ(encodeHex(k->PublicKey()), kPub);
    // A load reports exactly two lines: the path and the public key.
    EXPECT_EQ(logs_,
              (std::vector<std::string>{"Loaded private key from " + keyFile, kPubLine + kPub}));
    // Loading never rewrites the file, whatever padding it carries.
    EXPECT_EQ(fs::ReadFile(keyFile).value(), content);
  }

  // Sixty-four '0' digits load like any other key rather than being refused, and give a fixed
  // public key.
  write(path("zeros"), std::string(64, '0'));
  Result<PrivateKey> zeros = load(path("zeros"));
  ASSERT_TRUE(zeros) << zeros.error().message();
  EXPECT_EQ(encodeHex(zeros->PublicKey()),
            "2fe57da347cd62431528daac5fbb290730fff684afc4cfc2ed90995f58cb3b74");
}

TEST_F(KeyStore, RefusedForms) {
  // Size errors count decoded bytes after white space is dropped, so a file of white space alone
  // reports 0 rather than a decode error.
  const std::string wrongSize = "privkey load: x25519: private key must be 32 bytes, got ";
  const std::vector<std::pair<std::string, std::string>> forms = {
      {kHex.substr(0, 62), wrongSize + "31"},
      {kHex + "ab", wrongSize + "33"},
      {"", wrongSize + "0"},
      {" \r\n\t\u00a0\n", wrongSize + "0"},
      {kHex.substr(0, 63), "privkey decode: hex: odd length hex string"},
      {kHex.substr(0, 62) + "g", "privkey decode: hex: invalid byte: U+0067 'g'"},
      {"0x" + kHex, "privkey decode: hex: invalid byte: U+0078 'x'"},
      {kHex.substr(0, 32) + " " + kHex.substr(32), "privkey decode: hex: invalid byte: U+0020 ' '"},
      // A lone 0x85 byte is not UTF-8, so not the white space U+0085.
      {kHex + "\x85", "privkey decode: hex: invalid byte: U+0085"},
      // Longer than any key file, whatever the bytes beyond the limit.
      {kHex + std::string(kMaxKeyFileSize - kHex.size() + 1, '\n'),
       "privkey load: key file is longer than 4096 bytes"},
      {std::string(kMaxKeyFileSize + 1, 'g'), "privkey load: key file is longer than 4096 bytes"},
  };
  // n numbers the files bad0, bad1 and so on, one per form.
  int n = 0;
  for (const auto& [content, message] : forms) {
    SCOPED_TRACE(message);
    std::string keyFile = path("bad" + std::to_string(n++));
    write(keyFile, content);
    Result<PrivateKey> k = load(keyFile);
    ASSERT_FALSE(k);
    // Each form fails with its exact message; the U+ notation and the quoted character show which
    // byte stopped the decode.
    EXPECT_EQ(k.error().message(), message);
    // Every refusal wraps an underlying cause.
    EXPECT_NE(k.error().cause(), nullptr);
    EXPECT_TRUE(logs_.empty());
    // A refused file is never replaced by a new key.
    EXPECT_EQ(fs::ReadFile(keyFile).value(), content);  // never replaced
  }
}

TEST_F(KeyStore, CreatesKeyThenLoadsTheSame) {
  // Both missing directory levels must be created by the load.
  const std::string keyFile = path("a/b/privkey.hex");
  Result<PrivateKey> made = load(keyFile);
  ASSERT_TRUE(made) << made.error().message();
  // The directories are made 0700 and the key 0600, checked without following symlinks.
  EXPECT_EQ(modeOf(path("a")), 0700u);
  EXPECT_EQ(modeOf(path("a/b")), 0700u);
  EXPECT_EQ(modeOf(keyFile), 0600u);

  std::string content = fs::ReadFile(keyFile).value();
  // 65 bytes: 64 lower-case hex digits and one newline.
  ASSERT_EQ(content.size(), 65u);
  EXPECT_EQ(content.back(), '\n');
  EXPECT_TRUE(std::all_of(content.begin(), content.end() - 1,
                          [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }));

  const std::string pubHex = encodeHex(made->PublicKey());
  // The file's own hex, decoded and turned into a key here, must give the public key that load
  // returned.
  EXPECT_EQ(pubHex,
            encodeHex(PrivateKey::FromBytes(*decodeHex(content.substr(0, 64)))->PublicKey()));
  // A new key reports five lines: path, public key and three instructions.
  EXPECT_EQ(logs_,
            (std::vector<std::string>{
                "Generated new private key -> " + keyFile,
                kPubLine + pubHex,
                "  Set QUORVEL_PUBKEY_PLACEHOLDER to the public key above in static/crypto.js",
                "  and rebuild the server before accepting submissions.",
                "  Back up " + keyFile +
                    " now, offline: losing it loses every submission sent to this key.",
            }));

  // The second load reads the existing file instead of generating, and leaves its content
  // untouched.
  Result<PrivateKey> loaded = load(keyFile);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(logs_,
            (std::vector<std::string>{"Loaded private key from " + keyFile, kPubLine + pubHex}));
  EXPECT_EQ(fs::ReadFile(keyFile).value(), content);

  // What the operator deploys from the log opens with the key loaded later.
  std::vector<std::uint8_t> deployed = *decodeHex(logs_[1].substr(kPubLine.size()));
  // Sealing to the hex taken from the log line and opening with the reloaded key ties the report
  // to the file.
  Result<std::string> opened = decryptMessage(Seal(deployed, "to the logged key").value(), *loaded);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(*opened, "to the logged key");
}

TEST_F(KeyStore, BareFileNameGoesIntoWorkingDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // A bare name resolves against the working directory, so the test changes into dir_.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  Result<PrivateKey> k = load("privkey.hex");
  // The old directory is restored before any check on k, so a failed load cannot leave later tests
  // running in dir_.
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(k) << k.error().message();
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    entries.push_back(e.path().filename());
  // Only the key file exists: no temporary or extra entry is left beside it.
  EXPECT_EQ(entries, std::vector<std::string>{"privkey.hex"});
  // The log names the path as given, not made absolute.
  EXPECT_EQ(logs_.at(0), "Generated new private key -> privkey.hex");
}

TEST_F(KeyStore, UnreadableKeyFileIsNotReplaced) {
  // A directory stands for any entry that exists but cannot be read
  // (permissions mean nothing to root).
  const std::string keyFile = path("privkey.hex");
  // A directory at the key path exists but cannot be read as a file.
  ASSERT_EQ(::mkdir(keyFile.c_str(), 0700), 0);
  Result<PrivateKey> k = load(keyFile);
  ASSERT_FALSE(k);
  EXPECT_TRUE(k.error().message().starts_with("read privkey: ")) << k.error().message();
  // The read fails with is_a_directory, and the error keeps that code for Is to match.
  EXPECT_TRUE(k.error().Is(std::errc::is_a_directory));
  EXPECT_TRUE(std::filesystem::is_directory(keyFile));
  // Nothing was created inside it.
  EXPECT_TRUE(std::filesystem::is_empty(keyFile));
  EXPECT_TRUE(logs_.empty());
}

TEST_F(KeyStore, CreationFailures) {
  // A dangling symlink reads as missing; the new key must not be written
  // through it, and a missing directory behind one cannot be made.
  ASSERT_EQ(::symlink(path("elsewhere").c_str(), path("privkey.hex").c_str()), 0);
  // keydir points to a missing target, so the key's directory cannot be made through it.
  ASSERT_EQ(::symlink(path("nowhere").c_str(), path("keydir").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {path("privkey.hex"), "write privkey: "},
      {path("keydir/privkey.hex"), "mkdir keydir: "},
  };
  for (const auto& [keyFile, prefix] : cases) {
    SCOPED_TRACE(keyFile);
    Result<PrivateKey> k = load(keyFile);
    ASSERT_FALSE(k);
    EXPECT_TRUE(k.error().message().starts_with(prefix)) << k.error().message();
    // Both fail as file_exists: the symlink occupies the path even though nothing exists behind
    // it.
    EXPECT_TRUE(k.error().Is(std::errc::file_exists)) << k.error().message();
    EXPECT_TRUE(logs_.empty());
  }
  // Neither symlink target was created.
  EXPECT_FALSE(std::filesystem::exists(path("elsewhere")));
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
}

// A new key whose file cannot be written whole and made durable is no key:
// nothing is left at its path for the next start to load unannounced, and
// nothing is reported.
TEST_F(KeyStore, FailedWriteLeavesNoKeyFile) {
  // One failing operation per pass, across the whole write: open, write, file sync, close and
  // directory sync.
  for (const char* op : {"open", "writeAll", "sync", "close", "syncDir"}) {
    SCOPED_TRACE(op);
    // A fresh FaultFs each pass, so only the named operation fails.
    testing::FaultFs env;
    env.failOps = {op};
    // Each operation gets its own directory, so a leftover from one pass cannot meet the next.
    const std::string keyFile = path(std::string(op) + "/privkey.hex");
    Result<PrivateKey> k = load(keyFile, env);
    ASSERT_FALSE(k);
    EXPECT_TRUE(k.error().message().starts_with("write privkey: injected ")) << k.error().message();
    // Injected faults carry io_error.
    EXPECT_TRUE(k.error().Is(std::errc::io_error));
    EXPECT_TRUE(logs_.empty());
    // Even when the fault comes after the bytes were written, as with sync, close or syncDir, no
    // file is left at the path.
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    // With the default Env the same path then yields a new key.
    EXPECT_TRUE(load(keyFile)) << "the next start makes a key";
    // load cleared logs_, so its first line is this second load's report of a generated key.
    EXPECT_EQ(logs_.at(0), "Generated new private key -> " + keyFile);
  }
}

}  // namespace
}  // namespace quorvel::reader
