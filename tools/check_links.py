#!/usr/bin/env python3
"""Checks that every link of the repository's documents resolves: a relative link names a file or
folder of the repository, and an anchor names a heading of the file it points into, spelled as
GitHub spells heading anchors. Web and mail addresses are not fetched.

Usage: check_links.py [ROOT]   (default: the repository holding this script)
Prints each broken link as FILE:LINE: TARGET (why) and exits 1 when there is one.
"""

import re
import subprocess
import sys
import unicodedata
from pathlib import Path
from urllib.parse import unquote

# The documents a reader follows links through; the Markdown test inputs and release notes are not.
TOP_DOCUMENTS = {"README.md", "ARCHITECTURE.md"}
NOTE_NAMES = {"DESIGN.md", "VERSIONS.md"}

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# The "](target)" that ends [text](target) and ![alt](target): the text may begin on an earlier line.
INLINE_LINK = re.compile(r"\]\(\s*(<[^>]*>|[^()\s]*(?:\([^()\s]*\)[^()\s]*)*)(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(\S+)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
HTML_ANCHOR = re.compile(r"<a\s+(?:name|id)=\"([^\"]+)\"")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(path):
    """The lines outside fenced code, with their numbers and code spans blanked."""
    fenced = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        fence = FENCE.match(line)
        if fence:
            if fenced is None:
                fenced = fence.group(1)
            elif fence.group(1) == fenced:
                fenced = None
            continue
        if fenced is None:
            yield number, line


def heading_text(raw):
    """A heading as GitHub reads it for its anchor: code spans keep their text, links their text,
    emphasis and HTML tags go."""
    text = CODE_SPAN.sub(lambda m: m.group(2), raw)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    return text


def slug(raw):
    text = heading_text(raw).strip().lower()
    kept = []
    for character in text:
        category = unicodedata.category(character)
        if character in "-_" or category[0] in "LN" or category == "Mn":
            kept.append(character)
        elif character == " ":
            kept.append("-")
    return "".join(kept)


def anchors_of(path, cache={}):
    if path not in cache:
        anchors = set()
        seen = {}
        for _, line in prose_lines(path):
            heading = HEADING.match(line)
            if heading:
                base = slug(heading.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                anchors.add(base if count == 0 else f"{base}-{count}")
            anchors.update(HTML_ANCHOR.findall(line))
        cache[path] = anchors
    return cache[path]


def targets_of(line):
    text = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
    for match in INLINE_LINK.finditer(text):
        yield match.group(1).strip("<>")
    definition = REFERENCE_DEFINITION.match(text)
    if definition:
        yield definition.group(1).strip("<>")


def problem(document, target, root):
    if not target or SCHEME.match(target) or target.startswith("//"):
        return None
    address, _, anchor = target.partition("#")
    address = address.split("?", 1)[0]
    if address:
        resolved = (root / address.lstrip("/")) if address.startswith("/") else (document.parent / unquote(address))
        try:
            resolved.resolve().relative_to(root.resolve())
        except ValueError:
            return "outside the repository"
        if not resolved.exists():
            return "no such file"
    else:
        resolved = document
    if anchor:
        if resolved.is_dir() or resolved.suffix.lower() != ".md":
            return "an anchor into a file that is not Markdown"
        if anchor not in anchors_of(resolved):
            return f"no heading '#{anchor}' in {resolved.relative_to(root)}"
    return None


def documents_of(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "--cached", "--others", "--exclude-standard", "*.md"],
                            capture_output=True, text=True, check=True).stdout.split("\n")
    for name in listed:
        path = Path(name)
        if name in TOP_DOCUMENTS or path.parent == Path("docs") or path.name in NOTE_NAMES:
            if (root / path).is_file():
                yield root / path


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    documents = sorted(set(documents_of(root)))
    broken = 0
    for document in documents:
        for number, line in prose_lines(document):
            for target in targets_of(line):
                why = problem(document, target, root)
                if why:
                    broken += 1
                    print(f"{document.relative_to(root)}:{number}: {target} ({why})")
    if broken:
        sys.stdout.flush()
        print(f"{broken} links do not resolve", file=sys.stderr)
        return 1
    print(f"Every link of the {len(documents)} documents resolves.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
