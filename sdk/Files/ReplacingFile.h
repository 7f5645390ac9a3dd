// A file written beside its target and put in the target's place only once
// it is whole, so a write that fails or is abandoned leaves whatever the
// target held before (a user's previous backup) as it was. The new file has
// no name until then where the file system allows, so a process killed
// while it writes leaves the folder as it was (a kill between the two calls
// that name the whole file and move it over an existing target leaves a
// hidden name); elsewhere it is a hidden file beside the target from the
// start. It is at no moment open to anyone the old one shut
// out: it is made owner-only and takes the old file's owner, group,
// extended attributes (its ACL among them) and mode before its first byte.
// Where those cannot all be kept, or a rename would split the file's hard
// links, the target is written in place instead, as it is where its folder
// takes no new file: the content is then held in memory and written over
// the old only at the commit, once the file has grown to the new size, so
// a full disk leaves the old bytes. Only a regular file is written, nothing
// opened for it can block, and no write goes past the process's file size
// limit (it fails with EFBIG, as on a full disk, instead of raising
// SIGXFSZ).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tsl {

class ReplacingFile {
  public:
    // Kept: the old file's mode and ACL, or what a new file gets. OwnerOnly:
    // 0600 and no ACL, whatever was there, for a file that holds passwords.
    enum class Mode { Kept, OwnerOnly };

    // Creates the temporary in the target's folder, or opens a writable
    // target itself where that folder takes no new file; open() tells
    // whether it could. errno holds the reason when it could not: EACCES
    // for a link or a file in a shared folder (sticky and world-writable)
    // whose owner is neither this process's user nor the folder's, which is
    // not followed or written; EISDIR for a folder and EINVAL for anything
    // else that is not a regular file (a pipe, device or socket); EPERM,
    // in OwnerOnly mode, for a file this user does not own, wherever it is.
    explicit ReplacingFile(const char* target, Mode mode = Mode::Kept);
    ~ReplacingFile();  // abandons what was not committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // False with errno set; EFBIG where the temporary would pass the
    // process's file size limit, and nothing of `data` is then written
    // (written in place, the commit finds it).
    bool write(const void* data, size_t size);
    // On disk, then in the target's place. False: the temporary is gone and
    // the target untouched; errno holds the reason. Written in place, the
    // target is mixed only where the disk fails after it has grown.
    bool commit();
    void abandon();

  private:
    void openInPlace(const struct stat& seen);
    bool commitInPlace();

    Mode mode_;
    std::string target_;
    std::string temporary_;  // the named temporary's; empty for an unnamed one or in place
    int fd_ = -1;
    bool inPlace_ = false;
    uint64_t written_ = 0;  // into the temporary so far: where the next write goes
    std::string held_;      // in place: the whole content, written at the commit
};

}  // namespace tsl
