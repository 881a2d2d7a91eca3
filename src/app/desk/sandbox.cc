// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/sandbox.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "app/desk/program.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/subprocess.h"
#include "common/unique_fd.h"

namespace quorvel::desk {
namespace {

// The fixed directory in which the viewer finds its document. It lies under /tmp, which every
// sandbox here gets as an empty tmpfs.
constexpr const char* kDocumentDir = "/tmp/attachment";

// Gives "" both for an unset variable and for one set to the empty string. Every caller below
// treats empty as absent.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Appends in the given order. bwrap applies its options in sequence, so the order of the add calls
// decides which mount lies over which.
void add(std::vector<std::string>& args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more.begin(), more.end());
}

// The X display number of a local display (":0", ":1.0", "unix:2"), or
// empty when the display is reached over TCP ("host:10.0").
std::string localDisplayNumber(const std::string& display) {
  // The last colon splits host from number. ":1.0" gives host "" and "1.0", and the screen after
  // the dot is dropped below, leaving "1". "unix:2" gives "2". "host:10.0" is refused by its host.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return {};
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  // An empty or non-digit number, such as ":" or ":x", is refused as well. Callers treat that like
  // a display reached over the network.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return number;
}

// The UNIX socket on which the X server of display N listens: "1" gives "/tmp/.X11-unix/X1".
std::string x11Socket(const std::string& number) { return "/tmp/.X11-unix/X" + number; }

// `dir` is cleaned but `root` is compared as given. The added "/" keeps "/usrx" from counting as
// inside "/usr".
bool within(const std::string& dir, const std::string& root) {
  const std::string d = path::Clean(dir);
  return d == root || d.starts_with(root + "/");
}

}  // namespace

// Bytes are read as unsigned, so every byte of a multi-byte character becomes its own '_'.
// "résumé.pdf" gives "r__sum__.pdf".
std::string SafeFileName(const std::string& storedName) {
  std::string safe;
  for (unsigned char c : storedName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    safe += keep ? static_cast<char>(c) : '_';
  }
  // A 200-byte name loses its first 80 bytes. This cut comes before the check below, so a leading
  // '.' or '-' that it uncovers is still caught. The prefix can make the result 130 bytes.
  if (safe.size() > 120) safe.erase(0, safe.size() - 120);  // the end keeps the extension
  // "" gives "attachment", ".bashrc" gives "attachment.bashrc", and ".." gives "attachment..". The
  // result never holds a '/'.
  if (safe.empty() || safe.front() == '.' || safe.front() == '-') safe.insert(0, "attachment");
  return safe;
}

// Because SafeFileName yields no '/' and no name starting with '.', the path always lies directly
// in kDocumentDir.
std::string SandboxDocumentPath(const std::string& storedName) {
  return std::string(kDocumentDir) + "/" + SafeFileName(storedName);
}

SandboxHost SandboxHostFromEnvironment() {
  SandboxHost host;
  // Candidates missing on this machine are skipped by the lstat failure.
  for (const char* p : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc",
                        "/opt", "/var/cache/fontconfig"}) {
    struct stat st {};
    // lstat looks at a link itself, not at what it points to. This is what lets a merged /usr link
    // be recreated rather than bound.
    if (::lstat(p, &st) != 0) continue;
    SystemPath sp{.path = p, .linkTarget = {}};
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      // readlink does not terminate the buffer, so only `n` bytes are taken. The target is kept as
      // read, relative or not. A link that cannot be read is left out.
      const ssize_t n = ::readlink(p, target, sizeof target - 1);
      if (n <= 0) continue;
      sp.linkTarget.assign(target, static_cast<std::size_t>(n));
    } else if (!S_ISDIR(st.st_mode)) {
      continue;
    }
    host.system.push_back(std::move(sp));
  }
  // All of these come from this process's environment. `hidden` is left empty here, for the caller
  // to fill.
  host.home = env("HOME");
  host.uid = ::getuid();
  host.display = env("DISPLAY");
  host.xauthority = env("XAUTHORITY");
  // ~/.Xauthority stands in for an unset XAUTHORITY only when this user can read it.
  if (host.xauthority.empty() && !host.home.empty() &&
      ::access((host.home + "/.Xauthority").c_str(), R_OK) == 0) {
    host.xauthority = host.home + "/.Xauthority";
  }
  host.waylandDisplay = env("WAYLAND_DISPLAY");
  host.runtimeDir = env("XDG_RUNTIME_DIR");
  // Only non-empty values are kept, as NAME=value. The sandbox's --clearenv removes everything
  // else, and these are set again with --setenv.
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "TZ"}) {
    const std::string v = env(name);
    if (!v.empty()) host.passEnv.push_back(std::string(name) + "=" + v);
  }
  return host;
}

