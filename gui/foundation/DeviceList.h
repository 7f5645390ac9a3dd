// The saved device list, "./devices.bin" by default: read once at start,
// kept aside when it cannot be taken as it stands, held by one program at a
// time, and written whole after every change and as the program ends.
// Thread-safe; the registry writes it under its own lock, which is always
// taken first.
#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

#include "Device.h"

namespace tsl {
class WriterLock;
}

class DeviceList {
  public:
    // What reading the list had to do with it, for the one box at start. A
    // list that could not be taken as it stands (unreadable, no file, too
    // big, or records the next write would drop or change) is kept as a copy
    // beside it first (a copy an earlier start kept of the same bytes
    // serves), or, when no copy can be made, never written over. A list of
    // another user's is neither read nor written; one another running
    // program holds, or one this program can hold by no lock, is read and
    // never written. In all four the changes of this run are held until it
    // ends.
    struct LoadNote {
        // Lost: never at start; the lock this program held was taken from
        // it later (its lock file removed or replaced).
        enum Kind { Whole, KeptAside, LeftAlone, NotOwned, HeldElsewhere, Unlocked, Lost } kind = Whole;
        QString kept;  // KeptAside: the path of the copy
    };

    // Larger than any list a user keeps by thousands of devices; what is
    // larger was never written by the program.
    static constexpr qint64 kMaxListBytes = 16 << 20;

    DeviceList();
    ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // The records in key order; nothing is stored by reading (the main
    // window adds each record with its row). The list is held, by a lock
    // beside its real path and on the list file itself (alone where its
    // folder takes no new file), from here until the process ends or the
    // path changes.
    std::vector<Device> load(LoadNote* note = nullptr);
    // Writes `devices` as the whole list now. Returns false when it could
    // not be written, said with its reason on standard error and in the
    // program's log each time; the old file stays whole.
    bool save(const std::vector<Device>& devices);
    // The write as the program ends, by the window and once more by the
    // registry itself: a failure is said on standard error and in the
    // program's log, since no window is left to say it. Nothing is written
    // when nothing was loaded or saved since the last such write.
    void writeAtExit(const std::vector<Device>& devices);
    // Whether the last write succeeded: a caller of a registry change asks
    // it to tell the user a change is held in memory only.
    bool saved() const;
    // What a box says of a note: the start's, in the user's words; empty
    // for Whole.
    QString noteText(const LoadNote& note) const;
    // Why the last write did not take place, for the box that says so: in
    // the words the box at start used for that reason (or, for a list lost
    // later, the same kind of words), or, where it failed at the disk, with
    // the system's text for it; empty when it did.
    QString unsavedText() const;

    // For tests and tools: where the list lives, and a list as at start,
    // "./devices.bin" with nothing read, held or written.
    void setFilePath(const QString& path);
    QString filePath() const;
    void resetForTests();

  private:
    bool saveLocked(const std::vector<Device>& devices);
    QString noteTextLocked(const LoadNote& note) const;
    // Never writes the list again this run, for the reason `why`.
    void keepAsIs(LoadNote::Kind why);
    // Whether this process may write the list: it holds its lock. Another
    // program's hold, or something at the lock's name that is no lock of
    // this user's, keeps the list from being written for the rest of the
    // run; a lock that cannot be made is asked for again at the next write.
    bool holdLocked();
    void releaseLocked();
    // `read`: the bytes of a list that was read, which stays where it is and
    // is copied unless a copy holds them already; null: one that could not be
    // read, which is moved.
    void keepAside(const QString& path, const char* why, const QByteArray* read, LoadNote& note);

    mutable std::mutex mutex_;
    QString path_ = QStringLiteral("./devices.bin");
    bool used_ = false;      // loaded or written since the exit's write: the exit writes the list
    bool keepList_ = false;  // never overwrite the list: it could not be kept aside, is another's or held
    std::unique_ptr<tsl::WriterLock> lock_;
    bool lockRefused_ = false;  // another running program held the list, or its lock was no lock, when asked
    // Why this program holds no lock on the list, for the start's note: the
    // kind and, for HeldElsewhere, the lock's path, else the reason.
    LoadNote::Kind unheld_ = LoadNote::Whole;
    QString lockFault_;
    bool saved_ = true;   // the last write succeeded
    QString writeError_;  // why it did not
    LoadNote::Kind unsaved_ =
        LoadNote::Whole;  // why, as the box at start says it; Whole for the disk's reasons
};
