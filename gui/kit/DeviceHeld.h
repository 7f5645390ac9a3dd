// What a page holds of a device (tables read from it, entries typed for it,
// records shown) belongs to that device: once another device is current the
// page shows none of it and sends none of it to the new one.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "PageKitMessages.h"

class QLineEdit;
class QObject;
class QWidget;

namespace kit {

// Which device a kept copy came from: the registry's current name and handle.
struct DeviceTag {
    std::string name;
    int handle = 0;
    bool operator==(const DeviceTag& o) const { return name == o.name && handle == o.handle; }
};
DeviceTag currentDevice();
// Whether a reply from `device` is still the current device's: the same
// login, or the same device dropped since (it is still the one the call went
// to, and its failure shows); not another device, nor a new login of it.
bool repliesTo(const DeviceTag& device);

// Calls `forget` on the GUI thread each time another device has become
// current, for as long as `context` lives: the page drops what it shows of
// the previous device.
void onDeviceSwitch(const QObject* context, std::function<void()> forget);

// What a reply puts on show. Every widget under `root` that changes while a
// Filling lives (a reading, or a field of a form the user sends) holds the
// current device's values; once another device becomes current it goes back
// to how it stood before that device's first reply, with what the kit kept
// for it, before any page's own onDeviceSwitch runs. So a reading is never
// shown under another device, and a form starts fresh rather than sending
// one device's values to the next. The kit fills pages through it (every
// operation's fill, the id refills), so no page has to name its widgets.
class Filling {
  public:
    explicit Filling(QWidget* root);
    ~Filling();
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

  private:
    struct Before;
    std::unique_ptr<Before> before_;
};

// Whether `edit` was emptied by a switch and is still empty: a fresh form
// refuses it rather than sending a blank as a zero or an empty address.
bool startedFresh(const QLineEdit* edit);

// A group of a page that shows a record the page both reads and writes (a
// form, or a table kept whole). What it shows is the current device's only
// once a read of it succeeded: until then (on a fresh start, or after
// another device became current) a write of it asks first, naming it, and
// sends what shows once the user agrees; from then on, as after a read, it
// writes without a question until another device is current. The mark is
// made with the page and follows the device by itself.
class Group {
  public:
    Group(QWidget* page, const char* name);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Whether the current device gave what the group shows, or the user
    // agreed to write it as it shows.
    bool known() const;
    // A read of the group from the current device succeeded.
    void take();
    // Before a write: true when known, else "二次确认" naming the group,
    // true (and known from then on) only for Yes.
    bool agreed(QWidget* parent);

  protected:
    // Another device's: the next write asks again.
    void forget() { device_ = {}; }
    // Calls `then` each time another device has become current, for as
    // long as the group lives (which may be shorter than its page's life).
    void onSwitch(std::function<void()> then);

  private:
    // Ends the group's connections with it; a child of the page, so it
    // goes with the page should the page go first.
    QPointer<QObject> switches_;
    const char* name_;  // UTF-8, as the page labels the group
    DeviceTag device_;  // the device that gave it, or was agreed to; none once another is current
};

// A record holding a table of entries shown one at a time: a group whose
// copy the page keeps. The page keeps the last reply; a selector picks the
// entry; the shown entry's edits go back into the copy when the selector
// moves and before the table is written. The copy belongs to the device it
// was read from or typed for: it is made with its page, and from then on
// each time another device becomes current it is a fresh (zeroed) table for
// that one, shown so, with nothing the page has to call. Its write asks as
// any group's does (Write.of(table)): a fresh table is sent as shown only
// once the user agreed.
template <class Record>
class EntryTable : public Group {
  public:
    using Save = std::function<void(Record& record, int entry)>;        // widgets -> copy
    using Show = std::function<void(const Record& record, int entry)>;  // copy -> widgets
    // The copy was replaced: by a reply, or by a fresh table for another device.
    using Replaced = std::function<void()>;

    EntryTable(QWidget* page, const char* name) : Group(page, name) {
        onSwitch([this] {
            startFresh();
            if (shown_ >= 0 && show_) show_(record_, shown_);
        });
    }

    void setHooks(Save save, Show show, Replaced replaced = {}) {
        save_ = std::move(save);
        show_ = std::move(show);
        replaced_ = std::move(replaced);
    }
    // A fresh reply from the current device; shows `entry`.
    void take(const Record& record, int entry) {
        record_ = record;
        tag_ = currentDevice();
        filled_ = true;
        Group::take();
        shown_ = entry;
        if (replaced_) replaced_();
        if (show_) show_(record_, entry);
    }
    // The selector moved to `entry`. A copy kept from another login first
    // becomes a fresh table for the current one, so that every entry edited
    // from here on goes to the device it is written to.
    void select(int entry) {
        if (filled_) own();
        if (shown_ >= 0 && save_) save_(record_, shown_);
        shown_ = entry;
        if (show_) show_(record_, entry);
    }
    // The table to write to the current device, with the shown edits in it,
    // or null when `accept` (when given) refused it, its warning shown.
    Record* forWrite(const std::function<bool()>& accept = {}) {
        own();
        if (shown_ >= 0 && save_) save_(record_, shown_);
        if (accept && !accept()) return nullptr;
        return &record_;
    }
    const Record& record() const { return record_; }
    int shown() const { return shown_; }

  private:
    // The copy becomes the current device's: fresh when it was another's.
    void own() {
        if (!filled_) {
            tag_ = currentDevice();
            filled_ = true;
        } else if (!(tag_ == currentDevice())) {
            startFresh();
        }
    }
    // The copy becomes a fresh (zeroed) table for the current device.
    void startFresh() {
        std::memset(static_cast<void*>(&record_), 0, sizeof record_);
        tag_ = currentDevice();
        filled_ = true;
        forget();
        if (replaced_) replaced_();
    }

    Record record_{};
    DeviceTag tag_;
    bool filled_ = false;
    int shown_ = -1;
    Save save_;
    Show show_;
    Replaced replaced_;
};

}  // namespace kit
