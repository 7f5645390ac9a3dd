#include "ProgramLog.h"

#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/OwnFolder.h"
#include "Files/WriterLock.h"
#include "TslDev.h"

namespace {

// Held until the process has ended its log: made before the SDK's log, it
// is let go after it.
std::unique_ptr<tsl::WriterLock> heldLog;

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    if (isAbsolute(home)) return home;
    // HOME unset or unusable: the account's own entry still names it.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> text(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, text.data(), text.size(), &found) != 0 || !found || !found->pw_dir)
        return QString();
    const QString dir = QFile::decodeName(found->pw_dir);
    return isAbsolute(dir) ? dir : QString();
}

}  // namespace

QString programStateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!isAbsolute(base)) {
        const QString home = homeFolder();
        if (home.isEmpty()) return QString();
        base = home + QLatin1String("/.local/state");
    }
    return QDir::cleanPath(base + QLatin1String("/QtTessaly"));
}

bool startProgramLog() {
    const QString state = programStateFolder();
    if (state.isEmpty()) {
        std::fprintf(stderr, "QtTessaly: running without a log: no home folder is known\n");
        return false;
    }
    const QByteArray logFolder = QFile::encodeName(state + QLatin1String("/log"));
    // Made owner-only, as the XDG rules ask of the state folder; one that
    // others may change is no place for the log.
    if (const tsl::OwnFolder folder = tsl::OwnFolder::Make(logFolder.constData()); !folder.open()) {
        const int error = errno;
        std::fprintf(stderr, "QtTessaly: running without a log: cannot make %s: %s\n", logFolder.constData(),
                     std::strerror(error));
        return false;
    }
    // The log starts by moving the last run's file into its day folder: a
    // second program would move the file a running one still writes, and
    // two programs' lines in one file cannot be told apart.
    const QByteArray logFile = logFolder + "/Tessaly.log";
    using tsl::WriterLock;
    auto lock = std::make_unique<WriterLock>(logFile.constData(), WriterLock::Place::Beside);
    switch (lock->state()) {
        case WriterLock::State::Held:
            break;
        case WriterLock::State::HeldElsewhere:
            std::fprintf(stderr, "QtTessaly: running without a log: another QtTessaly is writing %s\n",
                         logFile.constData());
            return false;
        case WriterLock::State::Foreign:
            std::fprintf(stderr, "QtTessaly: running without a log: %s is no lock file of this user's\n",
                         lock->path().c_str());
            return false;
        case WriterLock::State::Lost:  // never so when just taken
        case WriterLock::State::Unavailable:
            // Two programs' lines in one file, or one moving the file the
            // other writes, would lose more than a run without a log.
            std::fprintf(stderr, "QtTessaly: running without a log: cannot make %s: %s\n",
                         lock->path().c_str(), std::strerror(lock->error()));
            return false;
    }
    heldLog = std::move(lock);
    // The SDK puts "log/Tessaly.log" in the folder of the program path it is
    // given: a path inside the state folder puts it there.
    TSL_NET_DEV_SetLogPath(QFile::encodeName(state + QLatin1String("/QtTessaly")).constData());
    return true;
}
