// Compiled once for each FORM, never run: each is a raw file call in one of
// the spellings a reading of the source misses, and the object it makes must
// fail the symbol check as the kind its line names ("caught as: KIND").
// FORM 0 holds only what looks like a file call and is none: it passes.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;
#define OPEN_FOR_READING ::open

int RawCall(const char* p, const QString& path) {
    int status = 0;
    (void)p;
    (void)path;
#if FORM == 1  // the name in parentheses; caught as: open
    status = (::open)(p, O_RDONLY);
#elif FORM == 2   // a macro alias; caught as: open
    status = OPEN_FOR_READING(p, O_RDONLY);
#elif FORM == 3   // std::invoke; caught as: open
    status = std::invoke(::open, p, O_RDONLY);
#elif FORM == 4   // a function pointer; caught as: open
    int (*opener)(const char*, int, ...) = &::open;
    status = opener(p, O_RDONLY);
#elif FORM == 5   // fopen64; caught as: fopen
    status = fopen64(p, "r") != nullptr;
#elif FORM == 6   // creat64; caught as: open
    status = creat64(p, 0600);
#elif FORM == 7   // mkstemp64; caught as: fopen
    char name[] = "/tmp/x-XXXXXX";
    status = mkstemp64(name);
#elif FORM == 8   // tmpnam; caught as: fopen
    status = tmpnam(nullptr) != nullptr;
#elif FORM == 9   // a system call by its number (87: unlink); caught as: syscall
    status = static_cast<int>(syscall(87, p));
#elif FORM == 10  // the current folder's removal; caught as: remove
    status = QDir::current().remove(path);
#elif FORM == 11  // the temporary folder's removal; caught as: remove
    status = QDir::temp().remove(path);
#elif FORM == 12  // a folder made in braces for the call; caught as: remove
    status = QDir{path}.remove("x");
#elif FORM == 13  // a folder kept in an auto variable; caught as: remove
    auto folder = QDir(path);
    status = folder.remove("x");
#elif FORM == 14  // std::filesystem through a namespace alias; caught as: remove
    status = stdfs::remove(p);
#elif FORM == 15  // std::filesystem::copy; caught as: link
    std::filesystem::copy(p, "/tmp/copy");
#elif FORM == 16  // std::filesystem::resize_file; caught as: change
    std::filesystem::resize_file(p, 0);
#elif FORM == 17  // truncate; caught as: change
    status = ::truncate(p, 0);
#elif FORM == 18  // std::filesystem::permissions; caught as: change
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
#elif FORM == 19  // mkfifo; caught as: open
    status = mkfifo(p, 0600);
#elif FORM == 20  // a call in a .inl file; caught as: unlink
#include "RawCall.inl"
#elif FORM == 21  // QSettings; caught as: settings
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("k", 1);
#elif FORM == 22  // QImage::save; caught as: image
    status = QImage(1, 1, QImage::Format_RGB32).save(path);
#elif FORM == 23  // QImageWriter; caught as: image
    QImageWriter writer(path);
    status = writer.write(QImage());
#elif FORM == 24  // QProcess; caught as: process
    status = QProcess::execute("true", {});
#elif FORM == 25  // system; caught as: process
    status = system("true");
#elif FORM == 26  // popen; caught as: process
    status = popen("true", "r") != nullptr;
#elif FORM == 27  // a file stream; caught as: fstream
    std::ofstream out(p);
    status = out.good();
#else
    // Names a file call without being one.
    const QByteArray local = QFile::encodeName(path);
    status += QFile::decodeName(local).size();
    status += QFileInfo(path).exists();
    std::vector<int> numbers{1, 2, 3};
    numbers.erase(std::remove(numbers.begin(), numbers.end(), 2), numbers.end());
    status += static_cast<int>(std::filesystem::path(p).parent_path().string().size());
    QString text = path;
    text.remove(0, 1);
    status += text.size();
#endif
    return status;
}
