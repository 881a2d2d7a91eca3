// SPDX-License-Identifier: GPL-3.0-or-later
// The bubblewrap sandbox in which an attachment's viewer runs: no network
// (a network namespace of its own), no session or system bus, an empty
// private home and /tmp, the system directories read-only, the one
// document read-only, and the display's socket, nothing else of the
// user's files. Under X11 the viewer gets only an untrusted key from the
// server's SECURITY extension, never the user's own: it cannot read the
// screen or other windows, nor send them input.
//
// Thread safety: plain functions; no state.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

// A top-level system path and how it appears in the sandbox: a symbolic
// link to `linkTarget` (merged /usr: /bin -> usr/bin), or a read-only bind.
struct SystemPath {
  std::string path{};
  std::string linkTarget{};  // empty: bound read-only
};

// What the sandbox is built from on this machine.
struct SandboxHost {
  std::vector<SystemPath> system;  // present top-level system paths
  std::string home;                // $HOME: made an empty tmpfs at the same place
  unsigned uid = 0;
  std::string display;     // $DISPLAY
  std::string xauthority;  // $XAUTHORITY, or ~/.Xauthority when it exists
  // Under X11: an Xauthority file holding only an untrusted key for the
  // display (PrepareX11Display), the only key the viewer gets.
  std::string viewerXauthority;
  std::string waylandDisplay;        // $WAYLAND_DISPLAY
  std::string runtimeDir;            // $XDG_RUNTIME_DIR
  std::vector<std::string> passEnv;  // NAME=value kept as they are (language, locale)
  // Directories that must stay out of sight (the inbox, the data directory):
  // covered with an empty tmpfs where they lie inside a bound system path.
  std::vector<std::string> hidden;
};

// `storedName` with every byte outside [A-Za-z0-9._-] replaced by '_', at
// most 120 bytes (the end, with the extension, kept), never starting with
// '.' or '-': a name that no program reads as an option or hidden file and
// that shows no sender's control or reordering characters.
std::string SafeFileName(const std::string& storedName);

// Where the viewer finds the document: a fixed directory, and the stored
// name with every byte outside [A-Za-z0-9._-] replaced, so that the viewer
// (and its title bar) never sees a sender's control or reordering
// characters, while the extension that tells the type stays.
std::string SandboxDocumentPath(const std::string& storedName);

// The host as this process sees it.
SandboxHost SandboxHostFromEnvironment();

// The bwrap arguments (without "bwrap" itself) that run `command` on
// `document`, bound read-only at `inside` (SandboxDocumentPath). Fails when
// the display can only be reached over the network, or there is none, or,
// under X11, when the host has no `viewerXauthority`.
Result<std::vector<std::string>> BwrapArguments(const SandboxHost& host,
                                                const std::string& document,
                                                const std::string& inside,
                                                const std::vector<std::string>& command);

// The bwrap arguments that run a helper on hostile files (mat2) without a
// display: the same confinement as a viewer's, with the files `readOnly`
// and the directories `writable` bound at their own paths, and nothing
// else of the host.
std::vector<std::string> ToolSandboxArguments(const SandboxHost& host,
                                              const std::vector<std::string>& readOnly,
                                              const std::vector<std::string>& writable,
                                              const std::vector<std::string>& command);

// Whether the X server listening at the UNIX socket `socket` lets a program
// of this user in without any key: access control off, or an xhost entry
// such as "si:localuser:jo". Such a server takes every client of this user
// as a trusted one, whatever key it was handed, so an untrusted key keeps
// nothing out.
Result<bool> X11AdmitsWithoutKey(const std::string& socket);

// Why the viewer cannot be given a display it cannot abuse on this host,
// with what to do about it; empty when it can (Wayland, or an X server that
// asks every client for a key). Cheap: one connection, no key made.
std::string ViewerDisplayProblem(const SandboxHost& host);

// Under X11, writes `dir`/Xauthority (`dir` private to this user) with one
// untrusted key that the X server's SECURITY extension makes, and names it
// in `host.viewerXauthority`. A client holding it sees no other client's
// windows or keystrokes, cannot read the screen, and has no XTEST. The key
// lapses an hour after its last client went. Under Wayland it does nothing.
// Fails, saying why and what to do, where the server cannot keep such a
// client in (see X11AdmitsWithoutKey, or no SECURITY extension) or xauth
// is missing.
Status PrepareX11Display(SandboxHost& host, const std::string& dir);

// Whether bwrap at `bwrap` (a path or a name in PATH) can make its
// namespaces here. The error says why not and how to fix it.
Status CheckSandbox(const std::string& bwrap);

}  // namespace quorvel::desk
