#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy-19, with the checks of .clang-tidy, over every C++ source
of the project that a build compiles, and fails on any finding.

    scripts/check-tidy.py BUILD_DIR

A full run parses every source again, as long as a build does; so, as
ccache does for objects, a source found clean is not checked again while its
compile command, its text and every header the build last saw it include are
unchanged, nor the checks or clang-tidy itself. The record of clean sources
lives in $QUORVEL_TIDY_CACHE (default ~/.cache/quorvel-reader/tidy). It
names the checkout and the build tree by their place, not by where they lie,
so that a fresh clone elsewhere (as CI makes) finds what another checked.
TIDY_JOBS sets how many run at once (default: the number of processors).
Without clang-tidy-19 nothing is checked and the exit status is 77 (skipped).

A cold whole-tree run costs about 13 minutes of one processor. So only CI
(QUORVEL_CI=1, as .ci/run sets) checks the whole tree; elsewhere the check
takes what changed since the checkout left main (the merge base with main,
or origin/main; QUORVEL_TIDY_BASE names another commit): sources changed,
added or not yet committed, and sources that include a header so changed.
A change to a .clang-tidy, or no such base to compare with, checks the whole
tree.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The project's own code; the build tree's generated files (moc output, the
# carried client) and third-party headers are not ours to fix.
OWN = "^" + re.escape(ROOT) + "/(src|tools|tests|bench|fuzz)/"
# The test build is made by g++: its sanitizer and warning options are not
# all clang's.
EXTRA = ["--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-Wno-unused-command-line-argument"]
NOISE = re.compile(r"^(\d+ warnings?( and \d+ errors?)? generated\.|Suppressed \d+ warnings"
                   r"|Use -header-filter=|\d+ warnings? treated as errors)")


def header_deps(build):
    """Each object's inputs as the build last recorded them: {object: [paths]}."""
    try:
        out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target, _, state = line.partition(":")
            current = target if "(VALID)" in state else None
            if current:
                deps[current] = []
        elif current:
            path = line.strip()
            deps[current].append(os.path.normpath(os.path.join(build, path)))
    return deps


class Portable:
    """Paths and texts with the checkout and build tree named by role: the
    same sources checked out elsewhere give the same cache keys."""

    def __init__(self, build):
        # The build tree usually lies inside the checkout: it goes first.
        self.names = [(build, "<build>"), (ROOT, "<root>")]
        self.seen = {}

    def text(self, s):
        for path, name in self.names:
            s = s.replace(path, name)
        return s

    def data(self, b):
        for path, name in self.names:
            b = b.replace(path.encode(), name.encode())
        return b

    def file(self, path):
        """A digest of the file's text, or None when it cannot be read."""
        if path not in self.seen:
            try:
                with open(path, "rb") as f:
                    self.seen[path] = hashlib.sha256(self.data(f.read())).hexdigest()
            except OSError:
                self.seen[path] = None
        return self.seen[path]


def changed_since_main():
    """The files of the checkout changed since it left main, as absolute
    paths, and a description of the base; None when there is no base."""
    def git(*args):
        return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True)

    candidates = [os.environ["QUORVEL_TIDY_BASE"]] if os.environ.get("QUORVEL_TIDY_BASE") else [
        "main", "origin/main"]
    for ref in candidates:
        base = git("merge-base", "HEAD", ref)
        if base.returncode == 0:
            break
    else:
        return None
    base = base.stdout.strip()
    diff = git("diff", "--name-only", "-z", base, "--")
    others = git("ls-files", "-z", "--others", "--exclude-standard")
    if diff.returncode != 0 or others.returncode != 0:
        return None
    names = (diff.stdout + others.stdout).split("\0")
    return {os.path.join(ROOT, n) for n in names if n}, f"{ref} ({base[:12]})"


def output(entry):
    """The object a compile command makes, as ninja names it: from its own
    field where CMake writes one (Debian 12's 3.25 does not), else from -o."""
    if "output" in entry:
        return entry["output"]
    args = shlex.split(entry["command"])
    for i, arg in enumerate(args[:-1]):
        if arg == "-o":
            return args[i + 1]
    return None


def configs(source):
    """The .clang-tidy files that may apply to a source: its directory's and
    each one above it up to the top of the checkout."""
    found, d = [], os.path.dirname(source)
    while True:
        path = os.path.join(d, ".clang-tidy")
        if os.path.exists(path):
            found.append(path)
        if d == ROOT or os.path.dirname(d) == d:
            return found
        d = os.path.dirname(d)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-tidy.py BUILD_DIR")
    build = os.path.abspath(sys.argv[1])
    tidy = shutil.which(os.environ.get("CLANG_TIDY", "clang-tidy-19"))
    if tidy is None:
        print("check-tidy: skipped: clang-tidy-19 is missing; scripts/install-deps.sh test "
              "installs it", flush=True)
        return 77
    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            commands = json.load(f)
    except OSError as e:
        sys.exit(f"check-tidy: {e}")

    version = subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout
    cache = os.environ.get("QUORVEL_TIDY_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "quorvel-reader",
        "tidy")
    os.makedirs(cache, exist_ok=True)
    deps = header_deps(build)
    portable = Portable(build)
    own = re.compile(OWN)

    def key(entry, source):
        inputs = deps.get(output(entry))
        if not inputs:
            return None
        h = hashlib.sha256()
        for part in (version, entry["directory"], entry["command"]):
            h.update(hashlib.sha256(portable.text(part).encode()).digest())
        for path in sorted(set(inputs) | set(configs(source)), key=portable.text):
            digest = portable.file(path)
            if digest is None:
                return None
            h.update(f"{portable.text(path)}\0{digest}\0".encode())
        return h.hexdigest()

    # What this run covers: the whole tree, or what changed since main.
    changed, scope = None, "the whole tree"
    if os.environ.get("QUORVEL_CI", "") in ("", "0"):
        found = changed_since_main()
        if found is None:
            scope = "the whole tree (no merge base with main)"
        elif any(os.path.basename(p) == ".clang-tidy" for p in found[0]):
            scope = "the whole tree (.clang-tidy changed)"
        else:
            changed, scope = found[0], f"what changed since {found[1]}"

    def concerned(entry, source):
        if changed is None or source in changed:
            return True
        return any(path in changed for path in deps.get(output(entry)) or [])

    todo, cached, outside = [], 0, 0
    for entry in commands:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if not own.match(source) or not source.endswith(".cc"):
            continue
        if not concerned(entry, source):
            outside += 1
            continue
        k = key(entry, source)
        if k and os.path.exists(os.path.join(cache, k)):
            cached += 1
        else:
            todo.append((source, k))

    def check(item):
        source, k = item
        run = subprocess.run([tidy, "-p", build, "--quiet", f"--header-filter={OWN}", *EXTRA,
                              source], capture_output=True, text=True)
        if run.returncode == 0 and k:
            open(os.path.join(cache, k), "w").close()
        lines = [l for l in (run.stdout + run.stderr).splitlines() if not NOISE.match(l)]
        return source, run.returncode, lines

    jobs = int(os.environ.get("TIDY_JOBS") or os.cpu_count() or 1)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for source, code, lines in pool.map(check, todo):
            if code != 0:
                failed += 1
                print(f"== {os.path.relpath(source, ROOT)}")
                print("\n".join(lines), flush=True)
    print(f"check-tidy: {scope}: {len(todo)} sources checked, {cached} unchanged since a clean "
          f"run, {failed} with findings" + (f"; {outside} others unchanged" if changed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
