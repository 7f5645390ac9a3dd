#!/usr/bin/env python3
"""Every file the SDK and the desktop program open, create, rename, link,
remove or lock goes through the files library, where each such call is
checked for what a user may have put at the name (a pipe, a link, another
user's file, a full disk); nor is a file reached outside it any other way
(a document or an image written by its name, a program started, a local
socket bound, shared memory, a library loaded, a zip archive opened by its
name). A raw call anywhere else in sdk/ or gui/ fails this check, unless
cmake/FileDoorExceptions.txt lists its kind for that file, with how many
such calls there are and why; an entry that no longer matches a call fails
it too, so the list only shrinks as calls move behind the door.

This is the fast first pass, which names the line; check_file_symbols.py
checks the compiled objects, where no spelling of a call hides it. Both
read the kinds of call from one table, cmake/file_door.py.

The files library is what cmake/FilesLibrary.cmake names in set(TSL_FILES ...).

Usage: check_file_door.py ROOT [--exceptions FILE]
"""
import argparse
import functools
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from file_door import HARMLESS, KINDS, admits, read_exceptions  # noqa: E402

TOPS = ("sdk", "gui")
SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".tcc")
HEADERS = (".h", ".hh", ".hpp", ".hxx")

# The C library's functions that C++ declares in std too (<cstdio>,
# <cstdlib>); the others in std are other things (std::bind).
C_IN_STD = {"fopen", "freopen", "tmpfile", "tmpnam", "remove", "rename", "system"}
# The scopes std::filesystem's functions are called in: unqualified after
# a using-directive, and any alias of the namespace the file makes (ALIAS).
ALIAS = "an alias of std::filesystem"
FILESYSTEM_SCOPES = {"", "filesystem", "fs", ALIAS}
# Words after which a name is called, not declared.
CALLING_WORDS = {"return", "co_return", "throw", "else", "case", "do", "not", "and", "or"}


def spelled(cls):
    """The words a source names a class by: its last name, and for a
    stream template of the C++ library its char and wchar_t names too."""
    word = cls.rsplit("::", 1)[-1]
    if cls.startswith("std::basic_"):
        return (word, word[len("basic_"):], "w" + word[len("basic_"):])
    return (word,)


def spellings():
    """From the table of kinds, what the text of a call looks like:
    ({function: (kind, scopes)}, {class word: (kind, harmless members)},
    [(class word, member, kind)], {fcntl command: kind})."""
    functions, classes, members, commands = {}, {}, [], {}
    for kind, calls in KINDS.items():
        for name in calls["c"]:
            scopes = {"", "std"} if name in C_IN_STD else {""}
            functions[name] = (kind, functions.get(name, (kind, set()))[1] | scopes)
        for name in calls["filesystem"]:
            functions[name] = (kind, functions.get(name, (kind, set()))[1] | FILESYSTEM_SCOPES)
        for cls in calls["classes"]:
            harmless = tuple(h.rsplit("::", 1)[1] for h in HARMLESS if h.rsplit("::", 1)[0] == cls)
            for word in spelled(cls):
                classes[word] = (kind, harmless)
        for member in calls["members"]:
            cls, name = member.rsplit("::", 1)
            members.append((spelled(cls)[0], name, kind))
        for command in calls["commands"]:
            commands[command] = kind
    return functions, classes, members, commands


FUNCTIONS, CLASSES, MEMBERS, COMMANDS = spellings()
FUNCTION_CALL = re.compile(r"\b(%s)\s*\(" % "|".join(sorted(FUNCTIONS)))
SYSTEM_CALL = re.compile(r"\b(?:SYS|__NR)_(%s)\b" % "|".join(sorted(FUNCTIONS)))
CLASS_WORD = re.compile(r"\b(%s)\b" % "|".join(sorted(CLASSES)))
COMMAND_WORD = re.compile(r"\b(%s)\b" % "|".join(sorted(COMMANDS)))


