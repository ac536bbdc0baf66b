#!/usr/bin/env python3
"""Checks that every code name a design note writes in backticks is found in the tree, so that a
note names only what exists.

A note is a DESIGN.md or ARCHITECTURE.md of the repository. A backticked span is a code name when it
is one of:
- an identifier, a qualified one ("Sync::SyncRun", "SyncRunner::start") or a call ("open()"): every
  part must be a word of the code of some file of the tree other than the documents (source, build
  files, forms, scripts, data), not of its comments or, in C, C++, JavaScript and Python, its
  strings (code_text.py). Where a qualifier is a class, struct, enum or namespace the tree
  declares, the name after it must be in the code of its declaration (a namespace's: of a file
  that opens it) or of one of its bases': a member that moved to another class is found out. A class with a base from outside the tree (a
  Qt class, say) may take its member from there, and is only checked as words;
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
from collections import defaultdict
from pathlib import Path

from check_links import prose_lines
from code_text import code_of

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


# What declares a scope a qualified name may name: a class, struct or union (with its bases), an
# enum, a namespace; in Python and JavaScript a class.
CLASS_DECLARATION = re.compile(
    r"\b(?:class|struct|union)\s+(?:[A-Z][A-Z0-9_]*\s+)?(?:\w+::)*([A-Za-z_]\w*)\s*(?:final\s*)?(?::\s*([^{;()]*))?\{")
ENUM_DECLARATION = re.compile(r"\benum\s+(?:class\s+|struct\s+)?([A-Za-z_]\w*)\s*(?::[^{;]*)?\{")
NAMESPACE_DECLARATION = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{")
PYTHON_CLASS = re.compile(r"^[ \t]*class\s+([A-Za-z_]\w*)\s*(?:\(([^)]*)\))?\s*:", re.MULTILINE)
SCRIPT_CLASS = re.compile(r"\bclass\s+([A-Za-z_$][\w$]*)(?:\s+extends\s+([\w$.]+))?\s*\{")
NOT_BASES = {"public", "protected", "private", "virtual", "object"}


def bases_of(clause):
    """The names of the bases a declaration lists, each by its last part ("::testing::Test": "Test").
    The standard library's ("std::enable_shared_from_this") lend no member a note would name."""
    clause = re.sub(r"<[^<>]*>", "", re.sub(r"<[^<>]*>", "", clause or ""))
    names = []
    for base in clause.split(","):
        words = [word for word in re.findall(r"[A-Za-z_][\w:.]*", base) if word not in NOT_BASES]
        if words and not words[-1].lstrip(":").startswith("std::"):
            names.append(re.split(r"::|\.", words[-1])[-1])
    return names


def braced_body(code, opening):
    """The text between the brace at `opening` and the one that closes it."""
    depth = 0
    for at in range(opening, len(code)):
        if code[at] == "{":
            depth += 1
        elif code[at] == "}":
            depth -= 1
            if depth == 0:
                return code[opening + 1 : at]
    return code[opening + 1 :]


def indented_body(code, line_end):
    """The lines after `line_end` indented deeper than the line before it, as Python nests a class."""
    line_start = code.rfind("\n", 0, line_end) + 1
    indent = len(code[line_start:line_end]) - len(code[line_start:line_end].lstrip())
    body = []
    for line in code[line_end:].split("\n")[1:]:
        if line.strip() and len(line) - len(line.lstrip()) <= indent:
            break
        body.append(line)
    return "\n".join(body)


def declarations(name, code):
    """The scopes the code declares, each with its bases and the code of its body (a namespace's:
    the whole file, for a namespace is opened in many)."""
    found = []
    if name.endswith(".py"):
        found += [(m.group(1), bases_of(m.group(2)), indented_body(code, m.end())) for m in PYTHON_CLASS.finditer(code)]
    elif name.endswith((".js", ".mjs", ".cjs")):
        found += [(m.group(1), bases_of(m.group(2)), braced_body(code, m.end() - 1))
                  for m in SCRIPT_CLASS.finditer(code)]
    else:
        found += [(m.group(1), bases_of(m.group(2)), braced_body(code, m.end() - 1))
                  for m in CLASS_DECLARATION.finditer(code)]
        found += [(m.group(1), [], braced_body(code, m.end() - 1)) for m in ENUM_DECLARATION.finditer(code)]
        for m in NAMESPACE_DECLARATION.finditer(code):
            found += [(part, [], code) for part in m.group(1).split("::") if part]
    return found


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
        # The words of each scope's declarations, and its bases.
        self.scope_words = defaultdict(set)
        self.bases = defaultdict(set)
        # Every word of a class's declaration, whichever class.
        self.class_members = set()
        words = set()
        for name in self.files:
            # A file's own name is a word of the tree too (a test program, a script).
            words.update(WORD.findall(name))
            if NOT_CODE.search(name):
                continue
            try:
                code = code_of(name, (root / name).read_text(encoding="utf-8", errors="replace"))
            except OSError:
                continue
            file_words = set(WORD.findall(code))
            words |= file_words
            for scope, bases, body in declarations(name, code):
                if body is code:
                    self.scope_words[scope].update(file_words)
                    continue
                self.scope_words[scope].update(WORD.findall(body))
                self.class_members.update(WORD.findall(body))
                self.bases[scope].update(bases)
        pieces = set()
        for word in words:
            parts = word.split("_")
            pieces.update(parts)
            # What follows a family's prefix: "process_vm_readv" of "SYS_process_vm_readv".
            pieces.update("_".join(parts[n:]) for n in range(1, len(parts)))
            pieces.update(PIECE.findall(word))
        self.words = words | pieces
        self.sorted_words = sorted(self.words)
        self.folders = folders_of(self.files)
        self.folder_names = {folder.rsplit("/", 1)[-1] for folder in self.folders}
        self.entries = sorted(set(self.files) | self.folders)

    def has_word(self, word):
        return word in self.words

    def member_missing_from(self, scope, member):
        """Whether the scope is one the tree declares and neither its declarations nor its bases'
        hold the member. A base from outside the tree (a Qt class) may hold it, unless it is a
        member of another class of the tree."""
        if scope not in self.scope_words:
            return False
        hierarchy, outside, waiting = set(), False, [scope]
        while waiting:
            each = waiting.pop()
            if each in hierarchy:
                continue
            hierarchy.add(each)
            if each not in self.scope_words:
                outside = True
                continue
            waiting.extend(self.bases[each])
        if any(member in self.scope_words[each] for each in hierarchy if each in self.scope_words):
            return False
        return not outside or member in self.class_members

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
    if (prefix != span or span.endswith("_")) and IDENTIFIER.fullmatch(prefix):
        *qualifiers, last = prefix.split("::")
        absent = absent_words(qualifiers, tree)
        if not tree.has_prefix(last):
            absent.append(f"name beginning with {last}")
        return f"no {', '.join(absent)} in the tree" if absent else None
    if IDENTIFIER.fullmatch(span):
        absent = absent_words(words, tree)
        if absent:
            return f"no {', '.join(absent)} in the tree"
        parts = [part.lstrip("~") for part in span.removesuffix("()").split("::")]
        for scope, member in zip(parts, parts[1:]):
            if tree.member_missing_from(scope, member):
                return f"no {member} in {scope}"
        return None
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
