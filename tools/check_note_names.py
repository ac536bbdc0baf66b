#!/usr/bin/env python3
"""Checks that every code name a design note writes in backticks is found in the tree, so that a
note names only what exists.

A note is a DESIGN.md or ARCHITECTURE.md of the repository. A backticked span is a code name when it
is one of:
- an identifier, a qualified one ("Sync::SyncRun", "SyncRunner::start") or a call ("open()"): every
  part must be a word of some file of the tree other than the documents (source, build files, forms,
  scripts, data);
- a test ("Suite.TestName"): the suite and the test, likewise;
- a path ("sync/run/", "CloudDrives.cpp", "clouddrive/CloudDrive…Members.h", "Cache.{h,cpp}"): a
  file or folder of the tree, written from the top, from the note's folder or as the end of a path
  ("…" and "*" stand for any characters, "{a,b}" for either);
- a hypothetical name the note introduces for an example: a span whose words the note first writes
  in double quotes as an example ("ExampleDrive", say) names that example, not the tree, and is not
  looked for. Only the words so introduced are exempt, so a misspelt real name is still found out.
Other spans are not code names: quoted texts ("\"reportError\""), commands and phrases (with
spaces), addresses ("http://…", "localhost:PORT"), options ("-j4"), absolute and runtime paths
("/proc/PID/cmdline", "<folder>/<name>.wlt", "$XDG_CACHE_HOME/…", "~/iCloud Drive").

Usage: check_note_names.py [ROOT]   (default: the repository holding this script)
Prints each missing name as FILE:LINE: NAME (why) and exits 1 when there is one.
"""

import bisect
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

from check_links import prose_lines

NOTE_NAMES = {"DESIGN.md", "ARCHITECTURE.md"}
# Files whose words are no code: the documents, and pictures and other binary files.
NOT_CODE = re.compile(r"\.(md|png|tiff?|jpe?g|gif|ico|icns|pdf|wlt|cwlt|bin|gz|zip)$", re.IGNORECASE)

CODE_SPAN = re.compile(r"(`+)(.+?)\1")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
IDENTIFIER = re.compile(r"~?[A-Za-z_][A-Za-z0-9_]*(?:::~?[A-Za-z_][A-Za-z0-9_]*)*(?:\(\))?")
# A test, or a filter of tests: "Suite.Name", "Prefix/Suite.*".
TEST = re.compile(r"(?:([A-Za-z_][A-Za-z0-9_]*)/)?([A-Za-z_][A-Za-z0-9_]*)\.([A-Z][A-Za-z0-9_]*|\*)(?:/\*)?")
# The pieces a word is made of ("Sxn0Present": "Sxn", "0", "Present"; "SYS_getdents64": "SYS",
# "getdents", "64"), so that a note may name the part a family of names shares.
PIECE = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+")
# The extensions of program sources: a bare file name with one of them names a file of the tree;
# other bare names ("state.json", "mimeapps.list") are files the program or its user writes.
SOURCE_EXTENSIONS = {"h", "hpp", "c", "cpp", "ui", "qrc", "py", "sh", "js", "mjs", "cmake", "xsl", "in"}
# A line that names earlier names on purpose says so.
OLD_NAMES = "<!-- old names kept -->"
# A file name: a word with an extension, or a name with a slash.
PATH = re.compile(r"[\w.\-…*{},/]+")
EXTENSION = re.compile(r"\.(?:[A-Za-z][A-Za-z0-9]{0,4}|\{[\w,]+\})$")
# The example names a note introduces: a double-quoted word that the same sentence calls an example
# ("for a drive \"ExampleDrive\"") is recognised by its spelling, a word that begins with "Example".
EXAMPLE = re.compile(r"\"(Example[A-Za-z0-9]*)\"")


def tracked_files(root):
    """The files of the checkout (outside one, every file under the root)."""
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        return sorted(str(path.relative_to(root)) for path in root.rglob("*") if path.is_file())
    return [name for name in listed.stdout.split("\n") if name and (root / name).is_file()]


def words_of_tree(root, files):
    words = set()
    for name in files:
        # A file's own name is a word of the tree too (a test program, a script).
        found = set(WORD.findall(name))
        if not NOT_CODE.search(name):
            try:
                found.update(WORD.findall((root / name).read_text(encoding="utf-8", errors="replace")))
            except OSError:
                pass
        words |= found
    pieces = set()
    for word in words:
        pieces.update(word.split("_"))
        pieces.update(PIECE.findall(word))
    return words | pieces


def folders_of(files):
    folders = set()
    for name in files:
        parts = name.split("/")[:-1]
        for end in range(1, len(parts) + 1):
            folders.add("/".join(parts[:end]))
    return folders


