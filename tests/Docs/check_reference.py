#!/usr/bin/env python3
"""Builds the SDK reference and checks it.

Fails when doxygen warns (an undocumented declaration or a broken doc
comment), or when an exported name, in each of its overloads, has no
documentation block of its own in the reference.
"""
import argparse
import collections
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ET


def text(node):
    return "".join(node.itertext()).strip() if node is not None else ""


def documented_functions(xml_dir):
    """Name -> list of 'documented?' flags, one per declaration."""
    found = collections.defaultdict(list)
    for path in sorted(xml_dir.glob("*.xml")):
        if path.name == "index.xml":
            continue
        root = ET.parse(path).getroot()
        for compound in root.iter("compounddef"):
            if compound.get("kind") != "file":
                continue
            for member in compound.iter("memberdef"):
                if member.get("kind") != "function":
                    continue
                has_doc = bool(text(member.find("briefdescription")) or
                               text(member.find("detaileddescription")))
                found[text(member.find("name"))].append(has_doc)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--docs-dir", required=True)
    parser.add_argument("--exports", required=True)
    args = parser.parse_args()
    docs = pathlib.Path(args.docs_dir)

    build = subprocess.run([args.cmake, "--build", args.build_dir, "--target", "docs"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    log = docs / "warnings.log"
    warnings = log.read_text(errors="replace").strip() if log.exists() else ""
    failures = []
    if build.returncode != 0:
        failures.append("the docs target failed:\n" + build.stdout.strip())
    if warnings:
        failures.append("doxygen warned:\n" + warnings)

    # An overload is its own export and needs its own block.
    expected = collections.Counter()
    for line in pathlib.Path(args.exports).read_text().splitlines():
        if line.strip():
            expected[line.split("(", 1)[0].strip()] += 1
    found = documented_functions(docs / "xml")
    for name, count in sorted(expected.items()):
        flags = found.get(name, [])
        if len(flags) < count:
            failures.append(f"{name}: {count} declaration(s) exported, {len(flags)} in the reference")
        elif not all(flags):
            failures.append(f"{name}: a declaration without documentation")

    if failures:
        print("\n".join(failures))
        return 1
    print(f"reference: {sum(expected.values())} exports documented, no warning")
    return 0


if __name__ == "__main__":
    sys.exit(main())
