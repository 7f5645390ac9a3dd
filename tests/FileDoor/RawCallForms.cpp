// Compiled once for each FORM, never run: each is a raw call of one kind of
// the door's table (cmake/file_door.py), and the object it makes must fail
// the symbol check as the kind its line names ("caught as: KIND"). The text
// check must find it too, in the lines of its form, unless the line says
// "(objects only)": a spelling a reading of the source misses.
// FORM 0 holds only what looks like a file call and is none: both pass it.
#if FORM == 1  // the name in parentheses; caught as: open (objects only)
#include <fcntl.h>
int RawCall(const char* p) {
    return (::open)(p, O_RDONLY);
}
#elif FORM == 2  // a macro alias; caught as: open (objects only)
#include <fcntl.h>
#define OPEN_FOR_READING ::open
int RawCall(const char* p) {
    return OPEN_FOR_READING(p, O_RDONLY);
}
#elif FORM == 3  // std::invoke; caught as: open (objects only)
#include <fcntl.h>

#include <functional>
int RawCall(const char* p) {
    return std::invoke(::open, p, O_RDONLY);
}
#elif FORM == 4  // a function pointer; caught as: open (objects only)
#include <fcntl.h>
int RawCall(const char* p) {
    int (*opener)(const char*, int, ...) = &::open;
    return opener(p, O_RDONLY);
}
#elif FORM == 5  // fopen64; caught as: fopen
#include <stdio.h>
int RawCall(const char* p) {
    return fopen64(p, "r") != nullptr;
}
#elif FORM == 6  // creat64; caught as: open
#include <fcntl.h>
int RawCall(const char* p) {
    return creat64(p, 0600);
}
#elif FORM == 7  // mkstemp64; caught as: fopen
#include <stdlib.h>
int RawCall() {
    char name[] = "/tmp/x-XXXXXX";
    return mkstemp64(name);
}
#elif FORM == 8  // tmpnam; caught as: fopen
#include <stdio.h>
int RawCall() {
    return tmpnam(nullptr) != nullptr;
}
#elif FORM == 9  // a system call by its number (87: unlink); caught as: syscall
#include <unistd.h>
int RawCall(const char* p) {
    return static_cast<int>(syscall(87, p));
}
#elif FORM == 10  // the current folder's removal; caught as: remove (objects only)
#include <QDir>
int RawCall(const QString& path) {
    return QDir::current().remove(path);
}
#elif FORM == 11  // the temporary folder's removal; caught as: remove (objects only)
#include <QDir>
int RawCall(const QString& path) {
    return QDir::temp().remove(path);
}
#elif FORM == 12  // a folder made in braces for the call; caught as: remove
#include <QDir>
int RawCall(const QString& path) {
    return QDir{path}.remove("x");
}
#elif FORM == 13  // a folder kept in an auto variable; caught as: remove (objects only)
#include <QDir>
int RawCall(const QString& path) {
    auto folder = QDir(path);
    return folder.remove("x");
}
#elif FORM == 14  // std::filesystem through a namespace alias; caught as: remove
#include <filesystem>
namespace stdfs = std::filesystem;
int RawCall(const char* p) {
    return stdfs::remove(p);
}
#elif FORM == 15  // std::filesystem::copy; caught as: link
#include <filesystem>
void RawCall(const char* p) {
    std::filesystem::copy(p, "/tmp/copy");
}
#elif FORM == 16  // std::filesystem::resize_file; caught as: change
#include <filesystem>
void RawCall(const char* p) {
    std::filesystem::resize_file(p, 0);
}
#elif FORM == 17  // truncate; caught as: change
#include <unistd.h>
int RawCall(const char* p) {
    return ::truncate(p, 0);
}
#elif FORM == 18  // std::filesystem::permissions; caught as: change
#include <filesystem>
void RawCall(const char* p) {
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
}
#elif FORM == 19  // mkfifo; caught as: open
#include <sys/stat.h>
int RawCall(const char* p) {
    return mkfifo(p, 0600);
}
#elif FORM == 20  // a call in a .inl file; caught as: unlink (objects only)
#include <unistd.h>
int RawCall(const char* p) {
    int status = 0;
#include "RawCall.inl"
    return status;
}
#elif FORM == 21  // QSettings; caught as: settings
#include <QSettings>
void RawCall(const QString& path) {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("k", 1);
}
#elif FORM == 22  // QImage::save; caught as: image
#include <QImage>
int RawCall(const QString& path) {
    return QImage(1, 1, QImage::Format_RGB32).save(path);
}
#elif FORM == 23  // QImageWriter; caught as: image
#include <QImage>
#include <QImageWriter>
int RawCall(const QString& path) {
    QImageWriter writer(path);
    return writer.write(QImage());
}
#elif FORM == 24  // QProcess; caught as: process
#include <QProcess>
int RawCall() {
    return QProcess::execute("true", {});
}
#elif FORM == 25  // system; caught as: process
#include <stdlib.h>
int RawCall() {
    return system("true");
}
#elif FORM == 26  // popen; caught as: process
#include <stdio.h>
int RawCall() {
    return popen("true", "r") != nullptr;
}
#elif FORM == 27  // a file stream; caught as: fstream
#include <fstream>
int RawCall(const char* p) {
    std::ofstream out(p);
    return out.good();
}
#elif FORM == 28  // std::rename; caught as: rename
#include <cstdio>
int RawCall(const char* p) {
    return std::rename(p, "/tmp/x");
}
#elif FORM == 29  // mkdir; caught as: folder
#include <sys/stat.h>
int RawCall(const char* p) {
    return ::mkdir(p, 0700);
}
#elif FORM == 30  // a folder's path made; caught as: folder
#include <QDir>
int RawCall(const QString& path) {
    return QDir().mkpath(path);
}
#elif FORM == 31  // flock; caught as: lock
#include <sys/file.h>
int RawCall(int fd) {
    return flock(fd, LOCK_EX);
}
#elif FORM == 32  // QFile; caught as: QFile
#include <QFile>
int RawCall(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}
#elif FORM == 33  // QSaveFile; caught as: QSaveFile
#include <QSaveFile>
int RawCall(const QString& path) {
    QSaveFile file(path);
    return file.commit();
}
#elif FORM == 34  // QLockFile; caught as: QLockFile
#include <QLockFile>
int RawCall(const QString& path) {
    QLockFile lock(path);
    return lock.tryLock();
}
#elif FORM == 35  // QTemporaryDir; caught as: QTemporaryFile
#include <QTemporaryDir>
int RawCall() {
    QTemporaryDir scratch;
    return scratch.isValid();
}
#elif FORM == 36  // a file's time set; caught as: change (objects only)
#include <filesystem>
void RawCall(const char* p) {
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now());
}
#elif FORM == 37  // an XML document saved by its name; caught as: fopen
#include <pugixml.hpp>
int RawCall(const char* p) {
    pugi::xml_document document;
    return document.save_file(p);
}
#elif FORM == 38  // QTextDocumentWriter; caught as: document
#include <QTextDocument>
#include <QTextDocumentWriter>
int RawCall(const QString& path) {
    QTextDocument text;
    QTextDocumentWriter writer(path);
    return writer.write(&text);
}
#elif FORM == 39  // QPdfWriter; caught as: document
#include <QPdfWriter>
int RawCall(const QString& path) {
    QPdfWriter pdf(path);
    return pdf.newPage();
}
#elif FORM == 40  // QPrinter::setOutputFileName; caught as: document
#include <QPrinter>
void RawCall(const QString& path) {
    QPrinter printer;
    printer.setOutputFileName(path);
}
#elif FORM == 41  // QFileDialog::saveFileContent; caught as: document
#include <QFileDialog>
void RawCall(const QString& path) {
    QFileDialog::saveFileContent("bytes", path);
}
#elif FORM == 42  // QSvgGenerator::setFileName; caught as: image
#include <QSvgGenerator>
void RawCall(const QString& path) {
    QSvgGenerator* svg = new QSvgGenerator;
    svg->setFileName(path);
    delete svg;
}
#elif FORM == 43  // QPicture::save; caught as: image
#include <QPicture>
int RawCall(const QString& path) {
    QPicture drawing;
    return drawing.save(path);
}
#elif FORM == 44  // QFileSystemModel::remove; caught as: remove
#include <QFileSystemModel>
int RawCall(QFileSystemModel& model, const QModelIndex& at) {
    return model.remove(at);
}
#elif FORM == 45  // QFileSystemModel::mkdir; caught as: folder
#include <QFileSystemModel>
int RawCall(QFileSystemModel* model, const QModelIndex& at) {
    return model->mkdir(at, "x").isValid();
}
#elif FORM == 46  // QFileSystemModel::rmdir; caught as: folder
#include <QFileSystemModel>
int RawCall(QFileSystemModel& model, const QModelIndex& at) {
    return model.rmdir(at);
}
#elif FORM == 47  // QDesktopServices::openUrl; caught as: process
#include <QDesktopServices>
#include <QUrl>
int RawCall(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
#elif FORM == 48  // execvp; caught as: process
#include <unistd.h>
int RawCall(char* const argv[]) {
    return execvp(argv[0], argv);
}
#elif FORM == 49  // execve; caught as: process
#include <unistd.h>
int RawCall(char* const argv[]) {
    return execve(argv[0], argv, nullptr);
}
#elif FORM == 50  // posix_spawnp; caught as: process
#include <spawn.h>
int RawCall(char* const argv[]) {
    pid_t child = 0;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv, nullptr);
}
#elif FORM == 51  // posix_spawn; caught as: process
#include <spawn.h>
int RawCall(char* const argv[]) {
    pid_t child = 0;
    return posix_spawn(&child, argv[0], nullptr, nullptr, argv, nullptr);
}
#elif FORM == 52  // a local socket bound to a name; caught as: socket
#include <sys/socket.h>
#include <sys/un.h>
int RawCall(int fd) {
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    return bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}
#elif FORM == 53  // QLocalServer::listen; caught as: socket
#include <QLocalServer>
int RawCall(const QString& name) {
    QLocalServer server;
    return server.listen(name);
}
#elif FORM == 54  // shm_open; caught as: shared
#include <fcntl.h>
#include <sys/mman.h>
int RawCall(const char* name) {
    return shm_open(name, O_RDWR | O_CREAT, 0600);
}
#elif FORM == 55  // QSharedMemory; caught as: shared
#include <QSharedMemory>
int RawCall(const QString& key) {
    QSharedMemory memory(key);
    return memory.create(16);
}
#elif FORM == 56  // dlopen; caught as: library
#include <dlfcn.h>
int RawCall(const char* p) {
    return dlopen(p, RTLD_NOW) != nullptr;
}
#elif FORM == 57  // QPluginLoader; caught as: library
#include <QPluginLoader>
int RawCall(const QString& path) {
    QPluginLoader loader(path);
    return loader.load();
}
#elif FORM == 58  // QLibrary; caught as: library
#include <QLibrary>
int RawCall(const QString& path) {
    QLibrary library(path);
    return library.load();
}
#elif FORM == 59  // a zip written without functions of its own, to a name; caught as: zip
#include <zip.h>
int RawCall(const char* p) {
    return zipOpen2_64(p, APPEND_STATUS_CREATE, nullptr, nullptr) != nullptr;
}
#elif FORM == 60  // a zip read without functions of its own, from a name; caught as: zip
#include <unzip.h>
int RawCall(const char* p) {
    return unzOpen2_64(p, nullptr) != nullptr;
}
#elif FORM == 61  // std::filesystem::remove_all; caught as: unlink
#include <filesystem>
int RawCall(const char* p) {
    return static_cast<int>(std::filesystem::remove_all(p));
}
#elif FORM == 62  // a function found by its name; caught as: library
#include <dlfcn.h>
int RawCall() {
    return dlsym(RTLD_DEFAULT, "open") != nullptr;
}
#elif FORM == 63  // a weak reference; caught as: open
extern "C" int open(const char*, int, ...) __attribute__((weak));
int RawCall(const char* p) {
    return open ? open(p, 0) : -1;
}
#elif FORM == 64  // a versioned reference; caught as: open (objects only)
__asm__(".symver opener, open@GLIBC_2.2.5");
extern "C" int opener(const char*, int, ...);
int RawCall(const char* p) {
    return opener(p, 0);
}
#elif FORM == 65  // the C library's alias __open64; caught as: open
extern "C" int __open64(const char*, int, ...);
int RawCall(const char* p) {
    return __open64(p, 0);
}
#elif FORM == 66  // the C library's alias _IO_fopen; caught as: fopen
#include <stdio.h>
extern "C" FILE* _IO_fopen(const char*, const char*);
int RawCall(const char* p) {
    return _IO_fopen(p, "r") != nullptr;
}
#elif FORM == 67  // the C library's alias _IO_popen; caught as: process
#include <stdio.h>
extern "C" FILE* _IO_popen(const char*, const char*);
int RawCall(const char* p) {
    return _IO_popen(p, "r") != nullptr;
}
#elif FORM == 68  // the C library's alias __libc_system; caught as: process
extern "C" int __libc_system(const char*);
int RawCall(const char* p) {
    return __libc_system(p);
}
#elif FORM == 69  // zlib's gzopen; caught as: fopen
#include <zlib.h>
int RawCall(const char* p) {
    return gzopen(p, "rb") != nullptr;
}
#elif FORM == 70  // a message queue; caught as: shared
#include <fcntl.h>
#include <mqueue.h>
int RawCall(const char* p) {
    return mq_open(p, O_RDONLY);
}
#elif FORM == 71  // a mount table read by its name; caught as: fopen
#include <mntent.h>
int RawCall(const char* p) {
    return setmntent(p, "r") != nullptr;
}
#elif FORM == 72  // the system call instruction in inline assembly; caught as: syscall (objects only)
long RawCall(const char* p) {
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(87L), "D"(p) : "rcx", "r11", "memory");
    return result;
}
#elif FORM == 73  // Qt's runtime folder, made as it is asked for; caught as: folder
#include <QStandardPaths>
int RawCall() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).size();
}
#elif FORM == 74  // a name edited in a file view; caught as: rename
#include <QFileSystemModel>
int RawCall(const QString& path) {
    QFileSystemModel view;
    return view.setData(view.index(path), QStringLiteral("renamed"));
}
#else
// Names a file call without being one.
#include <fcntl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLibraryInfo>
#include <QPrinter>
#include <QString>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>
int RawCall(const char* p, const QString& path, int fd) {
    int status = 0;
    const QByteArray local = QFile::encodeName(path);
    status += QFile::decodeName(local).size();
    status += QFileInfo(path).exists() + QDir(path).exists();
    std::vector<int> numbers{1, 2, 3};
    numbers.erase(std::remove(numbers.begin(), numbers.end(), 2), numbers.end());
    status += static_cast<int>(std::filesystem::path(p).parent_path().string().size());
    QString text = path;
    text.remove(0, 1);
    status += text.size();
    // A setting of a descriptor, a clock read, a bound function.
    status += fcntl(fd, F_SETFL, O_NONBLOCK);
    status += static_cast<int>(std::filesystem::last_write_time(p).time_since_epoch().count() > 0);
    status += std::bind([](int n) { return n; }, 1)();
    // Qt's own folders, a document in memory, a printer's page, a folder
    // watched, an image made.
    status += QLibraryInfo::location(QLibraryInfo::TranslationsPath).size();
    QTextDocument page;
    status += page.toPlainText().size();
    QPrinter printer;
    status += printer.setPageSize(QPageSize(QPageSize::A4));
    QFileSystemModel folders;
    status += folders.setRootPath(path).isValid();
    status += QImage(1, 1, QImage::Format_RGB32).scaled(2, 2).width();
    return status;
}
#endif
