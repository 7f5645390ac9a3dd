// A file written beside its target and put in the target's place only once
// it is whole, so a write that fails or is abandoned leaves whatever the
// target held before (a user's previous backup) as it was. The new file has
// no name until then where the file system allows, so a process killed
// while it writes leaves the folder as it was (a kill between the two calls
// that name the whole file and move it over an existing target leaves a
// hidden name); elsewhere it is a hidden file beside the target from the
// start. Such hidden files of this user's that no live writer holds (each
// writer holds its own by a lock) are removed at the next write in their
// folder. It is at no moment open to anyone the old one shut
// out: it is made owner-only and takes the old file's owner, group,
// extended attributes (its ACL among them) and mode before its first byte.
// Where those cannot all be kept, or a rename would split the file's hard
// links, the target is written in place instead, as it is where its folder
// takes no new file (one the user may not write, a read-only one, one out
// of inodes): the content is then held in memory and written over
// the old only at the commit, once the file has grown to the new size, so
// a full disk leaves the old bytes. Only a regular file is written, nothing
// opened for it can block, and no write goes past the process's file size
// limit (it fails with EFBIG, as on a full disk, instead of raising
// SIGXFSZ). The commit puts the new file only where the target is still
// what was judged when this was made.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Files/PathWalk.h"

namespace tsl {

class ReplacingFile {
  public:
    // Kept: the old file's mode and ACL, or what a new file gets. OwnerOnly:
    // 0600 and no ACL, whatever was there, for a file that holds passwords,
    // on every road from before its first byte of content: a file written
    // in place is narrowed when it is opened. Its group then does not
    // matter, and never sends the write in place.
    enum class Mode { Kept, OwnerOnly };
    // Replaced: beside and renamed over it, in place only where it must be.
    // InPlace: always in place, and only an existing target, so it keeps
    // its inode: the open file of a target that carries a lock (ENOENT
    // when nothing is there).
    enum class Commit { Replaced, InPlace };

    // Creates the temporary in the target's folder, or opens a writable
    // target itself where that folder takes no new file; open() tells
    // whether it could. The target's path is walked one folder at a time
    // (PathWalk), and what lies at it is judged, and later written or
    // replaced, through the folder found. errno holds the reason when it
    // could not: EACCES for a link on the way or at the end, or a file, in a
    // folder others may change (Owners.h) whose owner is neither this
    // process's user nor the folder's, which is not followed or written;
    // EISDIR for a folder and EINVAL for anything else that is not a regular
    // file (a pipe, device or socket) or for a place where the kernel keeps
    // its settings (proc, sysfs and the like); EPERM, in OwnerOnly mode, for
    // a file this user does not own, wherever it is.
    explicit ReplacingFile(const char* target, Mode mode = Mode::Kept, Commit commit = Commit::Replaced);
    ~ReplacingFile();  // abandons what was not committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // Refused because someone else may have put what lies at the target, or
    // on the way to it, there (EACCES above): the caller's log says to
    // move the file to a folder of the user's own.
    bool placedByAnother() const { return barred_; }
    // Where the target's path led: the folder reached and the name there.
    const WalkedPath& where() const { return *where_; }
    // Nothing lay at the target when it was judged.
    bool isNew() const { return target_ < 0; }
    // False with errno set; EFBIG where the temporary would pass the
    // process's file size limit, and nothing of `data` is then written
    // (written in place, the commit finds it).
    bool write(const void* data, size_t size);
    // What the target holds now, of at most `limit` bytes (EFBIG past it),
    // read from the file judged when this was made; empty for a new target.
    bool readOld(uint64_t limit, std::string& bytes) const;
    // On disk, then in the target's place, but only where the target is
    // still what was judged at the start: a target that was new is made
    // only while its name is still free (EEXIST), an existing one replaced
    // or written only while its name still leads to the same file (EAGAIN).
    // False: the temporary is gone and the target untouched; errno holds
    // the reason. Written in place, the target is mixed only where the
    // process is killed, the system crashes or the disk fails while the new
    // content goes over the old, once the file has grown. `placed`, where
    // given, takes the new file's own descriptor once it has the name, still
    // holding the lock each write holds on its new file (flock), so that a
    // caller that holds the target holds the new file from the moment it is
    // there; -1 where the target was written in place.
    bool commit(int* placed = nullptr);
    void abandon();

  private:
    // The file judged, opened again by its name in the folder reached with
    // `access` (O_RDONLY, O_WRONLY), only while the name still leads to it
    // (EAGAIN otherwise); never through a link, never waiting.
    int reopen(int access) const;
    bool takeOverOld();
    void openInPlace();
    bool commitInPlace();

    // Judges the target; the constructor's work, done once more where an
    // open found another file than the one judged (EAGAIN).
    void judge(const char* target, Commit commit);

    std::optional<WalkedPath> where_;
    bool barred_ = false;
    Mode mode_;
    int target_ = -1;         // the existing target, as a place (O_PATH); -1 for a new one
    struct stat checked_ {};  // of the existing target, as judged
    std::string
        temporary_;  // the named temporary's, in where_'s folder; empty for an unnamed one or in place
    int fd_ = -1;
    bool inPlace_ = false;
    uint64_t written_ = 0;  // into the temporary so far: where the next write goes
    std::string held_;      // in place: the whole content, written at the commit
};

}  // namespace tsl