namespace {

std::string sandboxHome(const SandboxHost& host) {
  // An empty or "/" HOME is replaced, so that the tmpfs made for the home never lands on the
  // sandbox's root.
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
  // Each present system path appears at its own place: a read-only bind for a directory, or a
  // fresh symbolic link with the host's target for a link.
  for (const SystemPath& p : host.system) {
    if (p.linkTarget.empty()) {
      add(a, {"--ro-bind", p.path, p.path});
    } else {
      add(a, {"--symlink", p.linkTarget, p.path});
    }
  }
  // A hidden directory is covered only where it lies under a bound directory. Under /opt with /opt
  // bound, it gets a tmpfs. One under $HOME needs nothing, since the home is an empty tmpfs. These
  // come after the binds so that they land on top.
  for (const std::string& dir : host.hidden) {
    for (const SystemPath& p : host.system) {
      if (p.linkTarget.empty() && within(dir, p.path)) add(a, {"--tmpfs", dir});
    }
  }
  // /var is an empty directory here, because no system path binds it. /var/cache/fontconfig, when
  // present, was bound earlier.
  add(a, {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--dir", "/var", "--tmpfs",
          "/var/tmp", "--tmpfs", sandboxHome(host)});
  return a;
}

// Splits at the first '=', so "A=b=c" sets A to "b=c". Each entry passed here is built with a
// NAME= prefix.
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
  // The files and directories are bound after the base's tmpfs mounts. A writable directory under
  // the host's /tmp therefore shows through the sandbox's empty /tmp.
  std::vector<std::string> a = baseArguments(host);
  for (const std::string& f : readOnly) add(a, {"--ro-bind", f, f});
  for (const std::string& d : writable) add(a, {"--bind", d, d});
  std::vector<std::string> envs{"HOME=" + sandboxHome(host), "PATH=/usr/local/bin:/usr/bin:/bin",
                                "TMPDIR=/tmp"};
  envs.insert(envs.end(), host.passEnv.begin(), host.passEnv.end());
  addEnvironment(a, envs);
  // "--" ends bwrap's own options, so a word of the command that starts with '-' reaches the
  // command, not bwrap.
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
  // For uid 1000 this is /run/user/1000, made with mode 0700, since --perms applies to the --dir
  // that follows it.
  const std::string runtime = "/run/user/" + std::to_string(host.uid);
  add(a, {"--perms", "0700", "--dir", runtime});

  std::vector<std::string> envs{"HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin", "TMPDIR=/tmp",
                                "XDG_RUNTIME_DIR=" + runtime,
                                // No accessibility bus and no portals: both are
                                // reached through the session bus, which is absent.
                                "NO_AT_BRIDGE=1", "GTK_USE_PORTAL=0"};
  envs.insert(envs.end(), host.passEnv.begin(), host.passEnv.end());

