// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's settings: what the operator chose for one run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::reader {

// How the reader restores its link to nym-client: re-dials wait firstPause,
// doubling up to maxPause; a nym-client that ends is started again, unless it
// has been restarted maxRestarts times within restartWindow already. The
// pauses start again from firstPause only after a connection has lasted
// steadyAfter. A port held by another program than nym-client is given up
// after distrustLimit.
struct LinkLimits {
  std::chrono::milliseconds firstPause{500};
  std::chrono::milliseconds maxPause{30'000};
  int maxRestarts = 5;
  std::chrono::milliseconds restartWindow{10 * 60'000};
  std::chrono::milliseconds steadyAfter{10'000};
  std::chrono::milliseconds distrustLimit{5 * 60'000};
};

inline constexpr const char* kDefaultInboxID = "quorvel-inbox";
inline constexpr std::int64_t kDefaultWSPort = 1977;  // nym-client's own default

struct Config {
  std::string KeyFile;      // private key file; default <base>/.quorvel-reader/privkey.hex
  std::string InboxID;      // nym-client identity; empty means kDefaultInboxID
  std::int64_t WSPort = 0;  // nym-client WebSocket port on 127.0.0.1; 0 means kDefaultWSPort
  std::string OutDir;       // inbox directory; default <base>/quorvel-inbox
  std::string DataDir;      // self-contained data directory, or empty
  bool Debug = false;       // log every received frame
  LinkLimits Link;          // restoring the link to nym-client
  // The highest Landlock ABI the confinement uses; 0 uses all the kernel
  // offers. Lowered only to try the reader on an older kernel's features.
  int LandlockAbiCap = 0;
  // Refuse to run with less than full confinement: Landlock with signal and
  // abstract socket scoping, seccomp and no_new_privs, for both confined
  // parts.
  bool RequireConfinement = false;
  // The confinement's layers left out (kLayer* bits), only to show in tests
  // what each layer stops.
  int ConfineLayersOff = 0;
  // Wait while another reader holds the data directory, the key's
  // directory or the inbox, and take over once it ends; otherwise the start
  // fails at once. The console and the service wait; the window, which can
  // view an inbox another reader fills, does not.
  bool WaitIfHeld = false;
};

inline constexpr int kLayerLandlock = 1;
inline constexpr int kLayerSeccomp = 2;
inline constexpr int kLayerNoNewPrivs = 4;

}  // namespace quorvel::reader
