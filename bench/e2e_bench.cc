// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: the real quorvel-reader with the loopback nym-client it
// carries, fed through the loopback mailbox, timed by the reader's own
// console lines.
//
// One reader runs for the whole program, in a private temporary directory
// (HOME, TMPDIR, XDG_RUNTIME_DIR and -data-dir all point there, so the
// mailbox, the key, the client state and the inbox vanish with it).
// Submissions are sealed before the clock starts (the sealing is the
// server's work) and posted with the mailbox library, so no sender process
// start-up is measured. Delivery time is the moment Post() returns, which
// is just after the file was renamed into place.
//
// - BM_EndToEnd/N: N sealed 1 KiB submissions posted back to back; the rate
//   from the first post to the last "New submission" line, each message's
//   latency from its post to its line, and beside them the floor: per
//   submission one X25519 derive plus open(O_CREAT|O_EXCL), write, fsync,
//   close and a directory fsync of the same bytes, measured in the same run.
// - BM_PeakMemory: one sealed submission whose frame is exactly 32 MiB; the
//   VmHWM of the reader's receive side (the process that opens and stores
//   it) before, and after a reset through /proc/<pid>/clear_refs.
// - BM_PeakMemoryAttachment: the same for a 31 MiB frame whose text is a
//   short message and one attachment (Base64 in the text, decoded to a file).
// - BM_WaitingAtStart/N: N submissions like it, of 30 MiB frames, posted
//   while no reader runs; a new reader stores them during its start. Its
//   receive side's VmHWM once all are stored: N = 8 against N = 1 shows whether waiting
//   messages are held at once.
//
// Usage: e2e_bench --reader=PATH [benchmark flags]
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"
#include "reader/keys/key_text.h"
#include "reader/keys/seal.h"
#include "reader/store/submission_text.h"

namespace {

using namespace quorvel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmallText = 1024;
constexpr std::size_t kFrameLimit = 33554432;  // the reader's limit on one frame
constexpr std::size_t kFrameHeader = 10;       // tag, sender-tag flag, u64 length

// Ends the bench at once, from any thread: the reader's line thread may be
// the one that finds the fault.
[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "e2e_bench: %s\n", why.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    die("no free port");
  }
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

long procStatusKiB(pid_t pid, const std::string& field) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  die("no " + field + " for the reader");
}

// CPU time (user + system) of a process so far, in milliseconds.
double cpuMs(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  // Fields after the command: state is the 3rd field, utime the 14th, stime the 15th.
  std::istringstream rest(stat.substr(at + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return 1000.0 * ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// `pid` and all its descendants.
std::vector<pid_t> processTree(pid_t pid) {
  std::vector<pid_t> tree{pid};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::ifstream in(fmt::format("/proc/{}/task/{}/children", tree[i], tree[i]));
    for (pid_t child; in >> child;) tree.push_back(child);
  }
  return tree;
}

std::string exeOf(pid_t pid) {
  std::error_code ec;
  return std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid), ec).string();
}

// CPU time of the reader's own processes (the front end and its receive
// side, both its executable) and of the rest of its tree (nym-client).
struct TreeCpu {
  double reader = 0;
  double client = 0;
};
TreeCpu treeCpuMs(pid_t reader) {
  TreeCpu cpu;
  const std::string exe = exeOf(reader);
  for (pid_t p : processTree(reader)) (exeOf(p) == exe ? cpu.reader : cpu.client) += cpuMs(p);
  return cpu;
}

// The process that opens and stores submissions: the reader's receive
// side, a child running the reader's own executable (the reader itself
// when it has none).
pid_t receiveSidePid(pid_t reader) {
  const std::string exe = exeOf(reader);
  for (pid_t p : processTree(reader)) {
    if (p != reader && exeOf(p) == exe) return p;
  }
  return reader;
}

// This program's environment with HOME, TMPDIR and XDG_RUNTIME_DIR set to
// `dir` and without QUORVEL_DEBUG.
std::vector<std::string> readerEnvironment(const std::string& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view var(*e);
    std::string_view name = var.substr(0, var.find('='));
    if (name == "HOME" || name == "TMPDIR" || name == "XDG_RUNTIME_DIR" ||
        name == "QUORVEL_DEBUG") {
      continue;
    }
    env.emplace_back(var);
  }
  for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
    env.push_back(fmt::format("{}={}", name, dir));
  return env;
}

