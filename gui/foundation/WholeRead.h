// The one way the program reads a file the user chose: only a regular file,
// opened without waiting (a pipe would freeze the window until some writer
// came), and only when it is at most a given size, known before reading.
#pragma once

#include <QByteArray>
#include <QString>

namespace wholeread {

enum class Result {
    Ok,
    NotOpened,  // missing, not allowed, or no regular file (pipe, device, socket, folder)
    TooLong,    // over the limit; nothing read
    // Another user's file in a folder others may change, which may have been
    // put there for this user to send: not read; it reads once moved to a
    // folder of one's own.
    PlacedByAnother,
};

// The whole file into `out` (emptied on any failure).
Result read(const QString& path, qint64 limit, QByteArray& out);

}  // namespace wholeread