def expansions(pattern):
    """"{a,b}" spelled out, each alternative in turn; "…" as "*"."""
    pattern = pattern.replace("…", "*")
    brace = re.search(r"\{([^{}]*)\}", pattern)
    if not brace:
        return [pattern]
    result = []
    for choice in brace.group(1).split(","):
        result.extend(expansions(pattern[: brace.start()] + choice + pattern[brace.end() :]))
    return result


class Tree:
    def __init__(self, root):
        self.files = tracked_files(root)
        self.words = words_of_tree(root, self.files)
        self.sorted_words = sorted(self.words)
        self.folders = folders_of(self.files)
        self.folder_names = {folder.rsplit("/", 1)[-1] for folder in self.folders}
        self.entries = sorted(set(self.files) | self.folders)

    def has_word(self, word):
        return word in self.words

    def has_prefix(self, prefix):
        at = bisect.bisect_left(self.sorted_words, prefix)
        return at < len(self.sorted_words) and self.sorted_words[at].startswith(prefix)

    def has_path(self, written, note_folder):
        """Whether the path names a file or folder of the tree (a file also by its name without
        extension): from the top, from the note's folder, or as the end of a tracked path."""
        for pattern in expansions(written.rstrip("/")):
            patterns = [pattern, f"*/{pattern}"]
            if note_folder:
                patterns.append(f"{note_folder}/{pattern}")
            if not EXTENSION.search(pattern):
                patterns += [f"{each}.*" for each in patterns]
            for candidate in patterns:
                if any(fnmatch.fnmatchcase(entry, candidate) for entry in self.entries):
                    return True
        return False


def is_source_name(name):
    """A file name as the tree's sources are named: with a capital in its stem, or with a program
    source's extension."""
    stem, dot, extension = name.rpartition(".")
    if not dot:
        return False
    return any(c.isupper() for c in stem) or extension.strip("{}").split(",")[0] in SOURCE_EXTENSIONS


def is_tree_path(span, tree):
    """Whether a path-like span is written as a path of the tree, not of a running program: it
    starts in a folder of the tree, or ends in a source's file name."""
    parts = [part for part in span.split("/") if part]
    if not parts:
        return False
    first = parts[0].replace("…", "*")
    starts_in_tree = any(fnmatch.fnmatchcase(name, first) for name in tree.folder_names)
    if "/" in span:
        return starts_in_tree or is_source_name(parts[-1])
    return bool(EXTENSION.search(span)) and is_source_name(span)


def absent_words(parts, tree):
    return [part for part in parts if part and not tree.has_word(part)]


def missing(span, tree, note_folder, examples):
    """Why the span names nothing of the tree; None when it does or is no code name."""
    words = WORD.findall(span)
    if any(word.lower().startswith(example.lower()) for word in words for example in examples):
        return None
    # A family's prefix: "DBA_", "Sync…".
    prefix = span.rstrip("…")
    if prefix != span and IDENTIFIER.fullmatch(prefix):
        *qualifiers, last = prefix.split("::")
        absent = absent_words(qualifiers, tree)
        if not tree.has_prefix(last):
            absent.append(f"name beginning with {last}")
        return f"no {', '.join(absent)} in the tree" if absent else None
    if IDENTIFIER.fullmatch(span):
        absent = absent_words(words, tree)
        return f"no {', '.join(absent)} in the tree" if absent else None
    test = TEST.fullmatch(span)
    if test and (test.group(3) == "*" or test.group(3)[0].isupper()):
        absent = absent_words([test.group(1), test.group(2), test.group(3).strip("*")], tree)
        return f"no {', '.join(absent)} in the tree" if absent else None
    if span.startswith(("/", "~", "$", "<", "-", ".")) or "://" in span or any(c in span for c in " <>$:\"'"):
        return None
    if PATH.fullmatch(span) and is_tree_path(span, tree):
        return None if tree.has_path(span, note_folder) else "no such file or folder"
    return None


def notes_of(tree):
    for name in tree.files:
        if Path(name).name in NOTE_NAMES:
            yield Path(name)


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    tree = Tree(root)
    notes = sorted(notes_of(tree))
    unknown = 0
    for note in notes:
        lines = list(prose_lines(root / note))
        examples = set()
        for _, line in lines:
            examples.update(EXAMPLE.findall(line))
        folder = "" if str(note.parent) == "." else str(note.parent)
        for number, line in lines:
            if OLD_NAMES in line:
                continue
            for match in CODE_SPAN.finditer(line):
                span = match.group(2).strip()
                why = missing(span, tree, folder, examples)
                if why:
                    unknown += 1
                    print(f"{note}:{number}: {span} ({why})")
    if unknown:
        sys.stdout.flush()
        print(f"{unknown} names of the design notes are not in the tree", file=sys.stderr)
        return 1
    print(f"Every code name of the {len(notes)} design notes is in the tree.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
