"""The kinds of call that reach a file without the files library, and the
list of exceptions: what both door checks read.

A kind groups the calls that reach files one way. Each kind lists what the
compiled code calls, which is what check_file_symbols.py reads, the
authority; check_file_door.py, the first pass over the sources' text,
derives from the same names how a source spells each call:

  c           functions of the C library and of other C libraries, by their
              symbol: a free call `name(...)`, or the call made through
              syscall(2) by the number SYS_name
  filesystem  functions of std::filesystem: `std::filesystem::name(...)`,
              through an alias of the namespace, or unqualified
  classes     classes of which every member counts: the class's name
  members     single members: `Class::member(...)`, or through an object of
              the class made for the call or declared in the file
  symbols     demangled symbols matched as a pattern, where only the
              parameters tell a file call from another: the objects alone
  commands    fcntl's commands that lock: the source alone, as the object
              shows only fcntl, whose other commands touch no file

An exception in cmake/FileDoorExceptions.txt names each call it allows and
how many of it: a function as the checks name it (`bind`,
`QSettings::setPath`), or a class for all of its members. Another call of
the same kind in its place is no exception.
"""
import re
import sys


def _kind(c="", filesystem="", classes="", members="", symbols="", commands=""):
    return {"c": tuple(c.split()), "filesystem": tuple(filesystem.split()), "classes": tuple(classes.split()),
            "members": tuple(members.split()), "symbols": tuple(symbols.split()),
            "commands": tuple(commands.split())}


KINDS = {
    "open": _kind(
        c="open open64 __open __open64 openat openat64 openat2 __open_2 __open64_2 __openat_2 __openat64_2 creat creat64 "
          "open_by_handle_at mkfifo mkfifoat mknod mknodat __xmknod __xmknodat"),
    "fopen": _kind(
        c="fopen fopen64 freopen freopen64 tmpfile tmpfile64 mkstemp mkstemp64 mkostemp mkostemp64 mkstemps "
          "mkstemps64 mkostemps mkostemps64 mkdtemp tmpnam tmpnam_r tempnam _IO_fopen setmntent "
          # zlib's, linked into the program with the workbook's zip library.
          "gzopen gzopen64 gzopen_w",
        members="pugi::xml_document::load_file pugi::xml_document::save_file"),
    "unlink": _kind(c="unlink unlinkat", filesystem="remove_all"),
    # A name edited in a file view renames the file.
    "rename": _kind(c="rename renameat renameat2", filesystem="rename",
                    members="QDir::rename QFileSystemModel::setData"),
    "remove": _kind(c="remove", filesystem="remove", members="QDir::remove QFileSystemModel::remove"),
    "link": _kind(
        c="link linkat symlink symlinkat",
        filesystem="copy copy_file copy_symlink create_symlink create_hard_link create_directory_symlink"),
    "folder": _kind(
        c="mkdir mkdirat rmdir", filesystem="create_directory create_directories",
        members="QDir::mkdir QDir::mkpath QDir::rmdir QDir::rmpath QDir::removeRecursively "
                "QFileSystemModel::mkdir QFileSystemModel::rmdir "
                # The runtime folder is made as it is asked for; which
                # folder is asked, the object does not show.
                "QStandardPaths::writableLocation"),
    "lock": _kind(c="flock lockf lockf64", commands="F_SETLK F_SETLKW F_GETLK F_OFD_SETLK F_OFD_SETLKW F_OFD_GETLK"),
    "change": _kind(
        c="chmod fchmodat lchmod chown lchown fchownat truncate truncate64 setxattr lsetxattr removexattr "
          "lremovexattr utime utimes lutimes futimesat utimensat",
        filesystem="permissions resize_file",
        # The setter: it takes the time; the reader returns it.
        symbols="std::filesystem::last_write_time(*chrono*)"),
    # Any system call by its number, or made by the instruction itself in
    # inline assembly: the number does not say which.
    "syscall": _kind(c="syscall"),
    # A program started, which reads and writes what it likes; a URL handed
    # to the desktop starts one over a file.
    "process": _kind(
        c="system __libc_system popen _IO_popen wordexp execl execle execlp execv execve execvp execvpe execveat fexecve posix_spawn "
          "posix_spawnp",
        classes="QProcess", members="QDesktopServices::openUrl"),
    "fstream": _kind(classes="std::basic_ifstream std::basic_ofstream std::basic_fstream std::basic_filebuf "
                             "std::__basic_file"),
    "QFile": _kind(classes="QFile"),
    "QSaveFile": _kind(classes="QSaveFile"),
    "QLockFile": _kind(classes="QLockFile"),
    "QTemporaryFile": _kind(classes="QTemporaryFile QTemporaryDir"),
    "settings": _kind(classes="QSettings"),
    "image": _kind(classes="QImageWriter",
                   members="QImage::save QPixmap::save QPicture::save QSvgGenerator::setFileName"),
    # A document Qt writes to a file by its name.
    "document": _kind(classes="QTextDocumentWriter QPdfWriter",
                      members="QPrinter::setOutputFileName QFileDialog::saveFileContent"),
    # A socket with a name in the file system. A network socket's bind is
    # the same call: each is listed with its count and its address family.
    "socket": _kind(c="bind", classes="QLocalServer"),
    # Shared memory and semaphores, which have names (files) in /dev/shm or
    # keys made from files.
    "shared": _kind(c="shm_open shm_unlink sem_open sem_unlink mq_open mq_unlink",
                    classes="QSharedMemory QSystemSemaphore"),
    # Code loaded from a file by its name, and any function found by its
    # name, which no check of calls can follow.
    "library": _kind(c="dlopen dlmopen dlsym dlvsym", classes="QLibrary QPluginLoader"),
    # The workbook's zip library, which opens a file by its name unless it
    # is given functions of its own to read and write with.
    "zip": _kind(c="zipOpen zipOpen64 zipOpen2 zipOpen2_64 zipOpen3 zipOpen3_64 unzOpen unzOpen64 unzOpen2 "
                   "unzOpen2_64 fill_fopen_filefunc fill_fopen64_filefunc"),
}

# Members of the classes above that touch no file: QFile's name conversions.
HARMLESS = ("QFile::encodeName", "QFile::decodeName")


def kind_of_call(call):
    """The kind of a call as an exception names it, or None: a function of
    a kind's table, a member of a class of one (`QSettings::setPath`), or
    such a class itself."""
    for kind, calls in KINDS.items():
        if call in calls["c"] or call in calls["members"] or call in calls["classes"]:
            return kind
        if call in ("std::filesystem::" + f for f in calls["filesystem"]):
            return kind
        if any(call == p.split("(")[0] for p in calls["symbols"]):
            return kind
        if any(call.startswith(c + "::") for c in calls["classes"]):
            return kind
    return None


def admits(token, call):
    """Whether an exception's call `token` stands for the call `call`: the
    same one, or a member of the class it names."""
    return token == call or call.startswith(token + "::") or call.startswith(token + "<")


def read_exceptions(path):
    """{(file, call): (count, reason)}; exits on an entry that is not well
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
                sys.exit("%s:%d: want 'file | call count [call count...] | reason'" % (path, number))
            for call, count in zip(calls[::2], calls[1::2]):
                if kind_of_call(call) is None:
                    sys.exit("%s:%d: '%s' is no file call of the door's table (cmake/file_door.py)" %
                             (path, number, call))
                allowed[(parts[0], call)] = (int(count), parts[2])
    return allowed
