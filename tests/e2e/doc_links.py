#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the links of Markdown documents: every relative link leads to a file that exists, and a
link with an anchor (file.md#section, or #section within the same file) to a heading of that
file, named as GitHub names its headings' anchors.

Usage: doc_links.py FILE.md...
Prints each broken link as FILE:LINE: TARGET and exits 1 when there is one, else 0.
"""

import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def anchor_of(heading):
    """GitHub's anchor for a heading: lower case, punctuation dropped, blanks as hyphens."""
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                in_fence = not in_fence
                continue
            match = None if in_fence else HEADING.match(line)
            if match:
                base = anchor_of(match.group(1))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(path):
    broken = []
    folder = os.path.dirname(path)
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("```"):
                in_fence = not in_fence
            if in_fence or line.startswith("    "):
                continue
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue
                file_part, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
                if not os.path.exists(linked):
                    broken.append((number, target, "no such file"))
                elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                    broken.append((number, target, "no such heading"))
    return broken


def main(paths):
    if not paths:
        print(__doc__.strip())
        return 2
    status = 0
    for path in paths:
        for number, target, why in broken_links(path):
            print(f"{path}:{number}: {target}: {why}")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
