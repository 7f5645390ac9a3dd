// What a page holds of a device (tables read from it, entries typed for it,
// records shown) belongs to that device: once another device is current the
// page shows none of it and sends none of it to the new one.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "PageKitMessages.h"

class QComboBox;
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
// Whether `box` was emptied by a switch and shows no item since: a choice
// of the previous device's (its channels) is refused as an emptied edit is.
bool startedFresh(const QComboBox* box);

// A record holding a table of entries shown one at a time. The page keeps
// the last reply; a selector picks the entry; the shown entry's edits go
// back into the copy when the selector moves and before the table is
// written. The copy belongs to the device it was read from or typed for:
// it is made with its page, and from then on each time another device
// becomes current it is a fresh (zeroed) table for that one, shown so, with
// nothing the page has to call. A table the current device never gave is
// written only once the user agreed to send it as shown.
template <class Record>
class EntryTable {
  public:
    using Save = std::function<void(Record& record, int entry)>;        // widgets -> copy
    using Show = std::function<void(const Record& record, int entry)>;  // copy -> widgets
    // The copy was replaced: by a reply, or by a fresh table for another device.
    using Replaced = std::function<void()>;

    explicit EntryTable(QWidget* page) : page_(page) {
        onDeviceSwitch(page, [this] {
            startFresh();
            if (shown_ >= 0 && show_) show_(record_, shown_);
        });
    }
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;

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
        known_ = true;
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
    // or null when nothing is to be sent: `accept` (when given) refused it,
    // its warning shown, or the table was never read from this device and
    // the user did not agree to write `name` as shown. Once agreed, the copy
    // is this device's as a read one is, until another device is current.
    Record* forWrite(const char* name, const std::function<bool()>& accept = {}) {
        own();
        if (shown_ >= 0 && save_) save_(record_, shown_);
        if (accept && !accept()) return nullptr;
        if (!known_) {
            if (!confirmUnreadTable(page_, name)) return nullptr;
            known_ = true;
        }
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
        known_ = false;
        if (replaced_) replaced_();
    }

    QWidget* page_;
    Record record_{};
    DeviceTag tag_;
    bool filled_ = false;
    // The copy is the tagged device's table: read from it, or agreed to be written to it.
    bool known_ = false;
    int shown_ = -1;
    Save save_;
    Show show_;
    Replaced replaced_;
};

}  // namespace kit
