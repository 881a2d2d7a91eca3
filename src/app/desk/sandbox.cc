// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/desk/program.h"
#include "common/path.h"

namespace quorvel::desk {
namespace {

constexpr const char* kDocumentDir = "/tmp/attachment";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void add(std::vector<std::string>& args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more.begin(), more.end());
}

// The X display number of a local display (":0", ":1.0", "unix:2"), or
// empty when the display is reached over TCP ("host:10.0").
std::string localDisplayNumber(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return {};
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return number;
}

bool within(const std::string& dir, const std::string& root) {
  const std::string d = path::Clean(dir);
  return d == root || d.starts_with(root + "/");
}

}  // namespace

std::string SafeFileName(const std::string& storedName) {
  std::string safe;
  for (unsigned char c : storedName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    safe += keep ? static_cast<char>(c) : '_';
  }
  if (safe.size() > 120) safe.erase(0, safe.size() - 120);  // the end keeps the extension
  if (safe.empty() || safe.front() == '.' || safe.front() == '-') safe.insert(0, "attachment");
  return safe;
}

std::string SandboxDocumentPath(const std::string& storedName) {
  return std::string(kDocumentDir) + "/" + SafeFileName(storedName);
}

SandboxHost SandboxHostFromEnvironment() {
  SandboxHost host;
  for (const char* p : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc",
                        "/opt", "/var/cache/fontconfig"}) {
    struct stat st {};
    if (::lstat(p, &st) != 0) continue;
    SystemPath sp{.path = p, .linkTarget = {}};
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(p, target, sizeof target - 1);
      if (n <= 0) continue;
      sp.linkTarget.assign(target, static_cast<std::size_t>(n));
    } else if (!S_ISDIR(st.st_mode)) {
      continue;
    }
    host.system.push_back(std::move(sp));
  }
  host.home = env("HOME");
  host.uid = ::getuid();
  host.display = env("DISPLAY");
  host.xauthority = env("XAUTHORITY");
  if (host.xauthority.empty() && !host.home.empty() &&
      ::access((host.home + "/.Xauthority").c_str(), R_OK) == 0) {
    host.xauthority = host.home + "/.Xauthority";
  }
  host.waylandDisplay = env("WAYLAND_DISPLAY");
  host.runtimeDir = env("XDG_RUNTIME_DIR");
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "TZ"}) {
    const std::string v = env(name);
    if (!v.empty()) host.passEnv.push_back(std::string(name) + "=" + v);
  }
  return host;
}

