#include "WholeFile.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include "Files/ReplacingFile.h"

namespace wholefile {

bool write(const QString& path, const char* data, size_t size, QString* why, Mode mode) {
    using tsl::ReplacingFile;
    const QByteArray local = QFile::encodeName(path);
    ReplacingFile file(local.constData(),
                       mode == Mode::OwnerOnly ? ReplacingFile::Mode::OwnerOnly : ReplacingFile::Mode::Kept);
    const bool done = file.open() && file.write(data, size) && file.commit();
    // The text of the call that failed, not a generic one: "No space left
    // on device" tells the user what to do.
    if (!done && why) *why = QString::fromStdString(std::generic_category().message(errno));
    return done;
}

}  // namespace wholefile
