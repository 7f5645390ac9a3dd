#include "WholeFile.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include "Files/ReplacingFile.h"

namespace wholefile {

Target::Target(const QString& path, Mode mode) {
    using tsl::ReplacingFile;
    file_ = std::make_unique<ReplacingFile>(
        QFile::encodeName(path).constData(),
        mode == Mode::OwnerOnly ? ReplacingFile::Mode::OwnerOnly : ReplacingFile::Mode::Kept);
    if (!file_->open()) error_ = errno;
}

Target::~Target() = default;

bool Target::open() const {
    return file_->open();
}

bool Target::readOld(uint64_t limit, std::string* bytes) {
    if (file_->readOld(limit, *bytes)) return true;
    error_ = errno;
    return false;
}

bool Target::isNew() const {
    return file_->isNew();
}

bool Target::write(const char* data, size_t size) {
    if (!file_->open()) return false;  // error_ says why since it was made
    if (file_->write(data, size) && file_->commit()) return true;
    error_ = errno;
    file_->abandon();
    return false;
}

QString Target::why() const {
    // The text of the call that failed, not a generic one: "No space left
    // on device" tells the user what to do.
    return QString::fromStdString(std::generic_category().message(error_));
}

bool write(const QString& path, const char* data, size_t size, QString* why, Mode mode) {
    Target target(path, mode);
    const bool done = target.write(data, size);
    if (!done && why) *why = target.why();
    return done;
}

}  // namespace wholefile
