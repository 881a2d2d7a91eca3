#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the product reaches into tools/: a file under src/ that
# includes a header of tools/ (by a path that names tools/ or climbs out of
# src/, or one that exists under tools/), or a build file under src/ that
# links a library tools/ defines. What the reader knows of a carried
# stand-in comes to it as a build setting.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
bad=0
while IFS=: read -r file line text; do
  [[ $text =~ include[[:space:]]*[\<\"]([^\>\"]*) ]] || continue
  name=${BASH_REMATCH[1]}
  if [[ $name == tools/* || $name == *../* || -e tools/$name ]]; then
    echo "$file:$line: includes $name from tools/"
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' src --include='*.cc' --include='*.h' || true)
libs=$(grep -rhoE 'add_library\(([A-Za-z0-9_]+)' tools --include=CMakeLists.txt | sed 's/add_library(//')
for lib in $libs; do
  if found=$(grep -rnwE "$lib" src --include=CMakeLists.txt --include='*.cmake'); then
    echo "src/ links $lib of tools/: $found"
    bad=1
  fi
done
exit $bad