  // One display socket. Wayland keeps an ordinary client from reading
  // other windows and keystrokes; under X11 the untrusted key does.
  if (!host.waylandDisplay.empty()) {
    std::string socket = host.waylandDisplay;
    // A relative name such as "wayland-1" is resolved in the host's XDG_RUNTIME_DIR; an absolute
    // one is used as given. Either way it appears inside as the fixed name wayland-0.
    if (socket.front() != '/') {
      if (host.runtimeDir.empty())
        return Fail("sandbox: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not");
      socket = host.runtimeDir + "/" + socket;
    }
    add(a, {"--ro-bind", socket, runtime + "/wayland-0"});
    envs.insert(envs.end(), {"WAYLAND_DISPLAY=wayland-0", "GDK_BACKEND=wayland",
                             "QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland"});
  } else if (!host.display.empty()) {
    // Only a local display can be bound, because the sandbox has a network namespace of its own.
    const std::string number = localDisplayNumber(host.display);
    if (number.empty()) {
      return Fail("sandbox: the display " + host.display +
                  " is reached over the network, which the sandbox cuts off");
    }
    // The user's own key would make the viewer a trusted client, free to
    // read the screen and type into every window: it gets the untrusted one.
    if (host.viewerXauthority.empty()) {
      return Fail("sandbox: the display :" + number + " has no untrusted key for the viewer");
    }
    // The socket keeps its host path. The untrusted key is bound where the empty home's
    // .Xauthority would be, and DISPLAY is reset to ":N" for that socket.
    const std::string socket = x11Socket(number);
    const std::string cookie = home + "/.Xauthority";
    add(a, {"--ro-bind", socket, socket, "--ro-bind", host.viewerXauthority, cookie});
    envs.insert(envs.end(), {"DISPLAY=:" + number, "XAUTHORITY=" + cookie, "GDK_BACKEND=x11",
                             "QT_QPA_PLATFORM=xcb", "XDG_SESSION_TYPE=x11"});
  } else {
    return Fail("sandbox: there is no display (neither WAYLAND_DISPLAY nor DISPLAY is set)");
  }

  // The document is bound after the /tmp tmpfs, so it stays visible at `inside` under that tmpfs.
  add(a, {"--ro-bind", document, inside});
  addEnvironment(a, envs);
  add(a, {"--chdir", home, "--"});
  a.insert(a.end(), command.begin(), command.end());
  return a;
}

namespace {

// The first byte of the X server's answer to a connection setup without
// any authorization (0 Failed, 1 Success, 2 Authenticate), or nullopt when
// it closed the connection unanswered.
Result<std::optional<char>> x11SetupStatus(const std::string& socket) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL that the memcpy below copies, so a path of sizeof
  // sun_path bytes or more is refused.
  if (socket.size() >= sizeof addr.sun_path) return Fail("X socket path too long: " + socket);
  std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
  // CLOEXEC keeps this socket from reaching any program started while it is open.
  fs::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Fail(Error::Sys("socket for", socket, errno));
  // A connect failure, such as no server at that path, is an error that the caller does not retry.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return Fail(Error::Sys("connect to the X server at", socket, errno));
  }
  // Little-endian, protocol 11.0, no authorization name or data.
  const std::array<char, 12> setup{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A failed write is treated like a connection closed unanswered: nullopt, which the caller
  // retries.
  if (Status sent = fs::WriteAll(fd.get(), {setup.data(), setup.size()}, "X connection setup");
      !sent) {
    return std::optional<char>();
  }
  pollfd p{.fd = fd.get(), .events = POLLIN, .revents = 0};
  int ready = 0;
  do {
    // Waits up to 10 s for an answer and restarts after a signal. A timeout or a poll error fails.
    ready = ::poll(&p, 1, 10000);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return Fail("the X server at " + socket + " did not answer");
  char status = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd.get(), &status, 1);
  } while (n < 0 && errno == EINTR);
  // End of file (0) or a read error means the server closed without answering.
  if (n != 1) return std::optional<char>();
  return std::optional<char>(status);
}

}  // namespace

Result<bool> X11AdmitsWithoutKey(const std::string& socket) {
  // An X server now and then drops a connection that follows closely on
  // another one's abrupt end: a few more tries, a little apart.
  for (int attempt = 1;; ++attempt) {
    // Errors from the probe end the loop at once. Only an unanswered close is tried again.
    QV_ASSIGN_OR_RETURN(const std::optional<char> status, x11SetupStatus(socket));
    // Status 1 (Success) means admitted without a key. 0 and 2 mean the server wants a key, so
    // false.
    if (status) return *status == 1;
    if (attempt == 5) {
      return Fail("the X server at " + socket + " closed the connection unanswered");
    }
    // Waits of 50, 100, 150 and 200 ms between the five tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
  }
}

