// A path a user named, reached one name at a time from the folder it starts
// in, so that each folder on the way is judged as it is met and what lies
// at the last name is then reached through the folder found, never by the
// path again: a name changed after its check is not followed. A link is
// followed only where no one else could have put it for this process to
// follow: in a folder others may change (Owners.h), only a link of this
// user's or of the folder's owner, whatever the sticky bit and the system's
// fs.protected_symlinks say. The same rule judges a folder on the way, whose
// owner decides what lies below it, and a file a reader would read or a
// writer write there, so every reader and writer of the files library
// keeps it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tsl {

// Whether the file system of `fd` keeps files on a disk (or in memory, as
// tmpfs does) rather than making them up as the kernel's settings and state
// (proc, sysfs, debugfs, cgroup and the like), where a write sets something
// and a folder made is a thing of the kernel's (a cgroup). The file system
// of /dev, the kernel's device nodes, counts as one of those too, though it
// calls itself tmpfs. False with errno EINVAL.
bool HoldsOrdinaryFiles(int fd);

// Makes the folder `name` (0700) in the open folder `folder`; true also
// where one is there already. Made only in a folder of this user's or of
// root's, who keeps the system's, so that no folder of root's lands in a
// user's tree (root with that user's HOME) and no folder of a user's in
// another's (EACCES); never on a file system of the kernel's (EINVAL).
bool MakeFolderAt(int folder, const char* name);

class WalkedPath {
  public:
    // Followed: a link at the last name is followed by the same rule, so the
    // last name is where the chain ends (possibly nothing yet). Kept: the
    // last name is what it is, a link too.
    enum class Last { Followed, Kept };
    // Made: a missing folder on the way is made as MakeFolderAt makes it.
    enum class Folders { Existing, Made };

    // open() is false with errno set: ENOENT or ENOTDIR for a folder on the
    // way that is missing or none, EACCES for a link not followed or a
    // folder on the way another user put in a folder others may change
    // (Owners.h), or one that could not be made there, ELOOP
    // for too many links, or the system's reason.
    WalkedPath(const char* path, Last last, Folders folders = Folders::Existing);
    ~WalkedPath();
    WalkedPath(const WalkedPath&) = delete;
    WalkedPath& operator=(const WalkedPath&) = delete;

    bool open() const { return folder_ >= 0; }
    // The folder holding the last name, opened for *at calls only (O_PATH).
    int folder() const { return folder_; }
    // A single name in folder(); "." where the path names a folder itself
    // ("/", a link to a folder's root).
    const std::string& name() const { return name_; }
    // Whether anything lay at the name when it was walked, and what (the
    // name itself, a link not followed).
    bool exists() const { return exists_; }
    const struct stat& found() const { return found_; }
    // Whether what lay at the name may have been put there by someone else
    // for this user (Owners.h): another user's, in a folder others may change.
    bool placedByAnother() const;
    // The walk was refused by that rule: a link or folder on the way, or a
    // link at the end, that someone else may have put there (EACCES).
    bool barred() const { return barred_; }
    // The path ended in "/": only a folder may lie at its last name.
    bool namesAFolder() const { return namesAFolder_; }
    // How the folder was reached, the links on the way followed: the name a
    // message can give of it ("/" or "." where the walk started, as the path).
    const std::string& folderPath() const { return folderPath_; }

  private:
    // The folder holding the last name, or -1.
    int walk(const std::string& whole, Last last, Folders folders);

    int folder_ = -1;
    std::string name_;
    std::string folderPath_;
    bool exists_ = false;
    bool namesAFolder_ = false;
    bool barred_ = false;
    struct stat found_ {};
};

}  // namespace tsl
