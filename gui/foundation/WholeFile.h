// The one way the program replaces a file, its own or the user's: written
// beside it and put in its place once whole, with the care the SDK's
// exports take (an owner-only temporary that takes the old file's owner,
// ACL, attributes and mode before its first byte; in place where those
// cannot be kept, the old content given up only once the new is whole and
// has room; another user's link or file in a folder others may change
// neither followed nor written, wherever it stands in the path; nothing but a regular file
// of an ordinary file system written, and never waited on; the target
// replaced only while it is still the file found at the start).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tsl {
class ReplacingFile;
}

namespace wholefile {

enum class Mode {
    Kept,  // the old file's mode and ACL, or what a new file gets
    // 0600 and no ACL, for a file that holds passwords; never written over
    // a file the caller does not own, in any folder (EPERM): another user
    // could read what it was given, or have put it there to be overwritten.
    OwnerOnly,
};

// A file to be replaced whole, judged when made (every folder of its path,
// what lies at it, its owner and its place), so that a target that will be
// refused is refused before anything of it is read or anything is asked of
// a device; and replaced at the end only while it is still what was judged.
class Target {
  public:
    explicit Target(const QString& path, Mode mode = Mode::Kept);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool open() const;
    // Nothing lay at the path (or at the end of its links) when judged.
    bool isNew() const;
    // What the file holds now, of at most `limit` bytes, read from the very
    // file judged; empty for a new target. False when it cannot be read or
    // is larger.
    bool readOld(uint64_t limit, std::string* bytes);
    // Whether `data` is now the whole of the file; the file that was there
    // stays as it was when not. Once only.
    bool write(const char* data, size_t size);
    // The system's text for the last failure.
    QString why() const;

  private:
    std::unique_ptr<tsl::ReplacingFile> file_;
    int error_ = 0;
};

// Whether `data` is now the whole of the file at `path`; the file that was
// there stays as it was when not. `why`, when given, gets the system's text
// for the reason: among them EPERM's for another user's file in OwnerOnly
// mode, EACCES's for another user's file or link in a folder others may
// change, EISDIR's for a folder and EINVAL's for a pipe, device or socket.
bool write(const QString& path, const char* data, size_t size, QString* why = nullptr,
           Mode mode = Mode::Kept);

}  // namespace wholefile
