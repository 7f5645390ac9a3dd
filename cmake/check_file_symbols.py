#!/usr/bin/env python3
"""The file door checked on what the compiled code calls: every object of the
SDK and the desktop program outside the files library is read for the
functions it needs from elsewhere (its undefined symbols), so that no
spelling of a call hides it: a macro, a function pointer, std::invoke, a
namespace alias, a temporary QDir, a number given to syscall(2). The text
check (check_file_door.py) runs first for its clearer messages; this one is
what no source text can get past. Both read the kinds of call from one
table, cmake/file_door.py, whose names are the ones the objects hold.

An object stands for its source file (sdk/CMakeFiles/tessaly_core.dir/
Base/Logger.cpp.o for sdk/Base/Logger.cpp); a raw call written in a header
is charged to each source that includes it. A reference counts however
it is made: weak, or to a version of the symbol (open@GLIBC_2.2.5); so
does a system call made by the instruction itself, in inline assembly. An
exception in cmake/FileDoorExceptions.txt names the file, each call and
how many there are: the object must hold exactly that many references to
that call, and none to another of its kind.

Usage: check_file_symbols.py ROOT BUILD (--objects-from LIST | OBJECT...)
                             [--exceptions FILE]
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from file_door import HARMLESS, KINDS, admits, read_exceptions  # noqa: E402

C_KIND = {name: kind for kind, calls in KINDS.items() for name in calls["c"]}
NAMED_KIND = {name: kind for kind, calls in KINDS.items() for name in calls["members"] + tuple(
    "std::filesystem::" + f for f in calls["filesystem"])}
CLASS_KIND = {name: kind for kind, calls in KINDS.items() for name in calls["classes"]}
# A member of one of those classes, or of one of its instances: the class's
# name and what follows it.
MEMBER_OF_CLASS = re.compile(r"^(%s)(?:::|<)" % "|".join(re.escape(c) for c in CLASS_KIND))
SYMBOL_KIND = [(pattern, kind) for kind, calls in KINDS.items() for pattern in calls["symbols"]]
# The C++ library's ABI tags, which no source spells.
ABI_TAGS = re.compile(r"__cxx11::|\[abi:cxx11\]")


def call_name(demangled):
    """A demangled symbol without its parameters, return type and
    qualifiers: `QDir::remove(QString const&)` -> `QDir::remove`."""
    depth, end = 0, len(demangled)
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            end = i
            break
    return demangled[:end].strip()


def kind_of(symbol, demangled):
    """The kind of file call a symbol is, or None."""
    symbol = symbol.split("@")[0]
    if symbol in C_KIND:
        return C_KIND[symbol]
    demangled = ABI_TAGS.sub("", demangled)
    name = call_name(demangled)
    if name in HARMLESS:
        return None
    if name in NAMED_KIND:
        return NAMED_KIND[name]
    for pattern, kind in SYMBOL_KIND:
        if fnmatch.fnmatchcase(demangled, pattern):
            return kind
    m = MEMBER_OF_CLASS.match(name)
    return CLASS_KIND[m.group(1)] if m else None


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("check_file_symbols: %s failed:\n%s" % (command[0], done.stderr))
    return done.stdout


def undefined(objects):
    """{object: set of undefined symbols}."""
    found = {o: set() for o in objects}
    current = None
    for line in run(["nm", "--undefined-only", "--print-file-name"] + objects).splitlines():
        # "path.o:                 U name" (a line per symbol, the file first)
        at = line.rfind(": ")
        if at < 0:
            continue
        current = line[:at]
        parts = line[at + 1:].split()
        # U: undefined; w and v: a weak reference, to a function or an object.
        if len(parts) >= 2 and parts[-2] in ("U", "w", "v"):
            found.setdefault(current, set()).add(parts[-1])
    return found


def demangle(symbols):
    names = sorted(symbols)
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(names, out))


def references(path):
    """{symbol: count} of the relocations of an object's code and data that
    name a symbol: each is one place the code calls it or takes its address.
    The debugging information's own references are not calls."""
    counts = {}
    section = ""
    for line in run(["readelf", "--relocs", "--wide", path]).splitlines():
        m = re.match(r"Relocation section '([^']+)'", line)
        if m:
            section = m.group(1)
            continue
        if section.startswith(".rela.debug") or section.startswith(".rel.debug"):
            continue
        parts = line.split()
        if len(parts) >= 5 and re.match(r"^[0-9a-f]+$", parts[0]):
            counts[parts[4]] = counts.get(parts[4], 0) + 1
    return counts


# The instructions that enter the kernel themselves.
SYSTEM_CALL_INSTRUCTION = re.compile(r"\t(?:syscall|sysenter|int\s+\$0x80)\s*$")


def system_call_instructions(path):
    """How many instructions of an object's code make a system call."""
    return sum(1 for line in run(["objdump", "--disassemble", "--no-show-raw-insn", path]).splitlines()
               if SYSTEM_CALL_INSTRUCTION.search(line))


def source_of(build, path):
    """The source file an object was compiled from, relative to the source
    root where it is one: CMake keeps the source's path below the target's
    folder."""
    rel = os.path.relpath(os.path.abspath(path), build)
    m = re.match(r"^(.*?)/?CMakeFiles/[^/]+\.dir/(.*)\.o$", rel)
    if not m:
        return rel
    return os.path.normpath(os.path.join(m.group(1), m.group(2).replace("__/", "../")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("build")
    parser.add_argument("objects", nargs="*")
    parser.add_argument("--objects-from")
    parser.add_argument("--exceptions")
    args = parser.parse_args()
    objects = list(args.objects)
    if args.objects_from:
        with open(args.objects_from, encoding="utf-8") as f:
            objects += [line.strip() for line in f if line.strip()]
    if not objects:
        sys.exit("check_file_symbols: no object to check")
    exceptions = args.exceptions or os.path.join(args.root, "cmake", "FileDoorExceptions.txt")
    allowed = read_exceptions(exceptions)
    build = os.path.abspath(args.build)

    symbols = undefined(objects)
    names = demangle(set().union(*symbols.values()))
    problems = []
    checked = set()
    for path in objects:
        source = source_of(build, path)
        checked.add(source)
        calls = {}  # {call: (kind, references)}
        counts = None
        for symbol in sorted(symbols.get(path, ())):
            kind = kind_of(symbol, names.get(symbol, symbol))
            if kind is None:
                continue
            if counts is None:
                counts = references(path)
            call = call_name(names.get(symbol, symbol)).split("@")[0]
            calls[call] = (kind, calls.get(call, (kind, 0))[1] + counts.get(symbol, 0))
        instructions = system_call_instructions(path)
        if instructions:
            calls["a syscall instruction"] = ("syscall", instructions)
        listed = {call: entry for (file, call), entry in allowed.items() if file == source}
        admitted = set()
        for token, (count, _) in sorted(listed.items()):
            matched = [call for call in calls if admits(token, call)]
            admitted.update(matched)
            total = sum(calls[call][1] for call in matched)
            if not matched:
                problems.append("%s: listed exception '%s' matches no call in its object: remove it from %s" %
                                (source, token, os.path.relpath(exceptions, args.root)))
            elif total != count:
                problems.append("%s: %d calls of '%s' where %s lists %d" %
                                (source, total, token, os.path.relpath(exceptions, args.root), count))
        by_kind = {}
        for call, (kind, n) in sorted(calls.items()):
            if call not in admitted:
                by_kind.setdefault(kind, []).append("%s (%d)" % (call, n))
        for kind, found in sorted(by_kind.items()):
            problems.append("%s: calls %s outside the files library [%s]" % (source, ", ".join(found), kind))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
