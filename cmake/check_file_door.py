#!/usr/bin/env python3
"""Every file the SDK and the desktop program open, create, rename, link,
remove or lock goes through the files library, where each such call is
checked for what a user may have put at the name (a pipe, a link, another
user's file, a full disk). A raw call anywhere else in sdk/ or gui/ fails
this check, unless cmake/FileDoorExceptions.txt lists its kind for that
file, with how many such calls there are and why; an entry that no longer
matches a call fails it too, so the list only shrinks as calls move behind
the door.

This is the fast first pass, which names the line; check_file_symbols.py
checks the compiled objects, where no spelling of a call hides it.

The files library is what cmake/FilesLibrary.cmake names in set(TSL_FILES ...).

Usage: check_file_door.py ROOT [--exceptions FILE]
"""
import argparse
import os
import re
import sys

TOPS = ("sdk", "gui")
SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".tcc")

# Free functions of the C library, POSIX and std::filesystem, by the kind
# of call an exception names. A name is a call to one of these when it is
# not a member (a.open()), not another class's (Kit::open) and not being
# declared (void open()).
FUNCTIONS = {
    "open": ("open", "open64", "openat", "openat64", "openat2", "creat", "creat64", "mkfifo", "mkfifoat",
             "mknod", "mknodat"),
    "fopen": ("fopen", "fopen64", "freopen", "freopen64", "tmpfile", "tmpfile64", "mkstemp", "mkstemp64",
              "mkostemp", "mkostemp64", "mkstemps", "mkdtemp", "tmpnam", "tmpnam_r", "tempnam"),
    "unlink": ("unlink", "unlinkat", "remove_all"),
    "rename": ("rename", "renameat", "renameat2"),
    "remove": ("remove",),
    "link": ("link", "linkat", "symlink", "symlinkat", "create_symlink", "create_hard_link",
             "create_directory_symlink", "copy_file"),
    "folder": ("mkdir", "mkdirat", "create_directory", "create_directories", "rmdir"),
    "lock": ("flock", "lockf", "lockf64"),
    "change": ("chmod", "fchmodat", "chown", "lchown", "fchownat", "truncate", "truncate64", "permissions",
               "resize_file"),
    "syscall": ("syscall",),
    "process": ("system", "popen"),
}
# Namespaces and classes whose static calls of those names touch files.
FILE_SCOPES = {"", "std", "filesystem", "fs", "QFile", "QDir"}
# Members that only a folder or file object has: a call through any object
# is a file call.
MEMBERS = {
    "folder": ("mkpath", "mkdir", "rmpath", "rmdir", "removeRecursively"),
}
# Types that open, write or lock files of their own.
TYPES = {
    "fstream": ("ofstream", "ifstream", "fstream", "filebuf", "basic_ofstream", "basic_ifstream",
                "basic_fstream", "basic_filebuf"),
    "QFile": ("QFile",),
    "QSaveFile": ("QSaveFile",),
    "QLockFile": ("QLockFile",),
    "QTemporaryFile": ("QTemporaryFile", "QTemporaryDir"),
    "settings": ("QSettings",),
    "image": ("QImageWriter",),
    "process": ("QProcess",),
}
# What a type's name may be followed by without touching a file: QFile's
# name conversions.
HARMLESS = re.compile(r"\s*::\s*(encodeName|decodeName)\b")
# fcntl's record locks.
LOCK_COMMANDS = re.compile(r"\bF_(OFD_)?(SETLKW?|GETLK)\b")
# Words after which a name is called, not declared.
CALLING_WORDS = {"return", "co_return", "throw", "else", "case", "do", "not", "and", "or"}

KINDS = sorted(set(FUNCTIONS) | set(MEMBERS) | set(TYPES) | {"lock"})

IDENT = re.compile(r"[A-Za-z_]\w*")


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


