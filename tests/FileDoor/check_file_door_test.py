#!/usr/bin/env python3
"""The file door check on trees made for it: a raw file call outside the
files library fails it, the look-alikes a C++ and Qt tree is full of do
not, and the exception list neither hides a call it does not name nor
keeps an entry nothing needs. The forms of RawCallForms.cpp that a reading
of the source can see are caught as their kinds, and every kind of the
door's table has one. Last, the real tree passes, and fails once a raw call
is added to a file of the program.

Usage: check_file_door_test.py CHECK_SCRIPT SOURCE_ROOT FORMS_SOURCE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True

CHECK = SOURCE = FORMS = None

DOOR_CMAKE = "set(TSL_FILES ReplacingFile ReadingFile)\n"

# Inside the door anything goes.
DOOR_SOURCE = """
int Make(const char* p) { return ::open(p, O_WRONLY | O_CREAT, 0600); }
void Drop(const char* p) { ::unlink(p); std::rename(p, "x"); ::mkdir(p, 0700); }
"""

# What names a file call without being one.
LOOK_ALIKES = r"""
#include <QFile>
#include <fstream>
// ::unlink(p) in a comment, and ::open(p) /* here too */
class Runner {
  public:
    void open(QWidget* window);
    bool remove(const std::string& name);
    std::string link(const char* name) { return name; }
};
void Runner::open(QWidget* window) { windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end()); }
bool Runner::remove(const std::string& name) { return registry.remove(name) == 0; }
void Use(ReadingFile& file, QString& text, const QString& path) {
    file.open();
    text.remove(0, 2);
    const QByteArray local = QFile::encodeName(path);
    const QString back = QFile::decodeName(local);
    const char* said = "cannot rename(a, b) or open(";
    const QFileInfo info(path);
    dialog->open();
}
"""

# Each raw call, as a line of a function body, and the kind it is.
RAW_CALLS = [
    ("int fd = ::open(p, O_RDONLY);", "open"),
    ("int fd = open(p, O_RDONLY);", "open"),
    ("if (openat(AT_FDCWD, p, O_RDONLY) < 0) return;", "open"),
    ("return creat(p, 0600);", "open"),
    ("FILE* f = std::fopen(p, \"r\");", "fopen"),
    ("char name[] = \"x-XXXXXX\"; mkstemp(name);", "fopen"),
    ("std::ofstream out(p);", "fstream"),
    ("std::ifstream in(p, std::ios::binary);", "fstream"),
    ("std::fstream both(p);", "fstream"),
    ("QFile file(path); file.open(QIODevice::ReadOnly);", "QFile"),
    ("QFile::remove(path);", "QFile"),
    ("QSaveFile file(path);", "QSaveFile"),
    ("auto lock = std::make_unique<QLockFile>(path);", "QLockFile"),
    ("QTemporaryFile scratch;", "QTemporaryFile"),
    ("::unlink(p);", "unlink"),
    ("\n#define FORGET(path) ::unlink(path)\n", "unlink"),
    ("return unlink(p) == 0;", "unlink"),
    ("return ::unlink(p) == 0;", "unlink"),
    ("std::filesystem::remove_all(p);", "unlink"),
    ("if (rename(a, b) != 0) return;", "rename"),
    ("renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);", "rename"),
    ("std::remove(p);", "remove"),
    ("fs::remove(p, error);", "remove"),
    ("QDir(folder).remove(name);", "remove"),
    ("QDir dir(folder); dir.removeRecursively();", "folder"),
    ("link(a, b);", "link"),
    ("symlink(a, b);", "link"),
    ("fs::copy_file(a, b);", "link"),
    ("::mkdir(p, 0700);", "folder"),
    ("std::filesystem::create_directories(p);", "folder"),
    ("QDir().mkpath(path);", "folder"),
    ("syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, 0);", "rename"),
    ("flock(fd, LOCK_EX);", "lock"),
    ("FILE* f = fopen64(p, \"r\");", "fopen"),
    ("return creat64(p, 0600);", "open"),
    ("char name[] = \"x-XXXXXX\"; mkstemp64(name);", "fopen"),
    ("tmpnam(nullptr);", "fopen"),
    ("syscall(87, p);", "syscall"),
    ("fs::resize_file(p, 0);", "change"),
    ("std::filesystem::permissions(p, fs::perms::owner_all);", "change"),
    ("::truncate(p, 0);", "change"),
    ("mkfifo(p, 0600);", "open"),
    ("QSettings settings;", "settings"),
    ("QImageWriter writer(path);", "image"),
    ("QProcess::execute(\"true\", {});", "process"),
    ("std::system(\"true\");", "process"),
    ("popen(\"true\", \"r\");", "process"),
    ("namespace files = std::filesystem; files::remove(p);", "remove"),
    ("fcntl(fd, F_SETLK, &region);", "lock"),
    ("fcntl(fd, F_OFD_SETLKW, &region);", "lock"),
]


def tree(root, program):
    """A small tree: the files library and one program file."""
    os.makedirs(os.path.join(root, "sdk", "Files"))
    os.makedirs(os.path.join(root, "gui", "foundation"))
    os.makedirs(os.path.join(root, "cmake"))
    with open(os.path.join(root, "cmake", "FilesLibrary.cmake"), "w") as f:
        f.write(DOOR_CMAKE)
    with open(os.path.join(root, "sdk", "Files", "ReplacingFile.cpp"), "w") as f:
        f.write(DOOR_SOURCE)
    with open(os.path.join(root, "gui", "foundation", "Page.cpp"), "w") as f:
        f.write(program)
    exceptions(root, "")


def exceptions(root, text):
    with open(os.path.join(root, "cmake", "FileDoorExceptions.txt"), "w") as f:
        f.write("# file | calls | reason\n" + text)


def check(root):
    run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def forms(text):
    """[(number, first line, last line, kind, whether the text check sees
    it)] of the forms' source; FORM 0, the look-alikes, has no kind."""
    found = []
    lines = text.splitlines()
    for number, line in enumerate(lines, 1):
        m = re.match(r"^#(?:el)?if FORM == (\d+)\s*//.*; caught as: (\w+)( \(objects only\))?\s*$", line)
        if m:
            found.append((int(m.group(1)), number, m.group(2), not m.group(3)))
        elif line.startswith("#else"):
            found.append((0, number, None, False))
    ends = [first - 1 for _, first, _, _ in found[1:]] + [len(lines)]
    return [(number, first, last, kind, seen) for (number, first, kind, seen), last in zip(found, ends)]