// The reader as a child process, its standard output read line by line on a
// thread of our own.
class Reader {
 public:
  Reader(const std::string& exe, const std::string& dir) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) die("pipe");
    std::string port = std::to_string(freePort());
    std::string data = dir + "/data";
    std::string err = dir + "/reader.stderr";
    // Everything the child needs is made before the fork: between fork and
    // exec it only calls what is safe there.
    std::vector<std::string> env = readerEnvironment(dir);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dataFlag = "-data-dir", portFlag = "-ws-port", exeArg = exe;
    std::vector<char*> argv{exeArg.data(),   dataFlag.data(), data.data(),
                            portFlag.data(), port.data(),     nullptr};
    pid_ = ::fork();
    if (pid_ < 0) die("fork");
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (e >= 0) ::dup2(e, 2);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    thread_ = std::thread([this] { readLines(); });
  }

  ~Reader() {
    if (pid_ > 0) Stop();
  }

  pid_t pid() const { return pid_; }

  // Waits for a line that begins with `prefix` and returns the rest of it.
  std::string WaitLine(const std::string& prefix) {
    std::unique_lock lock(mu_);
    std::size_t seen = 0;
    auto deadline = Clock::now() + std::chrono::seconds(120);
    for (;;) {
      for (; seen < lines_.size(); ++seen) {
        if (lines_[seen].rfind(prefix, 0) == 0) return lines_[seen].substr(prefix.size());
      }
      if (eof_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
        die("reader never printed \"" + prefix + "\"");
      }
    }
  }

  // The times of the first `n` submission lines from index `from` on.
  std::vector<Clock::time_point> WaitSubmissions(std::size_t from, std::size_t n) {
    return waitFor(stored_, "submissions", from, n);
  }
  // Likewise for the attachment lines.
  std::vector<Clock::time_point> WaitAttachments(std::size_t from, std::size_t n) {
    return waitFor(attached_, "attachments", from, n);
  }

  std::size_t StoredCount() {
    std::lock_guard lock(mu_);
    return stored_.size();
  }
  std::size_t AttachmentCount() {
    std::lock_guard lock(mu_);
    return attached_.size();
  }

  void Stop() {
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    thread_.join();
    ::close(fd_);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "e2e_bench: reader ended with status %d\n", status);
    }
  }

 private:
  std::vector<Clock::time_point> waitFor(const std::vector<Clock::time_point>& times,
                                         const char* what, std::size_t from, std::size_t n) {
    std::unique_lock lock(mu_);
    auto deadline = Clock::now() + std::chrono::seconds(300);
    while (times.size() < from + n) {
      if (eof_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
        die(fmt::format("reader stored {} of {} {}", times.size() - from, n, what));
      }
    }
    return {times.begin() + static_cast<long>(from), times.begin() + static_cast<long>(from + n)};
  }

  void readLines() {
    std::string pending;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      Clock::time_point now = Clock::now();
      pending.append(buf, static_cast<std::size_t>(n));
      std::lock_guard lock(mu_);
      std::size_t start = 0;
      for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = pending.substr(start, nl - start);
        if (line.find("] New submission -> ") != std::string::npos) stored_.push_back(now);
        if (line.rfind("  attachment -> ", 0) == 0) attached_.push_back(now);
        lines_.push_back(std::move(line));
      }
      pending.erase(0, start);
      cv_.notify_all();
    }
    std::lock_guard lock(mu_);
    eof_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::vector<Clock::time_point> stored_;
  std::vector<Clock::time_point> attached_;
  bool eof_ = false;
};

struct Session {
  std::string exe;
  std::string dir;
  std::optional<Reader> reader;
  std::vector<std::uint8_t> pub;
  std::optional<mailbox::Mailbox> box;

  Reader& running() {
    if (!reader) die("no reader runs");
    return *reader;
  }
  mailbox::Mailbox& mailbox() {
    if (!box) die("no mailbox");
    return *box;
  }
};

Session* gSession = nullptr;

void startSession(const std::string& exe) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = fmt::format("{}/e2e_bench.XXXXXX", tmp != nullptr && *tmp ? tmp : "/tmp");
  if (::mkdtemp(tmpl.data()) == nullptr) die("mkdtemp");
  gSession = new Session{exe, tmpl, {}, {}, {}};
  // The mailbox root follows XDG_RUNTIME_DIR; ours lives in the session dir.
  // Set before this program starts a thread of its own.
  ::setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  gSession->reader.emplace(exe, tmpl);
  std::string hex = gSession->running().WaitLine("Public key (deploy in quorvel-server): ");
  std::string addr = gSession->running().WaitLine("Nym inbox address: ");
  gSession->running().WaitLine("Press Ctrl+C to quit.");
  auto pub = reader::decodeHex(hex);
  auto recipient = mailbox::ParseRecipient(addr);
  if (!pub || !recipient) die("cannot read the reader's key or address");
  gSession->pub.assign(pub->begin(), pub->end());
  auto box = mailbox::Mailbox::Open(mailbox::IdentityText(*recipient));
  if (!box) die(box.error().message());
  gSession->box.emplace(std::move(*box));
}