std::string ViewerDisplayProblem(const SandboxHost& host) {
  // Under Wayland, or with no local display (DISPLAY unset included), this reports nothing.
  if (!host.waylandDisplay.empty()) return {};
  const std::string number = localDisplayNumber(host.display);
  if (number.empty()) return {};  // BwrapArguments says why
  Result<bool> admits = X11AdmitsWithoutKey(x11Socket(number));
  // A probe that cannot be made, such as no server or no answer, becomes the problem itself.
  if (!admits) return admits.error().message();
  if (*admits) {
    // USER only fills in the xhost command suggested to the user.
    const std::string user = env("USER").empty() ? "<your user name>" : env("USER");
    return "the X server of the display :" + number +
           " lets every program of yours connect without a key (access control is off, or "
           "\"xhost\" lists an entry such as \"si:localuser\"), so a viewer in the sandbox "
           "could read the screen and type into your other windows. Log in to a Wayland "
           "session, or remove those entries with \"xhost -\" and \"xhost -si:localuser:" +
           user + "\".";
  }
  return {};
}

Status PrepareX11Display(SandboxHost& host, const std::string& dir) {
  // Does nothing, successfully, under Wayland or without DISPLAY.
  if (!host.waylandDisplay.empty() || host.display.empty()) return {};
  const std::string number = localDisplayNumber(host.display);
  if (number.empty()) return {};  // BwrapArguments refuses it
  // The server is probed before any key is made. Making an untrusted key is pointless where the
  // server admits this user without one.
  if (const std::string problem = ViewerDisplayProblem(host); !problem.empty()) {
    return Fail(problem);
  }
  const std::string xauth = FindInPath("xauth");
  if (xauth.empty()) {
    return Fail(
        "xauth is not installed, and under X11 a viewer opens in the sandbox only with an "
        "untrusted key that it makes. Install it with \"apt install xauth\".");
  }
  const std::string file = dir + "/Xauthority";
  // xauth asks the server for the key: it alone of the helpers gets the
  // display and the user's own key to reach it.
  std::vector<std::string> xauthEnv = ProgramEnv(proc::CurrentEnv());
  xauthEnv.push_back("DISPLAY=" + host.display);
  if (!host.xauthority.empty()) xauthEnv.push_back("XAUTHORITY=" + host.xauthority);
  // Writes one untrusted key for display :N into `file`. Its timeout of 3600 seconds is the hour
  // after which the key lapses.
  Result<ProgramResult> run = RunProgram(
      {xauth, "-q", "-f", file, "generate", ":" + number, ".", "untrusted", "timeout", "3600"},
      {.env = std::move(xauthEnv)});
  if (!run) return FailWrap("cannot run xauth", run.error());
  struct stat st {};
  // Success needs exit status 0 and a non-empty file. A missing or empty file fails even after
  // status 0.
  if (run->status != 0 || ::stat(file.c_str(), &st) != 0 || st.st_size == 0) {
    // The last line xauth printed becomes the reason; its status is given when it printed nothing.
    std::string why = LastLine(run->output);
    if (why.empty()) why = "xauth exited with status " + std::to_string(run->status);
    return Fail("the X server of the display :" + number + " gave no untrusted key (" + why +
                "); without its SECURITY extension a viewer in the sandbox could read the "
                "screen and type into your other windows. Log in to a Wayland session to open "
                "attachments in the sandbox.");
  }
  // Set only on success; BwrapArguments refuses X11 while it is empty.
  host.viewerXauthority = file;
  return {};
}

Status CheckSandbox(const std::string& bwrap) {
  // A name holding '/' is used as it is. An empty one means "bwrap", looked up in PATH like any
  // other name.
  const std::string program =
      bwrap.find('/') != std::string::npos ? bwrap : FindInPath(bwrap.empty() ? "bwrap" : bwrap);
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    return Fail(
        "bubblewrap (bwrap) is not installed, and attachments open in a sandbox only with it. "
        "Install it with \"apt install bubblewrap\".");
  }
  // A trial with the same namespace options as a real sandbox, but the whole root bound read-only
  // and /bin/true as the program. It tests only whether the namespaces can be made.
  Result<ProgramResult> run =
      RunProgram({program, "--unshare-all", "--die-with-parent", "--new-session", "--cap-drop",
                  "ALL", "--ro-bind", "/", "/", "--", "/bin/true"});
  if (!run) {
    return FailWrap("bubblewrap cannot be started. Reinstall it with \"apt install bubblewrap\"",
                    run.error());
  }
  // Any non-zero exit is taken as refused namespaces, with bwrap's last line as the reason.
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
