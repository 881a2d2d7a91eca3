// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/sandbox.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/desk/metadata.h"
#include "common/unique_fd.h"
#include "scratch.h"

namespace quorvel::desk {
namespace {

using ::testing::HasSubstr;

// Builds the host every sandbox test starts from. A system entry with an empty second field is
// bound at its own path, as "/usr" gives "--ro-bind /usr /usr". A non-empty one becomes a symlink,
// as "/bin" gives "--symlink usr/bin /bin". It also holds two X keys: the user's own (xauthority)
// and the viewer's (viewerXauthority). Tests change single fields of their copy.
SandboxHost host() {
  SandboxHost h;
  h.system = {{"/usr", ""}, {"/bin", "usr/bin"}, {"/lib", "usr/lib"}, {"/etc", ""}, {"/opt", ""}};
  h.home = "/home/jo";
  h.uid = 1000;
  h.display = ":1";
  h.xauthority = "/run/user/1000/xauth_abc";
  h.viewerXauthority = "/run/user/1000/v1/Xauthority";
  h.runtimeDir = "/run/user/1000";
  h.passEnv = {"LANG=de_DE.UTF-8"};
  return h;
}

// The options of `args` before "--", as "option arg..." lines.
std::vector<std::string> options(const std::vector<std::string>& args) {
  // How many values each listed option takes, so they are joined onto its line; an option not
  // listed here, such as "--unshare-all", makes a line of its own.
  static const std::map<std::string, int> kArity = {
      {"--ro-bind", 2}, {"--bind", 2},  {"--symlink", 2}, {"--setenv", 2},
      {"--tmpfs", 1},   {"--dir", 1},   {"--proc", 1},    {"--dev", 1},
      {"--perms", 1},   {"--chdir", 1}, {"--cap-drop", 1}};
  std::vector<std::string> out;
  // Stops at the first "--", so the viewer's command after it is never read as options, even where
  // its words look like them.
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::string line = args[i];
    auto it = kArity.find(args[i]);
    // Each step takes the next argument through ++i: "--ro-bind", "/usr", "/usr" becomes the
    // single line "--ro-bind /usr /usr", and the outer loop goes on after the second "/usr".
    for (int k = 0; it != kArity.end() && k < it->second; ++k) line += " " + args[++i];
    out.push_back(line);
  }
  return out;
}

// Whole-line match: "--tmpfs /tmp" is not satisfied by "--tmpfs /tmp/x".
bool has(const std::vector<std::string>& opts, const std::string& line) {
  return std::find(opts.begin(), opts.end(), line) != opts.end();
}

// Each stored name maps to one fixed path under /tmp/attachment. Each byte of an unwanted
// character becomes "_": the three-byte sequence gives "___", and a space or newline gives one
// each. A leading "-" or ".", or an empty name, gets "attachment" put before it. A 300-character
// stem is cut to 116 while ".pdf" is kept.
TEST(Sandbox, DocumentPathKeepsTheExtensionAndNoHostileCharacter) {
  const struct {
    std::string stored, inside;
  } cases[] = {
      {"20250101-090000-report.pdf", "/tmp/attachment/20250101-090000-report.pdf"},
      {"b\xe2\x80\xaegpj.exe", "/tmp/attachment/b___gpj.exe"},
      {"a b\n.odt", "/tmp/attachment/a_b_.odt"},
      {"-rf", "/tmp/attachment/attachment-rf"},
      {".hidden", "/tmp/attachment/attachment.hidden"},
      {"", "/tmp/attachment/attachment"},
      {std::string(300, 'x') + ".pdf", "/tmp/attachment/" + std::string(116, 'x') + ".pdf"},
  };
  // The stored name is printed on failure, so the failing case shows.
  for (const auto& c : cases) EXPECT_EQ(SandboxDocumentPath(c.stored), c.inside) << c.stored;
}

TEST(Sandbox, ArgumentsGiveNoNetworkNoBusNoFilesButTheDocumentAndTheDisplay) {
  SandboxHost h = host();
  // /opt/quorvel/inbox lies under the system path /opt and is expected to be covered by a tmpfs;
  // /home/jo/data lies outside every system path and must not be named in any option.
  h.hidden = {"/opt/quorvel/inbox", "/home/jo/data"};
  Result<std::vector<std::string>> args = BwrapArguments(
      h, "/home/jo/inbox/x.pdf", "/tmp/attachment/x.pdf", {"evince", "/tmp/attachment/x.pdf"});
  // ASSERT ends the test before *args is read when the call failed, and the error text is printed.
  ASSERT_TRUE(args) << args.error().message();
  const std::vector<std::string> o = options(*args);
  // Presence only; the order of the pairs where it matters is checked further down. The display
  // ":1" gives socket X1, the viewer's key lands at the home's .Xauthority, and the passEnv entry
  // is split at "=" into a --setenv.
  for (const char* must : {"--unshare-all",
                           "--die-with-parent",
                           "--new-session",
                           "--cap-drop ALL",
                           "--clearenv",
                           "--ro-bind /usr /usr",
                           "--symlink usr/bin /bin",
                           "--ro-bind /etc /etc",
                           "--tmpfs /tmp",
                           "--tmpfs /home/jo",
                           "--proc /proc",
                           "--dev /dev",
                           "--ro-bind /tmp/.X11-unix/X1 /tmp/.X11-unix/X1",
                           "--ro-bind /run/user/1000/v1/Xauthority /home/jo/.Xauthority",
                           "--setenv XAUTHORITY /home/jo/.Xauthority",
                           "--setenv DISPLAY :1",
                           "--ro-bind /home/jo/inbox/x.pdf /tmp/attachment/x.pdf",
                           "--setenv HOME /home/jo",
                           "--setenv LANG de_DE.UTF-8",
                           "--tmpfs /opt/quorvel/inbox",
                           "--chdir /home/jo"}) {
    EXPECT_TRUE(has(o, must)) << must;
  }
  // Read-write binds, the bus, the runtime directory's other sockets, and
  // the data directory outside the system paths never appear.
  for (const std::string& line : o) {
    EXPECT_FALSE(line.starts_with("--bind ")) << line;
    EXPECT_FALSE(line.starts_with("--dev-bind")) << line;
    EXPECT_FALSE(line.starts_with("--share-net")) << line;
    // Any line mentioning "bus" would bind or name a session bus.
    EXPECT_THAT(line, ::testing::Not(HasSubstr("bus"))) << line;
    EXPECT_THAT(line, ::testing::Not(HasSubstr("/home/jo/data"))) << line;
    // Binding the whole runtime directory would expose every socket in it.
    EXPECT_NE(line, "--ro-bind /run/user/1000 /run/user/1000");
    // The user's own X key would make the viewer a trusted client.
    EXPECT_THAT(line, ::testing::Not(HasSubstr("xauth_abc"))) << line;
  }
  // The tmpfs over the home comes before the file bound into it, and /tmp
  // before the document and the X socket.
  auto at = [&](const std::string& line) {
    // Gives o.size() for an absent line; all lines compared below are required present above.
    return std::find(o.begin(), o.end(), line) - o.begin();
  };
  // bwrap applies its options in order, so a tmpfs mounted after a bind would hide the bound file.
  EXPECT_LT(at("--tmpfs /home/jo"),
            at("--ro-bind /run/user/1000/v1/Xauthority /home/jo/.Xauthority"));
  EXPECT_LT(at("--tmpfs /tmp"), at("--ro-bind /home/jo/inbox/x.pdf /tmp/attachment/x.pdf"));
  // The command follows "--" unchanged.
  auto dashes = std::find(args->begin(), args->end(), "--");
  // Asserted, so dashes + 1 is never formed from end().
  ASSERT_NE(dashes, args->end());
  EXPECT_EQ(std::vector<std::string>(dashes + 1, args->end()),
            (std::vector<std::string>{"evince", "/tmp/attachment/x.pdf"}));
}

// Wayland wins when both are set. A bare Wayland name is taken inside the runtime directory and a
// path as it is; both are bound under the fixed name wayland-0. The X11 displays ":0.0" and
// "unix:7" give local sockets X0 and X7. A host name, an empty display, or X11 without the viewer
// key are refused; Wayland does not need that key.
TEST(Sandbox, OneDisplaySocketWaylandFirstNoneOverTheNetwork) {
  struct Case {
    std::string wayland, display, socketLine;  // empty socketLine: refused
    // False clears the viewer key from host(); that refuses X11 but not Wayland.
    bool untrustedKey = true;
  } cases[] = {
      {"wayland-1", ":0", "--ro-bind /run/user/1000/wayland-1 /run/user/1000/wayland-0"},
      {"wayland-1", ":0", "--ro-bind /run/user/1000/wayland-1 /run/user/1000/wayland-0", false},
      {"/srv/wl", "", "--ro-bind /srv/wl /run/user/1000/wayland-0"},
      {"", ":0.0", "--ro-bind /tmp/.X11-unix/X0 /tmp/.X11-unix/X0"},
      {"", "unix:7", "--ro-bind /tmp/.X11-unix/X7 /tmp/.X11-unix/X7"},
      {"", ":0", "", false},  // X11 without an untrusted key
      {"", "remote:10.0", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SandboxHost h = host();
    h.waylandDisplay = c.wayland;
    h.display = c.display;
    if (!c.untrustedKey) h.viewerXauthority.clear();
    // The document paths are minimal; only the display handling is under test.
    Result<std::vector<std::string>> args = BwrapArguments(h, "/d", "/tmp/attachment/d", {"v"});
    // A refused case must return an error, never arguments.
    if (c.socketLine.empty()) {
      EXPECT_FALSE(args) << c.display;
      continue;
    }
    ASSERT_TRUE(args) << args.error().message();
    const std::vector<std::string> o = options(*args);
    EXPECT_TRUE(has(o, c.socketLine)) << c.socketLine;
    // True if any option line names the X socket directory.
    const bool x11 = std::any_of(
        o.begin(), o.end(), [](const std::string& l) { return l.find(".X11-unix") != l.npos; });
    // Holds both ways: Wayland cases carry no X socket, and X11 cases do.
    EXPECT_EQ(x11, c.wayland.empty()) << "Wayland gives no X11 socket besides";
  }
}

// A server that answers the connection setup with `status` (0 Failed,
// 1 Success, 2 Authenticate), or closes unanswered when it is negative.
TEST(Sandbox, AnXServerThatAdmitsClientsWithoutAKeyIsTold) {
  // The status byte the server writes, whether the call should report admission, and whether it
  // should fail instead. Only 1 admits; -1 writes nothing, and the call must return an error.
  struct Case {
    int status;
    bool admits, fails;
  } cases[] = {{1, true, false}, {0, false, false}, {2, false, false}, {-1, false, true}};
  for (const Case& c : cases) {
    Scratch s;
    const std::string path = s.root() + "/X5";
    // A fresh scratch directory per case, so each bind finds no socket file left from the last
    // case.
    fs::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies the terminating NUL too; the scratch path must fit in sun_path.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    // Answers every connection alike, until the listener shuts down.
    std::string setup;
    // Captures setup and c by reference; setup is read only after join, which orders the read
    // after the thread's writes.
    std::thread server([&] {
      for (;;) {
        // After shutdown on the listener, accept4 fails and the thread returns, so join below
        // cannot hang.
        fs::UniqueFd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() < 0) return;
        std::array<char, 12> request{};
        // MSG_WAITALL waits for the whole 12-byte setup request; a shorter read leaves setup
        // empty, and the comparison below fails.
        if (::recv(client.get(), request.data(), request.size(), MSG_WAITALL) == 12) {
          setup.assign(request.data(), request.size());
        }
        const char reply = static_cast<char>(c.status);
        // A reply that cannot be sent shows as the client's own error.
        if (c.status >= 0 && ::write(client.get(), &reply, 1) != 1) continue;
      }
    });
    // Runs on the test thread while the server thread answers: it connects, sends the setup
    // request and reads the reply.
    Result<bool> admits = X11AdmitsWithoutKey(path);
    ::shutdown(listener.get(), SHUT_RDWR);
    server.join();
    // Byte order 'l', protocol 11.0, no authorization name or data.
    EXPECT_EQ(setup, std::string("l\0\x0b\0\0\0\0\0\0\0\0\0", 12)) << c.status;
    // !admits is true when the call returned an error, which only the -1 case expects.
    ASSERT_EQ(!admits, c.fails) << c.status;
    if (admits) {
      EXPECT_EQ(*admits, c.admits) << c.status;
    }
  }
  Scratch s;
  // No socket exists at X9, so the connect fails and the message names the attempt.
  Result<bool> none = X11AdmitsWithoutKey(s.root() + "/X9");
  ASSERT_FALSE(none);
  EXPECT_THAT(none.error().message(), HasSubstr("connect to the X server at"));
}

TEST(Sandbox, MissingOrRefusedBubblewrapSaysWhyAndHowToFix) {
  Scratch s;
  // CheckSandbox takes the path of bwrap to run; a missing file gives the install hint.
  Status missing = CheckSandbox(s.root() + "/no-bwrap");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message(), HasSubstr("not installed"));
  EXPECT_THAT(missing.error().message(), HasSubstr("\"apt install bubblewrap\""));