def raw_calls(text):
    """(line, kind, name) of every raw file call in blanked source text."""
    found = []
    # A namespace alias of std::filesystem is one of its scopes too.
    scopes = FILE_SCOPES | set(re.findall(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std\s*::\s*filesystem\b", text))
    for kind, names in FUNCTIONS.items():
        pattern = re.compile(r"\b(%s)\s*\(" % "|".join(names))
        for m in pattern.finditer(text):
            what, scope = before(text, m.start())
            if what in ("member", "declared"):
                continue
            if what == "scope" and scope not in scopes:
                continue
            name = m.group(1)
            # std::remove of <algorithm> takes a range: three arguments.
            if name == "remove" and scope not in scopes - {"", "std"} and \
                    arguments(text, m.end() - 1) != 1:
                continue
            found.append((line_of(text, m.start()), kind, name))
    for kind, names in MEMBERS.items():
        pattern = re.compile(r"(\.|->)\s*(%s)\s*\(" % "|".join(names))
        for m in pattern.finditer(text):
            found.append((line_of(text, m.start()), kind, m.group(2)))
    # A folder object's own removals and renames, through a QDir named in
    # the file or made for the call.
    folders = set(re.findall(r"\bQDir\s*[&*]?\s*([A-Za-z_]\w*)\s*[({=;]", text))
    objects = r"QDir\s*\([^;]*?\)" + "".join(r"|\b%s" % re.escape(f) for f in sorted(folders))
    for m in re.finditer(r"(?:%s)\s*(?:\.|->)\s*(remove\w*|rename)\s*\(" % objects, text):
        found.append((line_of(text, m.start()), "rename" if m.group(1) == "rename" else "remove", m.group(1)))
    for kind, names in TYPES.items():
        pattern = re.compile(r"\b(%s)\b" % "|".join(names))
        for m in pattern.finditer(text):
            if HARMLESS.match(text, m.end()):
                continue
            found.append((line_of(text, m.start()), kind, m.group(1)))
    # The same calls made through syscall(2).
    for kind, names in FUNCTIONS.items():
        for m in re.finditer(r"\b(?:SYS|__NR)_(%s)\b" % "|".join(names), text):
            found.append((line_of(text, m.start()), kind, m.group(0)))
    for m in LOCK_COMMANDS.finditer(text):
        found.append((line_of(text, m.start()), "lock", m.group(0)))
    return sorted(set(found))


def door(root):
    """The files library's sources, relative to root."""
    with open(os.path.join(root, "cmake", "FilesLibrary.cmake"), encoding="utf-8") as f:
        m = re.search(r"set\(\s*TSL_FILES\s+([^)]*)\)", f.read())
    if not m:
        sys.exit("check_file_door: no set(TSL_FILES ...) in cmake/FilesLibrary.cmake")
    return {"sdk/Files/%s%s" % (name, suffix) for name in m.group(1).split() for suffix in (".cpp", ".h")}


def read_exceptions(path):
    """{(file, kind): (count, reason)}; exits on an entry that is not well
    formed."""
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|")]
            calls = parts[1].split() if len(parts) == 3 else []
            if len(parts) != 3 or not parts[0] or not calls or not parts[2] or len(calls) % 2 or \
                    not all(re.fullmatch(r"[1-9][0-9]*", n) for n in calls[1::2]):
                sys.exit("%s:%d: want 'file | kind count [kind count...] | reason'" % (path, number))
            for kind, count in zip(calls[::2], calls[1::2]):
                if kind not in KINDS:
                    sys.exit("%s:%d: no kind of call '%s' (%s)" % (path, number, kind, " ".join(KINDS)))
                allowed[(parts[0], kind)] = (int(count), parts[2])
    return allowed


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
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = blank(f.read())
                for line, kind, call in raw_calls(text):
                    if (path, kind) in allowed:
                        used.add((path, kind))
                    else:
                        problems.append("%s:%d: %s (%s) outside the files library" % (path, line, call, kind))
    # How many calls an entry admits is counted on the compiled object
    # (check_file_symbols.py), where a call is what the code references
    # whatever its spelling.
    for path, kind in sorted(set(allowed) - used):
        problems.append("%s: listed exception '%s' matches no call: remove it from %s" %
                        (path, kind, os.path.relpath(exceptions, root)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
