// A file a user chose for reading: a configuration to import, a firmware
// image, a register table, a structure file. Only a regular file of known
// size is read. A pipe would hold the caller until some writer came, a
// device such as /dev/zero never ends, and neither announces a size, so
// anything but a regular file is refused at once; so is a file over the
// caller's limit, before its first byte is read, and one that reads past
// the size it announces (a file of /proc or sysfs).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace tsl {

class ReadingFile {
  public:
    enum class Status {
        Open,
        NotOpened,   // missing or not allowed; errno holds the reason
        NotRegular,  // a pipe, a device, a socket, a folder, or a file longer than its size
        TooLarge,    // more than the limit
        // Another user's file in a folder others may change (Owners.h), or
        // one reached only through another user's link or folder there: it
        // may have been put there for this user to read, and is not read
        // (EACCES). Its owner can move it to a folder of their own.
        PlacedByAnother,
    };

    // Opens without waiting on anything, whatever lies at `path`; a null
    // path is NotOpened. The path is walked as a writer's is (PathWalk): a
    // link or folder another user put in a folder others may change, on the
    // way or at the end, is not followed, and another user's file there is
    // not read (PlacedByAnother, EACCES); a file of proc, sysfs or the like
    // is NotRegular.
    ReadingFile(const char* path, uint64_t limit);
    ~ReadingFile();
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;

    // What a PlacedByAnother file's reader says, so that its owner can act.
    static constexpr const char* kPlacedByAnother =
        "it is another user's file, or lies behind another user's link or folder, in a folder others "
        "may change; move it to a folder of your own";

    Status status() const { return status_; }
    bool open() const { return status_ == Status::Open; }
    // As it was when opened: a file that grows meanwhile is read only so
    // far; one cut meanwhile fails the read that reaches the cut.
    uint64_t size() const { return size_; }
    // What was opened (device, inode, owner), for a caller that looked at
    // the name before and must know it is still that file.
    const struct stat& identity() const { return identity_; }

    // The next `n` bytes, all of them, or false (errno set; ENODATA when the
    // file, or its size as opened, ends first).
    bool read(void* data, size_t n);

  private:
    int fd_ = -1;
    Status status_ = Status::NotOpened;
    uint64_t size_ = 0;
    uint64_t done_ = 0;  // bytes asked for so far
    struct stat identity_ {};
};

}  // namespace tsl
