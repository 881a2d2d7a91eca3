// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/official.h"

#include <netdb.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/cpu_limit.h"

namespace quorvel::loopback {
namespace {

// Rows of 200 random bytes, sorted with a cache of a few pages: about 4 MB
// that the sorter must write out.
constexpr int kSortRows = 20000;

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

Error sqliteError(std::string_view what, sqlite3* db) {
  return Error(fmt::format("{}: {}", what, db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

Status exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(sqliteError(sql, db));
  return {};
}

// The text of the first column of the first row of `sql`.
Result<std::string> firstText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    return Fail(sqliteError(sql, db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  if (sqlite3_step(raw) != SQLITE_ROW) return Fail(sqliteError(sql, db));
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

// A store in WAL mode, as the official client keeps its reply SURBs and
// gateway registrations.
Result<Db> openStore(const std::string& path) {
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (opened != SQLITE_OK) return Fail(sqliteError("open " + path, raw));
  QV_ASSIGN_OR_RETURN(std::string mode, firstText(raw, "PRAGMA journal_mode=WAL"));
  if (mode != "wal") return Fail(fmt::format("{}: journal mode {}, not wal", path, mode));
  QV_RETURN_IF_ERROR(
      exec(raw, "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, data BLOB)"));
  QV_RETURN_IF_ERROR(exec(raw, "INSERT INTO entries(data) VALUES(randomblob(64))"));
  return db;
}

// A sort larger than the page cache, which SQLite spills to a file in
// SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp or /tmp.
Status spillSort(sqlite3* db) {
  QV_RETURN_IF_ERROR(exec(db, "PRAGMA temp_store=FILE; PRAGMA cache_size=8"));
  const std::string sql = fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
      "SELECT i FROM n ORDER BY randomblob(200)",
      kSortRows);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    return Fail(sqliteError("sort", db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  int rows = 0;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) ++rows;
  if (step != SQLITE_DONE) return Fail(sqliteError("sort through a temporary file", db));
  if (rows != kSortRows) return Fail(fmt::format("sort: {} rows of {}", rows, kSortRows));
  return exec(db, "PRAGMA cache_size=-2000");
}

// The roots a TLS client trusts: SSL_CERT_FILE, else the system's bundle.
Result<int> tlsRoots() {
  const char* named = std::getenv(X509_get_default_cert_file_env());
  const std::string file =
      named != nullptr && *named != '\0' ? named : X509_get_default_cert_file();
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), X509_STORE_free);
  if (!store || X509_STORE_load_file(store.get(), file.c_str()) != 1)
    return Fail(fmt::format("TLS roots: cannot read {}", file));
  const int roots = sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get()));
  if (roots <= 0) return Fail(fmt::format("TLS roots: none in {}", file));
  return roots;
}

// A file that is there must be readable: a stat needs no rights, an open does.
Status readableWhereItIs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  std::ifstream in(path);
  if (!in) return Fail(Error::Sys("open", path, errno));
  return {};
}

// A name looked up as the client's HTTP stack does, offline: localhost,
// through the resolver's configuration.
Status lookUpName() {
  for (const char* config : {"/etc/nsswitch.conf", "/etc/hosts", "/etc/resolv.conf"})
    QV_RETURN_IF_ERROR(readableWhereItIs(config));
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo("localhost", "443", &hints, &found); rc != 0)
    return Fail(fmt::format("look up localhost: {}", ::gai_strerror(rc)));
  ::freeaddrinfo(found);
  return {};
}

struct Workers {
  int threads = 1;
  int cpus = 1;
  std::string limit = "none";
};

// As Rust's available_parallelism: the CPUs this process may run on, less
// when its control group allows less time.
Result<Workers> sizeWorkers() {
  Workers w;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) w.cpus = CPU_COUNT(&set);
  w.threads = std::max(1, w.cpus);
  std::string unreadable;
  const std::optional<double> quota = CpuQuota(CpuLimitFiles(), &unreadable);
  if (!unreadable.empty()) return Fail("control group CPU limit: " + unreadable);
  if (quota) {
    w.limit = fmt::format("{:.2f}", *quota);
    w.threads = std::clamp(static_cast<int>(std::ceil(*quota)), 1, w.threads);
  }
  return w;
}

// Each worker reads the store through a connection of its own, as the
// client's tasks do.
Status runWorkers(const std::string& store, int threads) {
  std::vector<std::string> failed(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&store, &failed, i] {
      sqlite3* raw = nullptr;
      sqlite3_open_v2(store.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
      Db db(raw);
      if (auto counted = firstText(raw, "SELECT count(*) FROM entries"); !counted)
        failed[static_cast<std::size_t>(i)] = counted.error().message();
    });
  }
  for (std::thread& t : pool) t.join();
  for (const std::string& f : failed)
    if (!f.empty()) return Fail("worker: " + f);
  return {};
}

class Stores : public OfficialState {
 public:
  const std::string& Summary() const override { return summary_; }

  Db replies, gateways;
  std::string summary_;
};

}  // namespace

Result<std::unique_ptr<OfficialState>> BehaveAsOfficial(const std::string& clientDir) {
  auto state = std::make_unique<Stores>();
  QV_RETURN_IF_ERROR(readableWhereItIs(clientDir + "/config/config.toml"));
  QV_ASSIGN_OR_RETURN(state->replies, openStore(clientDir + "/data/persistent_reply_store.sqlite"));
  QV_ASSIGN_OR_RETURN(state->gateways,
                      openStore(clientDir + "/data/gateways_registrations.sqlite"));
  QV_RETURN_IF_ERROR(spillSort(state->replies.get()));
  QV_ASSIGN_OR_RETURN(const int roots, tlsRoots());
  QV_RETURN_IF_ERROR(lookUpName());
  QV_ASSIGN_OR_RETURN(const Workers workers, sizeWorkers());
  QV_RETURN_IF_ERROR(
      runWorkers(clientDir + "/data/persistent_reply_store.sqlite", workers.threads));
  state->summary_ = fmt::format(
      "official client's mode: stores in WAL, {} rows sorted through a temporary file, {} TLS "
      "roots, localhost resolved, {} worker threads ({} CPUs, control group limit {})",
      kSortRows, roots, workers.threads, workers.cpus, workers.limit);
  return std::unique_ptr<OfficialState>(std::move(state));
}

}  // namespace quorvel::loopback
