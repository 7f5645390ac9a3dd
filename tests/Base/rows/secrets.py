#!/usr/bin/env python3
"""Walks every request row of a source tree and holds each record it sends or
receives to its declared secrets: a record with a password-like field must
declare that field secret (SecretsOf), or the debug log shows it in clear.

The rows and the records are read from the sources; what each row declares
is then checked by the compiler, one translation unit per source file that
makes such rows, so that the check sees exactly what the exchange masks.

secrets.py --compiler C++ --include DIR [--include DIR...] ROOT [ROOT...]
Exit 0 when every password field is declared; 1 with one line per field that
is not (or when no row is found at all).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# Field names that hold a password or a code that opens something, anywhere
# in the name ("userPassword", "passcode") or as one of its words ("pin",
# "releaseCode"). "Passback" (a door rule) does not.
PASSWORD_LIKE = re.compile(r"pass(word|wd|code)|pwd|secret", re.IGNORECASE)
SECRET_WORDS = {"pin", "code", "release"}
# Codes that name a kind, not a key: an event's code says what happened.
NOT_SECRET = {"eventCode"}


def secret_like(field):
    if field in NOT_SECRET:
        return False
    words = {w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z0-9]+", field)}
    return bool(PASSWORD_LIKE.search(field)) or bool(words & SECRET_WORDS)

# Which template arguments of each builder are the request and the reply.
BUILDERS = {
    "Bare": (None, None),
    "Indexed": (None, None),
    "Indexed16": (None, None),
    "Stream": (None, None),
    "Write": (0, None),
    "Read": (None, 0),
    "ZeroRead": (None, 0),
    "KeyedRead": (None, 0),
    "KeyedRead16": (None, 0),
    "Query": (0, 1),
}

STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*([\w:]+)")
ROW = re.compile(r"\bconstexpr\s+auto\s+(k\w+)\s*=\s*[\w:]*\.(\w+)\s*([<(])")
NAMESPACE_OPEN = re.compile(r"^\s*namespace\s*([\w:]*)\s*\{")
NAMESPACE_CLOSE = re.compile(r"^\}\s*//\s*namespace")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def balanced(text, start, open_char, close_char):
    """The text between text[start] (an opening bracket) and its match."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return text[start + 1 : i], i
    raise ValueError("unbalanced " + open_char)


def split_arguments(text):
    args, depth, current = [], 0, ""
    for c in text:
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        if c == "," and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        args.append(current.strip())
    return args


def base_name(type_text):
    """`tsl::AccCardList<5>` -> AccCardList."""
    return re.sub(r"<.*", "", type_text).split("::")[-1].strip()


class Record:
    def __init__(self, name):
        self.name = name
        self.fields = []  # (type name, field name, is array)


def parse_records(text, records, aliases):
    text = strip_comments(text)
    for m in STRUCT.finditer(text):
        body, _ = balanced(text, m.end() - 1, "{", "}")
        record = records.setdefault(m.group(1), Record(m.group(1)))
        for statement in body.split(";"):
            statement = " ".join(statement.split())
            field = re.match(r"^(?:const\s+)?([\w:]+)\s+(\w+)\s*(\[.*\])?$", statement)
            if field and "(" not in statement:
                record.fields.append((base_name(field.group(1)), field.group(2), bool(field.group(3))))
    for m in ALIAS.finditer(text):
        aliases[m.group(1)] = base_name(m.group(2))


def password_paths(name, records, seen=()):
    """Member designators of every password field of a record, with a list's
    first element standing for all of them."""
    record = records.get(name)
    if record is None or name in seen:
        return []
    paths = []
    for type_name, field, is_array in record.fields:
        if secret_like(field):
            paths.append(field)
            continue
        for inner in password_paths(type_name, records, seen + (name,)):
            paths.append(field + ("[0]" if is_array else "") + "." + inner)
    return paths


