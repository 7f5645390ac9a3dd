// The program's own files written owner-only (the device list, which holds
// passwords): never into a file the caller does not own, wherever it lies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "ReplacedTargets.h"
#include "WholeFile.h"

namespace {

using namespace tsltest::replaced;

// Runs six cases through wholefile::write in OwnerOnly mode. The file is written, and narrowed to
// 0600, only when the acting user owns it, whether it is reached directly or through the caller's
// link. Otherwise the call fails with EPERM's message and leaves the content and the 0666 mode as
// they were.
TEST(WholeFile, OwnerOnlyWritesNoFileTheCallerDoesNotOwn) {
    const uid_t self = geteuid();
    constexpr uid_t kOther = 4321, kNobody = 65534;
    struct Case {
        const char* name;
        uid_t fileOwner;
        bool throughLink;     // the caller's own link to the file
        bool asOrdinaryUser;  // acting as uid 65534, which owns nothing here
        bool written;
    };
    const Case cases[] = {
        {"the caller's own file", self, false, false, true},
        {"the caller's own file through a link", self, true, false, true},
        {"another user's file the caller may write", kOther, false, false, false},
        {"a link to another user's file", kOther, true, false, false},
        {"as an ordinary user, another user's file it may write", kOther, false, true, false},
        {"as an ordinary user, its own file", kNobody, false, true, true},
    };
    const std::string previous = "old list\n", content = "new list\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Handing the file to another uid, or acting as kNobody, takes root, so an unprivileged
        // run keeps only the first two cases.
        if ((c.fileOwner != self || c.asOrdinaryUser) && self != 0) continue;
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        // Opening the folder to everyone lets the call acting as kNobody reach the file, so a
        // refusal cannot come from the folder.
        ASSERT_EQ(0, chmod(folder.path.c_str(), 0777));
        const fs::path file = folder.path / "devices.bin";
        const fs::path link = folder.path / "link.bin";
        WriteAll(file, previous);
        ASSERT_EQ(0, chown(file.c_str(), c.fileOwner, c.fileOwner));
        // With 0666 any user may write the file, so a refusal can only come from the ownership
        // rule, and a success is seen to narrow the mode.
        ASSERT_EQ(0, chmod(file.c_str(), 0666));
        if (c.throughLink) fs::create_symlink(file, link);
        QString why;
        bool done;
        {
            // The braces bound this object's life, so the stat and reads below run after it is
            // gone.
            std::optional<tsltest::ActingAs> acting;
            if (c.asOrdinaryUser) acting.emplace(kNobody);
            const QString path = QString::fromStdString((c.throughLink ? link : file).string());
            done = wholefile::write(path, content.data(), content.size(), &why, wholefile::Mode::OwnerOnly);
        }
        struct stat st;
        // stat follows the link, so ownership and mode are read from the target file itself.
        ASSERT_EQ(0, stat(file.c_str(), &st));
        EXPECT_EQ(c.fileOwner, st.st_uid);
        EXPECT_EQ(c.written, done) << why.toStdString();
        if (c.written) {
            EXPECT_EQ(content, ReadAll(file));
            // Masking with 07777 drops the file-type bits, leaving only the permission, setuid,
            // setgid and sticky bits to compare.
            EXPECT_EQ(0600u, st.st_mode & 07777u);
        } else {
            EXPECT_EQ(previous, ReadAll(file)) << "left byte for byte";
            EXPECT_EQ(0666u, st.st_mode & 07777u);
            EXPECT_EQ(std::generic_category().message(EPERM), why.toStdString());
        }
    }
}

}  // namespace
