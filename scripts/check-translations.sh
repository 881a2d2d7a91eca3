#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the window's sources and translations/*.ts disagree: a text
# that goes through tr() but is missing from a .ts file, or a text in a .ts
# file that no source uses any more; and when the README's table of
# languages says another share of a language is translated than its file. Runs lupdate on copies, so the
# committed files are left alone. Exits 77 (skipped) where lupdate is not
# installed. The files are brought up to date with
#   lupdate -I src src/app/gui src/app/desk -ts translations/*.ts \
#     -no-obsolete -locations relative
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
if [ ! -x "$lupdate" ]; then
  echo "lupdate not found at $lupdate: skipped"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/committed" "$scratch/updated"
cp translations/*.ts "$scratch/committed/"
cp translations/*.ts "$scratch/updated/"
"$lupdate" -silent -I src src/app/gui src/app/desk -ts "$scratch"/updated/*.ts \
  -no-obsolete -locations relative
python3 - "$scratch/committed" "$scratch/updated" <<'PY'
import os
import sys
import xml.etree.ElementTree as ET

def texts(path):
    found = set()
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found.add((name, message.findtext("source"), message.findtext("comment") or ""))
    return found

def show(entry):
    name, source, comment = entry
    return f"  {name}: {source!r}" + (f" ({comment})" if comment else "")

committed, updated = sys.argv[1], sys.argv[2]
bad = False
for ts in sorted(os.listdir(committed)):
    before = texts(os.path.join(committed, ts))
    after = texts(os.path.join(updated, ts))
    if after - before:
        bad = True
        print(f"translations/{ts}: texts in the sources but not in the file:")
        print("\n".join(show(e) for e in sorted(after - before)))
    if before - after:
        bad = True
        print(f"translations/{ts}: texts in the file that no source uses:")
        print("\n".join(show(e) for e in sorted(before - after)))

# The README's table of languages says how much of each is translated.
import re
readme = open("README.md", encoding="utf-8").read()
for ts in sorted(os.listdir(committed)):
    lang = ts.removeprefix("quorvel-reader_").removesuffix(".ts")
    if lang == "en":
        continue
    messages = list(ET.parse(os.path.join(committed, ts)).getroot().iter("message"))
    done = 0
    for message in messages:
        t = message.find("translation")
        if t is None or t.get("type") in ("unfinished", "vanished", "obsolete"):
            continue
        forms = [f.text for f in t.iter("numerusform")] or [t.text]
        done += all(forms)
    want = f"{done} of {len(messages)}"
    row = re.search(r"^\|[^|\n]*\| " + re.escape(lang) + r" \| ([^|\n]*) \|$", readme, re.M)
    if not row or row.group(1).strip() != want:
        bad = True
        print(f"README.md: the row of '{lang}' should say {want!r} translated"
              + (f", not {row.group(1).strip()!r}" if row else ", and there is none"))
sys.exit(1 if bad else 0)
PY