def parse_rows(path, text):
    """(qualified row name, builder, [request record, reply record]) of a file."""
    rows, namespaces = [], []
    clean = strip_comments(text)
    offsets, position = [], 0
    for line in text.splitlines(keepends=True):
        offsets.append((position, line))
        position += len(line)
    # Namespaces by line, from the opening lines and the closing comments.
    scope_at = []
    for _, line in offsets:
        opened = NAMESPACE_OPEN.match(line)
        if opened:
            namespaces.append(opened.group(1))
        elif NAMESPACE_CLOSE.match(line) and namespaces:
            namespaces.pop()
        scope_at.append("::".join(n for n in namespaces if n))
    for m in ROW.finditer(clean):
        builder = m.group(2)
        if builder not in BUILDERS:
            raise SystemExit(f"{path}: row {m.group(1)} made by an unknown builder {builder}: teach secrets.py")
        args = []
        if m.group(3) == "<":
            inside, _ = balanced(clean, m.end() - 1, "<", ">")
            args = split_arguments(inside)
        line_number = clean.count("\n", 0, m.start())
        scope = scope_at[line_number] if line_number < len(scope_at) else ""
        name = (scope + "::" if scope else "") + m.group(1)
        request_at, reply_at = BUILDERS[builder]
        sides = [args[request_at] if request_at is not None else None, args[reply_at] if reply_at is not None else None]
        rows.append((name, sides))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("roots", nargs="+")
    options = parser.parse_args()

    sources = []
    for root in options.roots:
        for folder, _, files in os.walk(root):
            sources += [os.path.join(folder, f) for f in sorted(files) if f.endswith((".h", ".cpp"))]
    for folder in options.include:
        if os.path.isdir(folder):
            sources += [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.endswith(".h")]

    sources = sorted({os.path.abspath(p) for p in sources})
    records, aliases, texts = {}, {}, {}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            texts[path] = f.read()
        parse_records(texts[path], records, aliases)

    walked, units = 0, {}
    for path in sources:
        for name, sides in parse_rows(path, texts[path]):
            walked += 1
            for side, record in zip(("request", "reply"), sides):
                if record is None or record.startswith("Chars<"):
                    continue
                record_name = aliases.get(base_name(record), base_name(record))
                for field in password_paths(record_name, records):
                    units.setdefault(path, []).append((name, side, record_name, field))
    if walked == 0:
        print("no request row found under", ", ".join(options.roots))
        return 1

    failures = 0
    for path, checks in units.items():
        lines = [
            f'#include "{os.path.abspath(path)}"',
            "#include <array>",
            "#include <cstddef>",
            "#include <type_traits>",
            "#include <utility>",
            "namespace secrets_walk {",
            "template <std::size_t N>",
            "constexpr bool Covers(const std::array<tsl::SecretField, N>& fields, std::size_t at, std::size_t width) {",
            "    for (const tsl::SecretField& f : fields)",
            "        if (f.offset <= at && at + width <= f.offset + f.width) return true;",
            "    return false;",
            "}",
            "}  // namespace secrets_walk",
        ]
        for name, side, record_name, field in checks:
            row_type = f"std::remove_const_t<decltype({name})>"
            record_type = f"{row_type}::{'Request' if side == 'request' else 'Reply'}"
            lines.append(
                f"static_assert(secrets_walk::Covers({row_type}::{side}Secrets, offsetof({record_type}, {field}), "
                f"sizeof(std::declval<{record_type}&>().{field})), "
                f'"UNDECLARED {name} {side} {record_name}.{field}");'
            )
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as unit:
            unit.write("\n".join(lines) + "\n")
        try:
            command = [options.compiler, "-std=c++17", "-fsyntax-only", "-Wno-invalid-offsetof"]
            command += [f"-I{d}" for d in options.include] + [unit.name]
            result = subprocess.run(command, capture_output=True, text=True)
        finally:
            os.unlink(unit.name)
        undeclared = re.findall(r"error: static[_ ]assert(?:ion)? failed[^\n]*?UNDECLARED ([^\n\"]+)", result.stderr)
        for entry in sorted(set(undeclared)):
            print(f"{path}: {entry}: a password field the row does not declare secret")
            failures += 1
        if result.returncode != 0 and not undeclared:
            print(f"{path}: the check does not build:\n{result.stderr}")
            failures += 1
    print(f"{walked} rows walked, {sum(len(c) for c in units.values())} password fields checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