  // A script that writes bwrap's namespace refusal to stderr and exits 1. The expected message
  // quotes that stderr and adds the sysctl setting to change.
  const std::string refusing =
      s.put("bwrap",
            "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace, likely because the "
            "kernel does not allow non-privileged user namespaces.' >&2\nexit 1\n",
            0700);
  Status refused = CheckSandbox(refusing);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("refuses the user namespaces"));
  EXPECT_THAT(refused.error().message(), HasSubstr("does not allow non-privileged"));
  EXPECT_THAT(refused.error().message(), HasSubstr("kernel.unprivileged_userns_clone=1"));

  // A bwrap that exits 0 passes the check.
  EXPECT_TRUE(CheckSandbox(s.put("fine", "#!/bin/sh\nexit 0\n", 0700)));
}

TEST(Metadata, MissingMat2SaysHowToInstallIt) {
  Scratch s;
  Result<Mat2> found = FindMat2(s.root() + "/no-mat2");
  ASSERT_FALSE(found);
  EXPECT_THAT(found.error().message(), HasSubstr("mat2 is not installed"));
  EXPECT_THAT(found.error().message(), HasSubstr("\"apt install mat2\""));
}

TEST(Sandbox, ToolsSeeOnlyTheirFilesAndNoNetwork) {
  // No Result here: the inputs are bound read-only at their own paths, and the work directory
  // read-write.
  const std::vector<std::string> args =
      ToolSandboxArguments(host(), {"/home/jo/inbox/a.pdf"}, {"/run/user/1000/work"},
                           {"/usr/bin/mat2", "-s", "--", "/home/jo/inbox/a.pdf"});
  const std::vector<std::string> o = options(args);
  for (const char* must :
       {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop ALL", "--clearenv",
        "--tmpfs /home/jo", "--tmpfs /tmp", "--ro-bind /home/jo/inbox/a.pdf /home/jo/inbox/a.pdf",
        "--bind /run/user/1000/work /run/user/1000/work"}) {
    EXPECT_TRUE(has(o, must)) << must;
  }
  for (const std::string& line : o) {
    // A tool gets no display at all.
    EXPECT_EQ(line.find("X11"), std::string::npos) << "no display for a tool: " << line;
    // The work directory is the only read-write bind allowed.
    EXPECT_FALSE(line.starts_with("--bind ") &&
                 line != "--bind /run/user/1000/work /run/user/1000/work")
        << line;
  }
}

}  // namespace
}  // namespace quorvel::desk
