// The one way the program replaces a file, its own or the user's: written
// beside it and put in its place once whole, with the care the SDK's
// exports take (an owner-only temporary that takes the old file's owner,
// ACL, attributes and mode before its first byte; in place where those
// cannot be kept; another user's link in a shared folder not followed).
#pragma once

#include <QString>

#include <cstddef>

namespace wholefile {

enum class Mode {
    Kept,       // the old file's mode and ACL, or what a new file gets
    OwnerOnly,  // 0600 and no ACL, for a file that holds passwords
};

// Whether `data` is now the whole of the file at `path`; the file that was
// there stays as it was when not (unless it had to be written in place).
// `why`, when given, gets the system's text for the reason.
bool write(const QString& path, const char* data, size_t size, QString* why = nullptr,
           Mode mode = Mode::Kept);

}  // namespace wholefile