def blank(text):
    """The text with comments, string and character literals and #include
    lines blanked, line breaks kept. A macro's body is kept: a raw call
    does not hide in one."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and re.match(r"#\s*include\b", text[i:i + 40]):
            # An #include names files only to the compiler.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.extend("\n" if ch == "\n" else " " for ch in text[i:end])
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.extend("\n" if ch == "\n" else " " for ch in text[i:end])
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def before(text, at):
    """What precedes position `at`: the last token kind and, for a
    qualifier, the scope named."""
    j = at
    while j > 0 and text[j - 1].isspace():
        j -= 1
    if text.endswith("::", 0, j):
        m = re.search(r"[A-Za-z_]\w*$", text[:j - 2])
        return "scope", m.group(0) if m and m.group(0) not in CALLING_WORDS else ""
    if text.endswith("->", 0, j) or text.endswith(".", 0, j):
        return "member", None
    m = re.search(r"[A-Za-z_]\w*$", text[:j])
    if m:
        return ("operator", None) if m.group(0) in CALLING_WORDS else ("declared", m.group(0))
    if j > 0 and text[j - 1] in ">*&~" and not text.endswith("&&", 0, j):
        return "declared", None
    return "operator", None


def arguments(text, open_paren):
    """The number of top-level arguments of the call whose '(' is at
    `open_paren`."""
    depth, count, empty = 0, 1, True
    for k in range(open_paren, len(text)):
        c = text[k]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return 0 if empty else count
        elif c == "," and depth == 1:
            count += 1
        elif depth >= 1 and not c.isspace():
            empty = False
    return count


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def objects_of(cls, text):
    """The names the text declares objects of the class by: variables,
    parameters and members, values, references and pointers."""
    return set(re.findall(r"\b%s\s*(?:const\s*)?[&*]?\s*([A-Za-z_]\w*)\s*[({=;,)\[]" % cls, text))


def raw_calls(text, declarations=""):
    """(line, kind, name) of every raw file call in blanked source text;
    `declarations` is more text that declares the objects it uses (its
    header)."""
    found = []
    aliases = set(re.findall(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std\s*::\s*filesystem\b", text))
    # A function's name is a call when it is not a member (a.open()), not
    # another scope's (Kit::open) and not being declared (void open()).
    for m in FUNCTION_CALL.finditer(text):
        name = m.group(1)
        kind, scopes = FUNCTIONS[name]
        what, scope = before(text, m.start())
        if what in ("member", "declared"):
            continue
        if what == "scope" and scope not in scopes and not (scope in aliases and ALIAS in scopes):
            continue
        # std::remove of <algorithm> takes a range: three arguments.
        if name == "remove" and (scope or "") in ("", "std") and arguments(text, m.end() - 1) != 1:
            continue
        found.append((line_of(text, m.start()), kind, name))
    # The same calls made through syscall(2).
    for m in SYSTEM_CALL.finditer(text):
        found.append((line_of(text, m.start()), FUNCTIONS[m.group(1)][0], m.group(0)))
    for m in CLASS_WORD.finditer(text):
        kind, harmless = CLASSES[m.group(1)]
        if harmless and re.match(r"\s*::\s*(%s)\b" % "|".join(harmless), text[m.end():]):
            continue
        found.append((line_of(text, m.start()), kind, m.group(1)))
    # A member called on the class, on an object made for the call or on
    # one the file declares.
    named_by_class = {}
    for cls, name, kind in MEMBERS:
        objects = [r"\b%s\s*::\s*" % cls, r"\b%s\s*(?:\([^;]*?\)|\{[^;]*?\})\s*(?:\.|->)\s*" % cls]
        if cls not in named_by_class:
            named_by_class[cls] = objects_of(cls, declarations + "\n" + text)
        named = named_by_class[cls]
        if named:
            objects.append(r"\b(?:%s)\s*(?:\.|->)\s*" % "|".join(sorted(named)))
        for m in re.finditer(r"(?:%s)%s\s*\(" % ("|".join(objects), name), text):
            found.append((line_of(text, m.start()), kind, "%s::%s" % (cls, name)))
    for m in COMMAND_WORD.finditer(text):
        found.append((line_of(text, m.start()), COMMANDS[m.group(1)], m.group(1)))
    return sorted(set(found))


@functools.lru_cache(maxsize=None)
def read_blanked(path):
    """A source's blanked text, read once: a header is read on its own and
    for the source of the same name."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return blank(f.read())


def door(root):
    """The files library's sources, relative to root."""
    with open(os.path.join(root, "cmake", "FilesLibrary.cmake"), encoding="utf-8") as f:
        m = re.search(r"set\(\s*TSL_FILES\s+([^)]*)\)", f.read())
    if not m:
        sys.exit("check_file_door: no set(TSL_FILES ...) in cmake/FilesLibrary.cmake")
    return {"sdk/Files/%s%s" % (name, suffix) for name in m.group(1).split() for suffix in (".cpp", ".h")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--exceptions")
    args = parser.parse_args()
    root = args.root
    exceptions = args.exceptions or os.path.join(root, "cmake", "FileDoorExceptions.txt")
    allowed = read_exceptions(exceptions)
    inside = door(root)
    used = set()
    problems = []
    for top in TOPS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                if path in inside:
                    continue
                stem = os.path.splitext(os.path.join(folder, name))[0]
                header = "" if name.endswith(HEADERS) else \
                    "".join(read_blanked(stem + h) for h in HEADERS if os.path.isfile(stem + h))
                for line, kind, call in raw_calls(read_blanked(os.path.join(root, path)), header):
                    # A class's name in the text stands for whichever of
                    # its members the exception names.
                    tokens = [token for file, token in allowed if file == path and
                              (admits(token, call) or admits(call, token))]
                    if tokens:
                        used.update((path, token) for token in tokens)
                    else:
                        problems.append("%s:%d: %s (%s) outside the files library" % (path, line, call, kind))
    # How many calls an entry admits is counted on the compiled object
    # (check_file_symbols.py), where a call is what the code references
    # whatever its spelling.
    for path, token in sorted(set(allowed) - used):
        problems.append("%s: listed exception '%s' matches no call: remove it from %s" %
                        (path, token, os.path.relpath(exceptions, root)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
