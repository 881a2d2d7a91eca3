// SPDX-License-Identifier: GPL-3.0-or-later
// Storing a 24 MiB submission text with attachments, next to writing and
// flushing the same output bytes with plain system calls, and the extra peak
// memory the store needs beyond its input. Also one submission of 20,000
// empty attachments of one name, which costs the name search and the
// attachment limit rather than bytes.
//
// Memory is measured twice around one store made before the timed loop:
// - heap: every operator new/delete of this binary is counted (sizes from
//   malloc_usable_size), giving the peak of live heap bytes above the level
//   before the call;
// - RSS: the kernel's high-water mark is reset through /proc/self/clear_refs
//   ("5") before the call and VmHWM is read after it, minus VmRSS before.
// Both are reported as MiB and as a ratio to the input size.
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/base64.h"
#include "common/fs.h"
#include "reader/store/storage.h"

namespace {

std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  std::int64_t live = gLive.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                      static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
  return counted(std::aligned_alloc(
      static_cast<std::size_t>(a),
      (n + static_cast<std::size_t>(a) - 1) & ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }

namespace {

namespace qr = quorvel::reader;

constexpr std::size_t kMiB = std::size_t{1024} * 1024;
constexpr std::size_t kInputSize = 24 * kMiB;

std::string randomBytes(std::size_t n, std::uint64_t seed) {
  std::string out(n, '\0');
  std::uint64_t x = seed | 1;
  for (char& c : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  return out;
}

// A submission text of about kInputSize bytes: a message and `count`
// attachments, their Base64 broken into lines of `lineLen` characters (0 for
// one line). `outputs` receives the bytes each stored file will hold.
std::string makeSubmission(int count, std::size_t lineLen, std::vector<std::string>& outputs) {
  const std::string message = "A message of a few words.\n" + std::string(4000, 'm');
  outputs = {message};
  std::size_t perAttachment = (kInputSize - message.size()) / static_cast<std::size_t>(count);
  // Base64 grows 4/3, line feeds by 1/lineLen; leave room for the headers.
  double growth = 4.0 / 3.0 * (lineLen ? 1.0 + 1.0 / static_cast<double>(lineLen) : 1.0);
  std::size_t rawSize = static_cast<std::size_t>(static_cast<double>(perAttachment - 64) / growth);
  std::string text = message;
  for (int i = 0; i < count; ++i) {
    std::string raw = randomBytes(rawSize, 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(i));
    std::string b64 = quorvel::base64::Encode(raw);
    text += "\n---FILE:attachment-" + std::to_string(i) + ".bin---\n";
    if (lineLen == 0) {
      text += b64;
    } else {
      for (std::size_t at = 0; at < b64.size(); at += lineLen) {
        text.append(b64, at, lineLen);
        text += '\n';
      }
    }
    outputs.push_back(std::move(raw));
  }
  return text;
}

struct Shape {
  int attachments;
  std::size_t lineLen;
};
// Arg 0: four attachments in 76-character lines; arg 1: one attachment on a
// single line, the largest block a 24 MiB submission can carry.
constexpr Shape kShapes[] = {{4, 76}, {1, 0}};

std::string scratchDir() {
  const char* base = std::getenv("QUORVEL_BENCH_DIR");
  if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/storage-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) return {};
  return dir;
}

void emptyDir(const std::string& dir) {
  (void)quorvel::fs::RemoveAll(dir);
  ::mkdir(dir.c_str(), 0700);
}

std::int64_t procStatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  std::int64_t value = -1;
  while (in >> key) {
    if (key == field) {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

bool resetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

void BM_SaveSubmission(benchmark::State& state) {
  const Shape shape = kShapes[state.range(0)];
  std::vector<std::string> outputs;
  const std::string input = makeSubmission(shape.attachments, shape.lineLen, outputs);
  const std::string dir = scratchDir();
  int errors = 0;
  const auto store = [&] {
    for (const qr::StoreNote& n : qr::saveSubmission(dir, input).notes) {
      if (std::holds_alternative<quorvel::Error>(n)) ++errors;
    }
  };

  // One measured store, untimed. Free heap pages go back to the system first,
  // or the store could reuse pages left resident by building the input.
  malloc_trim(0);
  bool rssOk = resetPeakRss();
  std::int64_t rssBefore = procStatusKiB("VmRSS:");
  std::int64_t heapBefore = gLive.load();
  gPeak.store(heapBefore);
  store();
  std::int64_t heapPeak = gPeak.load() - heapBefore;
  std::int64_t rssPeak = (procStatusKiB("VmHWM:") - rssBefore) * 1024;
  emptyDir(dir);

  for (auto _ : state) {
    store();
    state.PauseTiming();
    emptyDir(dir);
    state.ResumeTiming();
  }
  (void)quorvel::fs::RemoveAll(dir);
  if (errors > 0) state.SkipWithError("storage reported an error");

  const double in = static_cast<double>(input.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
  state.counters["input_MiB"] = in / kMiB;
  state.counters["heap_extra_MiB"] = static_cast<double>(heapPeak) / kMiB;
  state.counters["heap_ratio"] = static_cast<double>(heapPeak) / in;
  state.counters["rss_extra_MiB"] = rssOk ? static_cast<double>(rssPeak) / kMiB : -1;
  state.counters["rss_ratio"] = rssOk ? static_cast<double>(rssPeak) / in : -1;
}

// The floor: the same files' bytes written and flushed with open, write,
// fsync and close. With the second argument 1, each file is also followed by
// an fsync of the directory, as storage does to make the new name durable.
void BM_PlainWriteAndSync(benchmark::State& state) {
  const Shape shape = kShapes[state.range(0)];
  const bool syncDir = state.range(1) != 0;
  std::vector<std::string> outputs;
  const std::string input = makeSubmission(shape.attachments, shape.lineLen, outputs);
  const std::string dir = scratchDir();
  for (auto _ : state) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      std::string p = dir + "/plain-" + std::to_string(i);
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 || !quorvel::fs::WriteAll(fd, outputs[i], p) || ::fsync(fd) != 0) {
        state.SkipWithError("plain write failed");
      }
      if (fd >= 0) ::close(fd);
      if (syncDir) {
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0 || ::fsync(dfd) != 0) state.SkipWithError("directory sync failed");
        if (dfd >= 0) ::close(dfd);
      }
    }
    state.PauseTiming();
    emptyDir(dir);
    state.ResumeTiming();
  }
  (void)quorvel::fs::RemoveAll(dir);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
  state.counters["input_MiB"] = static_cast<double>(input.size()) / kMiB;
}

// "hi" and 20,000 lines "---FILE:a---": kMaxAttachments empty files named
// ts-a, ts-a-1, ... and the whole text, the rest counted only. CPU time is
// the figure to watch: a name search from counter 0 for every file is
// quadratic in the files of one name.
void BM_SaveManyEmptyAttachments(benchmark::State& state) {
  std::string input = "hi";
  for (int i = 0; i < 20000; ++i) input += "\n---FILE:a---";
  const std::string dir = scratchDir();
  int errors = 0;
  int attachments = 0;
  for (auto _ : state) {
    for (const qr::StoreNote& n : qr::saveSubmission(dir, input).notes) {
      if (std::holds_alternative<qr::AttachmentStored>(n)) ++attachments;
      // The whole-text line is expected.
      const auto* e = std::get_if<quorvel::Error>(&n);
      if (e != nullptr && !e->message().starts_with("submission ")) ++errors;
    }
    state.PauseTiming();
    emptyDir(dir);
    state.ResumeTiming();
  }
  (void)quorvel::fs::RemoveAll(dir);
  if (errors > 0) state.SkipWithError("storage reported an error");
  state.counters["input_KiB"] = static_cast<double>(input.size()) / 1024;
  state.counters["attachments"] =
      static_cast<double>(attachments) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_SaveSubmission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveManyEmptyAttachments)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainWriteAndSync)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