void endSession() {
  if (gSession == nullptr) return;
  gSession->running().Stop();
  std::filesystem::remove_all(gSession->dir);
  delete gSession;
  gSession = nullptr;
}

std::string seal(std::string_view text) {
  auto env = reader::Seal(gSession->pub, text);
  if (!env) die(env.error().message());
  return std::move(*env);
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
}

// The machine's floor for `n` submissions: one X25519 derive plus writing
// and flushing one file and its directory entry each. Seconds.
double floorSeconds(std::size_t n, const std::string& text) {
  EVP_PKEY* a = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  EVP_PKEY* b = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  std::string dir = gSession->dir + "/floor";
  std::filesystem::create_directory(dir);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (a == nullptr || b == nullptr || dfd < 0) die("floor set-up");
  static int round = 0;
  ++round;
  auto t0 = Clock::now();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char shared[32];
    std::size_t len = sizeof shared;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(a, nullptr);
    if (ctx == nullptr || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, b) != 1 ||
        EVP_PKEY_derive(ctx, shared, &len) != 1) {
      die("X25519");
    }
    EVP_PKEY_CTX_free(ctx);
    benchmark::DoNotOptimize(shared);
    std::string name = fmt::format("{}/{}-{}.txt", dir, round, i);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::fsync(dfd) != 0) {
      die("floor write");
    }
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  ::close(dfd);
  EVP_PKEY_free(a);
  EVP_PKEY_free(b);
  std::filesystem::remove_all(dir);
  return s;
}

void BM_EndToEnd(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  std::string text(kSmallText, 'q');
  std::vector<std::string> envelopes;
  envelopes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) envelopes.push_back(seal(text));
  double floorRate = 0, e2eRate = 0, readerCpu = 0, clientCpu = 0;
  std::vector<double> latencies;
  for (auto _ : state) {
    double floor = floorSeconds(n, text);
    pid_t pid = gSession->running().pid();
    const TreeCpu cpu0 = treeCpuMs(pid);
    std::size_t from = gSession->running().StoredCount();
    std::vector<Clock::time_point> posted;
    auto t0 = Clock::now();
    for (const std::string& env : envelopes) {
      if (auto e = gSession->mailbox().Post(env, mailbox::Kind::kMessage); !e)
        die(e.error().message());
      posted.push_back(Clock::now());
    }
    std::vector<Clock::time_point> stored = gSession->running().WaitSubmissions(from, n);
    double total = std::chrono::duration<double>(stored.back() - t0).count();
    state.SetIterationTime(total);
    const TreeCpu cpu1 = treeCpuMs(pid);
    readerCpu += cpu1.reader - cpu0.reader;
    clientCpu += cpu1.client - cpu0.client;
    for (std::size_t i = 0; i < n; ++i) {
      latencies.push_back(std::chrono::duration<double, std::milli>(stored[i] - posted[i]).count());
    }
    floorRate += static_cast<double>(n) / floor;
    e2eRate += static_cast<double>(n) / total;
  }
  auto iters = static_cast<double>(state.iterations());
  state.counters["e2e_per_s"] = e2eRate / iters;
  state.counters["floor_per_s"] = floorRate / iters;
  state.counters["ratio"] = e2eRate / floorRate;
  state.counters["reader_cpu_ms_per_msg"] = readerCpu / (iters * static_cast<double>(n));
  state.counters["client_cpu_ms_per_msg"] = clientCpu / (iters * static_cast<double>(n));
  state.counters["lat_p50_ms"] = quantile(latencies, 0.5);
  state.counters["lat_p99_ms"] = quantile(latencies, 0.99);
}
BENCHMARK(BM_EndToEnd)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One submission at a time: the latency of a message that meets no queue.
// Each is sealed anew: the reader stores a delivery it has seen only once.
void BM_Latency(benchmark::State& state) {
  std::vector<double> latencies;
  for (auto _ : state) {
    std::string env = seal(std::string(kSmallText, 'q'));
    std::size_t from = gSession->running().StoredCount();
    if (auto e = gSession->mailbox().Post(env, mailbox::Kind::kMessage); !e)
      die(e.error().message());
    auto posted = Clock::now();
    auto stored = gSession->running().WaitSubmissions(from, 1);
    double s = std::chrono::duration<double>(stored[0] - posted).count();
    state.SetIterationTime(s);
    latencies.push_back(1000.0 * s);
  }
  state.counters["lat_p50_ms"] = quantile(latencies, 0.5);
  state.counters["lat_p99_ms"] = quantile(latencies, 0.99);
}
BENCHMARK(BM_Latency)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// Posts `env` once per iteration and reads the reader's peak resident
// memory while it is stored: VmHWM reset before, read once the line that
// ends it is out (its attachment's, when it has one).
void peakOfOne(benchmark::State& state, const std::string& env, bool attachment, double budget) {
  pid_t pid = receiveSidePid(gSession->running().pid());
  for (auto _ : state) {
    long hwmBefore = procStatusKiB(pid, "VmHWM");
    long rssBefore = procStatusKiB(pid, "VmRSS");
    // Reset the high-water mark so that the peak of this one message shows.
    std::ofstream(fmt::format("/proc/{}/clear_refs", pid)) << "5";
    Reader& r = gSession->running();
    std::size_t from = attachment ? r.AttachmentCount() : r.StoredCount();
    auto t0 = Clock::now();
    if (auto e = gSession->mailbox().Post(env, mailbox::Kind::kMessage); !e)
      die(e.error().message());
    auto stored = attachment ? r.WaitAttachments(from, 1) : r.WaitSubmissions(from, 1);
    state.SetIterationTime(std::chrono::duration<double>(stored[0] - t0).count());
    long hwmAfter = procStatusKiB(pid, "VmHWM");
    double message = static_cast<double>(env.size() + kFrameHeader);
    state.counters["frame_MiB"] = message / 1048576.0;
    state.counters["hwm_before_MiB"] = static_cast<double>(hwmBefore) / 1024.0;
    state.counters["rss_before_MiB"] = static_cast<double>(rssBefore) / 1024.0;
    state.counters["hwm_after_MiB"] = static_cast<double>(hwmAfter) / 1024.0;
    state.counters["budget_MiB"] = budget;
  }
}

