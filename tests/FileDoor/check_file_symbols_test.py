#!/usr/bin/env python3
"""The symbol check on objects made for it: each spelling of a raw file call
in RawCallForms.cpp, compiled alone, fails it as the kind its line names,
and every kind of the door's table has such a form; the look-alikes pass;
an exception admits exactly the calls it counts.

Usage: check_file_symbols_test.py CHECK ROOT BUILD FORMS_SOURCE OBJECT_LIST
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

CHECK = ROOT = BUILD = FORMS = LIST = None


def forms():
    """{number: (what, kind)} of the forms' source."""
    found = {}
    with open(FORMS, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^#(?:el)?if FORM == (\d+)\s*//\s*(.*); caught as: (\w+)( \(objects only\))?\s*$", line)
            if m:
                found[int(m.group(1))] = (m.group(2), m.group(3))
    return found


def objects():
    """{number: object} of the compiled forms."""
    with open(LIST, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    return {int(re.search(r"form(\d+)\.cxx\.o$", p).group(1)): p for p in paths}


class SymbolCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tsl-file-symbols-")
        self.addCleanup(shutil.rmtree, self.folder)

    def check(self, obj, listed=""):
        exceptions = os.path.join(self.folder, "exceptions.txt")
        with open(exceptions, "w") as f:
            f.write("# file | calls | reason\n" + listed)
        run = subprocess.run([sys.executable, CHECK, ROOT, BUILD, obj, "--exceptions", exceptions],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def source(self, number):
        return os.path.relpath(os.path.join(os.path.dirname(LIST), "forms", "form%d.cxx" % number), BUILD)

    def test_every_form_is_caught_as_its_kind(self):
        table, built = forms(), objects()
        self.assertGreater(len(table), 20)
        self.assertEqual([0] + sorted(table), sorted(built))
        for number, (what, kind) in sorted(table.items()):
            with self.subTest(what):
                status, said = self.check(built[number])
                self.assertEqual(1, status, said)
                self.assertIn("%s: calls " % self.source(number), said)
                self.assertIn("[%s]" % kind, said)

    def test_every_kind_has_a_form(self):
        sys.path.insert(0, os.path.join(ROOT, "cmake"))
        from file_door import KINDS
        self.assertEqual(sorted(KINDS), sorted({kind for _, kind in forms().values()}))

    def test_the_look_alikes_pass(self):
        self.assertEqual((0, ""), self.check(objects()[0]))

    def test_an_exception_admits_exactly_what_it_counts(self):
        # The .inl form: one unlink.
        number = next(n for n, (_, kind) in forms().items() if kind == "unlink")
        obj, source = objects()[number], self.source(number)
        cases = [
            ("the call's kind and count", "%s | unlink 1 | kept for a reason\n" % source, 0, ""),
            ("one more than there are", "%s | unlink 2 | kept for a reason\n" % source, 1,
             "1 calls of 'unlink' where"),
            ("another kind", "%s | rename 1 | kept for a reason\n" % source, 1, "calls unlink (1)"),
            # As a workbook's zip opened over memory would be by a name.
            ("another call of its kind", "%s | unlinkat 1 | kept for a reason\n" % source, 1,
             "calls unlink (1)"),
            ("no count", "%s | unlink | kept for a reason\n" % source, 1, "want 'file | call count"),
        ]
        for name, listed, status, said in cases:
            with self.subTest(name):
                got, out = self.check(obj, listed)
                self.assertEqual(status, got, out)
                self.assertIn(said, out)

    def test_a_stale_exception_fails(self):
        status, said = self.check(objects()[0], "%s | QLockFile 1 | moves into the files library\n" %
                                  self.source(0))
        self.assertEqual(1, status)
        self.assertIn("listed exception 'QLockFile' matches no call in its object", said)


if __name__ == "__main__":
    CHECK, ROOT, BUILD, FORMS, LIST = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1], verbosity=2)
