"""What of a source file is code: its text with the comments blanked and, in the languages whose
strings are text rather than names (C, C++, JavaScript, Python), the string and character literals
blanked too. Line breaks stay, so a position keeps its line. Build scripts and shell scripts keep
their strings (target names, commands); forms and other markup lose their comments only; data files
are read whole.
"""

import re

C_FAMILY = {"c", "cc", "cpp", "cxx", "h", "hh", "hpp", "js", "mjs", "cjs", "css"}
SCRIPT_SUFFIXES = {"js", "mjs", "cjs"}
HASH_COMMENTED = {"cmake", "sh", "bash", "yml", "yaml", "toml", "cfg", "gitignore", "desktop"}
MARKUP = {"ui", "qrc", "xml", "xsl", "svg", "html", "htm"}

XML_COMMENT = re.compile(r"<!--.*?-->", re.DOTALL)

# Comments and literals of C and C++: a quote between digits separates them ("1'000"), and a raw
# string runs to its own delimiter.
C_TOKEN = re.compile(
    r"//[^\n]*|/\*.*?(?:\*/|\Z)"
    r"|(?<![\w])R\"([^()\\\s]{0,16})\(.*?(?:\)\1\"|\Z)"
    r"|\"(?:\\.|[^\"\\\n])*\"?"
    r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])*'?",
    re.DOTALL,
)
# Comments and literals of JavaScript: a "/" after an operator or an opening begins a regular
# expression, not a division.
SCRIPT_TOKEN = re.compile(
    r"//[^\n]*|/\*.*?(?:\*/|\Z)"
    r"|\"(?:\\.|[^\"\\\n])*\"?|'(?:\\.|[^'\\\n])*'?|`(?:\\.|[^`\\])*`?"
    r"|(?<=[(,=:\[!&|?{};])(\s*)/(?![/*])(?:\\.|\[(?:\\.|[^\]\\\n])*\]|[^/\\\n\[])+/",
    re.DOTALL,
)


def _blank(text):
    """The text as spaces, its line breaks kept."""
    return re.sub(r"[^\n]", " ", text)


def _c_family_code(text, script):
    return (SCRIPT_TOKEN if script else C_TOKEN).sub(lambda m: _blank(m.group(0)), text)


PYTHON_TOKEN = re.compile(
    r"#[^\n]*"
    r"|(?i:[rbuf]{0,2})(?:'''.*?'''|\"\"\".*?\"\"\"|'(?:\\.|[^'\\\n])*'|\"(?:\\.|[^\"\\\n])*\")",
    re.DOTALL,
)


def _python_code(text):
    return PYTHON_TOKEN.sub(lambda m: _blank(m.group(0)), text)


HASH_COMMENT = re.compile(r"(^|[ \t])#[^\n]*", re.MULTILINE)


def _hash_commented_code(text):
    return HASH_COMMENT.sub(lambda m: m.group(1) + _blank(m.group(0)[len(m.group(1)) :]), text)


def code_of(name, text):
    """The code of the file of that name (a path of the tree) whose text this is."""
    base = name.rsplit("/", 1)[-1]
    suffix = base.rsplit(".", 1)[-1].lower() if "." in base else ""
    if suffix in C_FAMILY:
        return _c_family_code(text, suffix in SCRIPT_SUFFIXES)
    if suffix == "py":
        return _python_code(text)
    if suffix in HASH_COMMENTED or base == "CMakeLists.txt" or text.startswith("#!"):
        return _hash_commented_code(text)
    if suffix in MARKUP:
        return XML_COMMENT.sub(lambda m: _blank(m.group(0)), text)
    return text