def body(line):
    return LOOK_ALIKES + "void Raw(const char* p, const char* a, const char* b) {\n    %s\n}\n" % line


class FileDoorTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tsl-file-door-")
        self.addCleanup(shutil.rmtree, self.root)

    def test_look_alikes_and_the_door_itself_pass(self):
        tree(self.root, LOOK_ALIKES)
        self.assertEqual((0, ""), check(self.root))

    def test_each_raw_call_outside_the_door_fails(self):
        for line, kind in RAW_CALLS:
            with self.subTest(line):
                root = os.path.join(self.root, str(RAW_CALLS.index((line, kind))))
                tree(root, body(line))
                status, said = check(root)
                self.assertEqual(1, status, said)
                leading = len(line) - len(line.lstrip("\n"))
                self.assertIn("gui/foundation/Page.cpp:%d:" % (LOOK_ALIKES.count("\n") + 2 + leading), said)
                self.assertIn("(%s)" % kind, said)

    def test_each_form_a_reading_sees_is_caught_as_its_kind(self):
        with open(FORMS, encoding="utf-8") as f:
            text = f.read()
        tree(self.root, text)
        _, said = check(self.root)
        reported = [(int(line), kind) for line, kind in
                    re.findall(r"gui/foundation/Page\.cpp:(\d+): \S+ \((\w+)\) outside", said)]
        table = forms(text)
        for number, first, last, kind, seen in table:
            with self.subTest(form=number):
                here = {k for line, k in reported if first <= line <= last}
                if kind is None:
                    self.assertEqual(set(), here, said)
                elif seen:
                    self.assertIn(kind, here, said)
        sys.path.insert(0, os.path.join(SOURCE, "cmake"))
        from file_door import KINDS
        self.assertEqual(sorted(KINDS), sorted({kind for _, _, _, kind, seen in table if seen}))

    def test_every_source_suffix_is_read(self):
        for suffix in (".cxx", ".inl", ".hh", ".ipp"):
            with self.subTest(suffix):
                root = os.path.join(self.root, suffix[1:])
                tree(root, LOOK_ALIKES)
                with open(os.path.join(root, "gui", "foundation", "Raw" + suffix), "w") as f:
                    f.write("void Raw(const char* p) { ::unlink(p); }\n")
                status, said = check(root)
                self.assertEqual(1, status, said)
                self.assertIn("gui/foundation/Raw%s:1: unlink (unlink)" % suffix, said)

    def test_the_exception_list(self):
        raw = body("::unlink(p);")
        cases = [
            ("the call's kind, for its file", "gui/foundation/Page.cpp | unlink 1 | kept for a reason\n", 0, ""),
            ("another kind", "gui/foundation/Page.cpp | open 1 | kept for a reason\n", 1, "unlink (unlink)"),
            ("another file", "gui/foundation/Other.cpp | unlink 1 | kept for a reason\n", 1, "matches no call"),
            ("another call of its kind", "gui/foundation/Page.cpp | unlinkat 1 | kept for a reason\n", 1,
             "unlink (unlink)"),
            ("no reason", "gui/foundation/Page.cpp | unlink 1 |\n", 1, "want 'file | call count"),
            ("no count", "gui/foundation/Page.cpp | unlink | kept for a reason\n", 1, "want 'file | call count"),
            ("no such call", "gui/foundation/Page.cpp | erase 1 | kept for a reason\n", 1,
             "is no file call of the door's table"),
        ]
        for name, listed, status, said in cases:
            with self.subTest(name):
                root = os.path.join(self.root, name.replace(" ", "-").replace("'", ""))
                tree(root, raw)
                exceptions(root, listed)
                got, out = check(root)
                self.assertEqual(status, got, out)
                self.assertIn(said, out)

    def test_a_stale_exception_fails(self):
        tree(self.root, LOOK_ALIKES)
        exceptions(self.root, "gui/foundation/Page.cpp | QLockFile 1 | moves into the files library\n")
        status, said = check(self.root)
        self.assertEqual(1, status)
        self.assertIn("listed exception 'QLockFile' matches no call", said)

    def test_the_real_tree_passes_until_a_raw_call_is_added(self):
        for top in ("sdk", "gui"):
            shutil.copytree(os.path.join(SOURCE, top), os.path.join(self.root, top), symlinks=True)
        os.makedirs(os.path.join(self.root, "cmake"))
        for name in ("FileDoorExceptions.txt", "FilesLibrary.cmake"):
            shutil.copy(os.path.join(SOURCE, "cmake", name), os.path.join(self.root, "cmake"))
        self.assertEqual((0, ""), check(self.root))
        with open(os.path.join(self.root, "gui", "foundation", "WholeFile.cpp"), "a") as f:
            f.write(textwrap.dedent("""
                bool forget(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }
                """))
        status, said = check(self.root)
        self.assertEqual(1, status)
        self.assertIn("gui/foundation/WholeFile.cpp:", said)
        self.assertIn("unlink (unlink) outside the files library", said)


if __name__ == "__main__":
    CHECK, SOURCE, FORMS = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
