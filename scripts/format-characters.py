#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the table of Unicode format characters (general category Cf) that
# src/common/format_characters.cc holds, from this Python's Unicode data:
#   scripts/format-characters.py
# and paste the output over the table there, with the version it names.
import unicodedata

ranges = []
for cp in range(0x110000):
    if unicodedata.category(chr(cp)) != "Cf":
        continue
    if ranges and ranges[-1][1] == cp - 1:
        ranges[-1][1] = cp
    else:
        ranges.append([cp, cp])

print(f"// Unicode {unicodedata.unidata_version}")
for first, last in ranges:
    print(f"    {{0x{first:04X}, 0x{last:04X}}},")
