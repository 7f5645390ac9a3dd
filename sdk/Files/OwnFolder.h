// A folder where a process keeps files of its own, such as its log: opened
// once, and every file in it reached through it, so that no name below it
// is ever followed as a link. Only regular files of this process's user are
// read, moved or removed; anything else under one of their names (a pipe
// that would hold a reader for good, a device, a link, another user's file)
// is left as it is. Whoever else may change the folder could swap a checked
// name for something else before it is used, so a folder another user owns,
// or one others may change (Owners.h) unless only each owner may remove or
// rename their own names there (the sticky bit), is not used at all.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tsl {

class OwnFolder {
  public:
    enum class Status {
        Open,
        NotOpened,  // missing, not a folder or not allowed; errno holds why
        Shared,     // another user owns it or may change what is in it
    };

    struct Entry {
        std::string name;
        struct stat st;  // of the name itself, a link not followed
    };

    // Makes `path` and every folder missing above it 0700 (MakeFolderAt:
    // only in a folder of this user's or root's), and opens it.
    // Links on the way, the last one included, are followed where no one
    // else could have put them (PathWalk); another's is EACCES. Nothing is
    // made, and nothing opened, on a file system of the kernel's (EINVAL).
    // Shared unless this user or the administrator (root) owns it: a folder
    // the administrator keeps for everyone, sticky, is as safe as one's own.
    static OwnFolder Make(const std::string& path);

    OwnFolder() = default;
    ~OwnFolder();
    OwnFolder(OwnFolder&& other) noexcept;
    OwnFolder& operator=(OwnFolder&& other) noexcept;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // Every name below is one component of this folder; on a folder that
    // is not open every call fails (EBADF).
    Status status() const { return status_; }
    bool open() const { return status_ == Status::Open; }

    // The folder `name` in this one, made 0700 when `create` and missing;
    // never a link, and Shared unless this user owns it, by the same rule.
    OwnFolder Sub(const std::string& name, bool create) const;

    // A regular file of this user, opened for reading without waiting on
    // anything; -1 with errno ENOENT when nothing is there, EINVAL for
    // anything but a regular file (a link among them), EPERM for another
    // user's file.
    int OpenForReading(const std::string& name) const;
    // A new file only this user may read or write, held by its writer for
    // as long as it is open (a lock the kernel ends with the process); -1
    // with errno EEXIST when anything at all has the name.
    int Create(const std::string& name) const;
    // Gives a regular file of this user the name `toName` in `to`, never
    // replacing anything there (EEXIST). The errors of OpenForReading, and
    // EBUSY for a file a running writer holds (Create): another program's
    // live log stays where that program writes it.
    bool Move(const std::string& name, const OwnFolder& to, const std::string& toName) const;
    // Removes a regular file of this user; the errors of Move.
    bool Remove(const std::string& name) const;
    // Removes a folder of this user once nothing is left in it (ENOTEMPTY).
    bool RemoveFolder(const std::string& name) const;

    // Every name in the folder with what it is, links not followed.
    std::vector<Entry> List() const;

    // Whether `st` is a regular file (not a link) of this process's user.
    static bool IsOwnRegular(const struct stat& st);

  private:
    OwnFolder(int fd, Status status) : fd_(fd), status_(status) {}
    // Open where this user (or, `rootsToo`, root) owns the folder and no one
    // else may take names from it; Shared otherwise.
    static OwnFolder Checked(int fd, bool rootsToo);
    bool LooksOwnRegular(const std::string& name) const;
    // No writer holds the file at `name` (false, EBUSY, where one does).
    bool Idle(const std::string& name) const;

    int fd_ = -1;
    Status status_ = Status::NotOpened;
};

}  // namespace tsl
