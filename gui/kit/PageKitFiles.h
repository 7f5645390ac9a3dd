// Local files of page operations: the file dialogs (through the prompt
// seam), paths for the SDK, whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QString>

#include "WholeFile.h"
#include "WholeRead.h"

class QWidget;

namespace kit {

constexpr int kFileNotOpened = -9;  // the registry's "文件打开失败"

// The open and save dialogs of page operations ("Select Upgrade File", no
// start folder); an empty path when the user cancels.
QString askOpenFile(QWidget* parent, const char* filter);
QString askSaveFile(QWidget* parent, const char* filter);

// A path as the SDK and the C runtime take it (the local 8-bit form).
QByteArray localPath(const QString& path);

// A file a page writes whole (the foundation's whole-file target), made
// before the device is asked for what goes in it: a target that will be
// refused (its folders, its kind, its owner, its place) costs no request.
using SaveTarget = wholefile::Target;

// Writes `size` bytes as the whole file, as the foundation's whole-file
// write does: 0, or kFileNotOpened when the file cannot be created, written
// or put in place, and then the old file (if any) is as it was (unless it
// had to be written in place).
int saveWhole(SaveTarget& target, const char* data, qint64 size);

using ReadResult = wholeread::Result;
// The whole file when it is a regular file of at most `limit` bytes; a
// pipe, device, socket or folder is NotOpened, at once.
ReadResult readWhole(const QString& path, qint64 limit, QByteArray& out);
// What the box of a file refused as PlacedByAnother says below its code:
// how to have it read.
QString placedByAnotherText();

}  // namespace kit