void BM_PeakMemory(benchmark::State& state) {
  std::size_t overhead = seal("").size();
  // The loopback client frames a message with a 10-byte header; the whole
  // frame must stay within the reader's limit.
  std::string text(kFrameLimit - kFrameHeader - overhead, 'm');
  std::string env = seal(text);
  text = {};
  const double message = static_cast<double>(env.size() + kFrameHeader);
  peakOfOne(state, env, false, (3.0 * message + 40e6) / 1048576.0);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A sealed submission whose frame is `frame` bytes: "m" and one attachment
// whose Base64 fills the rest.
std::string sealWithAttachment(std::size_t frame) {
  const std::string head = "m\n---FILE:part.bin---\n";
  std::size_t text = frame - kFrameHeader - seal("").size();
  std::size_t base64 = (text - head.size()) / 4 * 4;
  std::string data(base64 / 4 * 3, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  const reader::Attachment files[] = {{"part.bin", std::move(data)}};
  return seal(reader::BuildSubmissionText("m", files));
}

// The budget for one frame: 1.25 times its size and 30 MB.
double budgetMiB(double frame) { return (1.25 * frame + 30e6) / 1048576.0; }

void BM_PeakMemoryAttachment(benchmark::State& state) {
  std::string env = sealWithAttachment(31u << 20);
  peakOfOne(state, env, true, budgetMiB(static_cast<double>(env.size() + kFrameHeader)));
}
BENCHMARK(BM_PeakMemoryAttachment)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WaitingAtStart(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // Each its own envelope: the same one again would be stored once.
  std::vector<std::string> envelopes;
  envelopes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) envelopes.push_back(sealWithAttachment(30u << 20));
  for (auto _ : state) {
    gSession->running().Stop();
    gSession->reader.reset();
    for (const std::string& env : envelopes) {
      if (auto e = gSession->mailbox().Post(env, mailbox::Kind::kMessage); !e)
        die(e.error().message());
    }
    auto t0 = Clock::now();
    gSession->reader.emplace(gSession->exe, gSession->dir);
    gSession->running().WaitAttachments(0, n);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    gSession->running().WaitLine("Press Ctrl+C to quit.");
    const double message = static_cast<double>(envelopes[0].size() + kFrameHeader);
    state.counters["frame_MiB"] = message / 1048576.0;
    state.counters["hwm_MiB"] =
        static_cast<double>(procStatusKiB(receiveSidePid(gSession->running().pid()), "VmHWM")) /
        1024.0;
    state.counters["budget_MiB"] = budgetMiB(message);
  }
}
BENCHMARK(BM_WaitingAtStart)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string exe;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.rfind("--reader=", 0) == 0) {
      exe = std::string(a.substr(9));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (exe.empty()) die("--reader=PATH to quorvel-reader is required");
  startSession(exe);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  endSession();
  return 0;
}