namespace {

std::string sandboxHome(const SandboxHost& host) {
  return host.home.empty() || host.home == "/" ? "/home/viewer" : host.home;
}

// What every sandbox here shares: the system read-only, the private
// directories covered, an empty home and /tmp, nothing else of the host.
std::vector<std::string> baseArguments(const SandboxHost& host) {
  std::vector<std::string> a;
  // Namespaces of its own for everything (network included: only a
  // loopback device that leads nowhere), killed with the reader, in a
  // session of its own (no TIOCSTI into the reader's terminal), with no
  // capabilities, and nothing of the reader's environment.
  add(a,
      {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL", "--clearenv"});
  for (const SystemPath& p : host.system) {
    if (p.linkTarget.empty()) {
      add(a, {"--ro-bind", p.path, p.path});
    } else {
      add(a, {"--symlink", p.linkTarget, p.path});
    }
  }
  for (const std::string& dir : host.hidden) {
    for (const SystemPath& p : host.system) {
      if (p.linkTarget.empty() && within(dir, p.path)) add(a, {"--tmpfs", dir});
    }
  }
  add(a, {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--dir", "/var", "--tmpfs",
          "/var/tmp", "--tmpfs", sandboxHome(host)});
  return a;
}

void addEnvironment(std::vector<std::string>& a, const std::vector<std::string>& envs) {
  for (const std::string& e : envs) {
    const std::size_t eq = e.find('=');
    add(a, {"--setenv", e.substr(0, eq), e.substr(eq + 1)});
  }
}

}  // namespace

std::vector<std::string> ToolSandboxArguments(const SandboxHost& host,
                                              const std::vector<std::string>& readOnly,
                                              const std::vector<std::string>& writable,
                                              const std::vector<std::string>& command) {
  std::vector<std::string> a = baseArguments(host);
  for (const std::string& f : readOnly) add(a, {"--ro-bind", f, f});
  for (const std::string& d : writable) add(a, {"--bind", d, d});
  std::vector<std::string> envs{"HOME=" + sandboxHome(host), "PATH=/usr/local/bin:/usr/bin:/bin",
                                "TMPDIR=/tmp"};
  envs.insert(envs.end(), host.passEnv.begin(), host.passEnv.end());
  addEnvironment(a, envs);
  add(a, {"--chdir", "/tmp", "--"});
  a.insert(a.end(), command.begin(), command.end());
  return a;
}

Result<std::vector<std::string>> BwrapArguments(const SandboxHost& host,
                                                const std::string& document,
                                                const std::string& inside,
                                                const std::vector<std::string>& command) {
  if (command.empty()) return Fail("sandbox: no program to run");
  std::vector<std::string> a = baseArguments(host);
  const std::string home = sandboxHome(host);
  const std::string runtime = "/run/user/" + std::to_string(host.uid);
  add(a, {"--perms", "0700", "--dir", runtime});

  std::vector<std::string> envs{"HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin", "TMPDIR=/tmp",
                                "XDG_RUNTIME_DIR=" + runtime,
                                // No accessibility bus and no portals: both are
                                // reached through the session bus, which is absent.
                                "NO_AT_BRIDGE=1", "GTK_USE_PORTAL=0"};
  envs.insert(envs.end(), host.passEnv.begin(), host.passEnv.end());

  // One display socket. Wayland, where there is one, keeps the viewer from
  // reading other windows and keystrokes; X11 cannot.
  if (!host.waylandDisplay.empty()) {
    std::string socket = host.waylandDisplay;
    if (socket.front() != '/') {
      if (host.runtimeDir.empty())
        return Fail("sandbox: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not");
      socket = host.runtimeDir + "/" + socket;
    }
    add(a, {"--ro-bind", socket, runtime + "/wayland-0"});
    envs.insert(envs.end(), {"WAYLAND_DISPLAY=wayland-0", "GDK_BACKEND=wayland",
                             "QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland"});
  } else if (!host.display.empty()) {
    const std::string number = localDisplayNumber(host.display);
    if (number.empty()) {
      return Fail("sandbox: the display " + host.display +
                  " is reached over the network, which the sandbox cuts off");
    }
    const std::string socket = "/tmp/.X11-unix/X" + number;
    add(a, {"--ro-bind", socket, socket});
    envs.insert(envs.end(), {"DISPLAY=:" + number, "GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb",
                             "XDG_SESSION_TYPE=x11"});
    if (!host.xauthority.empty()) {
      const std::string cookie = home + "/.Xauthority";
      add(a, {"--ro-bind", host.xauthority, cookie});
      envs.push_back("XAUTHORITY=" + cookie);
    }
  } else {
    return Fail("sandbox: there is no display (neither WAYLAND_DISPLAY nor DISPLAY is set)");
  }

  add(a, {"--ro-bind", document, inside});
  addEnvironment(a, envs);
  add(a, {"--chdir", home, "--"});
  a.insert(a.end(), command.begin(), command.end());
  return a;
}

Status CheckSandbox(const std::string& bwrap) {
  const std::string program =
      bwrap.find('/') != std::string::npos ? bwrap : FindInPath(bwrap.empty() ? "bwrap" : bwrap);
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    return Fail(
        "bubblewrap (bwrap) is not installed, and attachments open in a sandbox only with it. "
        "Install it with \"apt install bubblewrap\".");
  }
  Result<ProgramResult> run =
      RunProgram({program, "--unshare-all", "--die-with-parent", "--new-session", "--cap-drop",
                  "ALL", "--ro-bind", "/", "/", "--", "/bin/true"});
  if (!run) {
    return FailWrap("bubblewrap cannot be started. Reinstall it with \"apt install bubblewrap\"",
                    run.error());
  }
  if (run->status != 0) {
    std::string why = LastLine(run->output);
    if (why.empty()) why = "bwrap exited with status " + std::to_string(run->status);
    return Fail(
        "this system refuses the user namespaces that the sandbox needs (" + why +
        "). Allow them with \"sysctl -w kernel.unprivileged_userns_clone=1\" (and, where "
        "AppArmor restricts them, \"sysctl -w kernel.apparmor_restrict_unprivileged_userns=0\"), "
        "and make sure bubblewrap is installed (\"apt install bubblewrap\").");
  }
  return {};
}

}  // namespace quorvel::desk
