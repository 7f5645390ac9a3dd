/*
 * Thin page-side wrappers over the prompt seam and the whole-file helpers. Both dialogs share one
 * Latin-1 caption and no start folder, and localPath gives the platform's file-name encoding.
 * saveWhole maps the target's result to a status code, and readWhole forwards to wholeread.
 */
#include "PageKitFiles.h"

#include <QFile>

#include "Prompt.h"

namespace kit {

namespace {
const char* const kCaption = "Select Upgrade File";
}

QString askOpenFile(QWidget* parent, const char* filter) {
    return Prompt::current().openFileName(parent, QString::fromLatin1(kCaption), QString(),
                                          QString::fromLatin1(filter));
}

QString askSaveFile(QWidget* parent, const char* filter) {
    return Prompt::current().saveFileName(parent, QString::fromLatin1(kCaption), QString(),
                                          QString::fromLatin1(filter));
}

QByteArray localPath(const QString& path) {
    return QFile::encodeName(path);
}

int saveWhole(SaveTarget& target, const char* data, qint64 size) {
    // A zero or negative size writes an empty file. Any false from the target becomes
    // kFileNotOpened.
    return target.write(data, size > 0 ? static_cast<size_t>(size) : 0) ? 0 : kFileNotOpened;
}

ReadResult readWhole(const QString& path, qint64 limit, QByteArray& out) {
    return wholeread::read(path, limit, out);
}

QString placedByAnotherText() {
    return QString::fromUtf8(
        "该文件属于其他用户，且所在文件夹他人可改，未读取：请将它移到自己的文件夹后再选。");
}

}  // namespace kit
