// Who a name may have come from, asked in one place: every walk, writer,
// reader, log folder and the device list asks these two, so that "this user"
// and "a folder others may change" mean the same on every road. Where
// others may change a folder, a name in it that is neither this user's nor
// the folder owner's may have been put there for this user to follow, read
// or write over.
#pragma once

#include <sys/types.h>

namespace tsl {

// This user: the one whose files these are to the kernel, the effective
// user unless this thread acts as another for files.
uid_t FileUser();

// Whether anyone but the folder's owner and this user may add, rename or
// remove names in the open folder `folder` (O_PATH will do): everyone may
// write it; its group may, unless that group is the owner's or this user's
// personal one (named like the user, no member listed, no other account's
// primary group, and no other group entry of its number); or its ACL lets
// another user or group write it. The sticky bit plays no part: it keeps
// each name to its owner, but anyone may still add one. A folder that
// cannot be looked at counts as one others may change.
bool OthersMayChange(int folder);

// Whether a name of `owner`'s in `folder` may have been put there by
// someone else: it is neither this user's nor the folder owner's, and others
// may change the folder. That name may be a link, a file, or a folder whose
// owner decides what lies below it. A name of the folder's owner is taken,
// as the kernel's own rule for /tmp has it, also when this user is root.
bool PutThereByAnother(int folder, uid_t owner);

}  // namespace tsl
