/*
 * Reads a whole file into a QByteArray through tsl::ReadingFile, which reports a status before any
 * byte is read. The limit is clamped to 0 through INT_MAX, so a negative limit becomes 0 and
 * nothing can outgrow a QByteArray. Each refusal status maps to a Result, and out is left cleared
 * on every failure.
 */
#include "WholeRead.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include "Files/ReadingFile.h"

namespace wholeread {

Result read(const QString& path, qint64 limit, QByteArray& out) {
    out.clear();
    const QByteArray local = QFile::encodeName(path);
    // A QByteArray holds at most an int's worth.
    const qint64 most = std::clamp<qint64>(limit, 0, std::numeric_limits<int>::max());
    tsl::ReadingFile file(local.constData(), static_cast<uint64_t>(most));
    switch (file.status()) {
        case tsl::ReadingFile::Status::Open:
            break;
        case tsl::ReadingFile::Status::TooLarge:
            return Result::TooLong;
        case tsl::ReadingFile::Status::PlacedByAnother:
            return Result::PlacedByAnother;
        case tsl::ReadingFile::Status::NotOpened:
        case tsl::ReadingFile::Status::NotRegular:
            return Result::NotOpened;
    }
    out.resize(static_cast<int>(file.size()));
    if (!file.read(out.data(), static_cast<size_t>(out.size()))) {
        out.clear();
        return Result::NotOpened;
    }
    return Result::Ok;
}

}  // namespace wholeread
