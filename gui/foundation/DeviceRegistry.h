// The process-wide store of devices, keyed by name, with the current device;
// it writes the saved list after every change. Used from the GUI thread and
// from the SDK's worker threads (the disconnect road); one mutex guards
// every access.
#pragma once

#include <QObject>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Device.h"
#include "DeviceList.h"
#include "TslDev.h"

class DeviceRegistry : public QObject {
    Q_OBJECT

  public:
    static DeviceRegistry& instance();

    int add(Device device);
    // As add, without writing the list: for the records the list has just
    // given, which it already holds (a start with many saved devices would
    // otherwise write the list once per device).
    int addLoaded(Device device);
    // Removing the current device leaves no device current, as at start,
    // and says currentChanged.
    int remove(const std::string& name);
    int get(Device& device) const;
    // Takes over what a user can edit (address, port, user, password); the
    // handle and information block stay those of the stored entry. A login
    // made at another place or with other credentials ends first, as remove
    // ends one, so that no handle reaches a device other than the one the
    // list names; a current device moved to another place says
    // currentChanged, as another device made current does.
    int update(const Device& device);
    // The device took `password` as its own: the list keeps it, the login
    // made with the old one goes on.
    int keepPassword(const std::string& name, const std::string& password);
    int handle(const std::string& name) const;
    int setHandle(const std::string& name, int handle);
    int setInfoBlock(const std::string& name, const Np_LoginInfo& info);
    // The name of the device holding `handle`, empty when none does.
    std::string nameByHandle(int handle) const;
    std::vector<Device> devices() const;  // sorted by name

    // Whether a stored device is current: none at start, nor once the
    // current one is removed.
    bool hasCurrent() const;
    int currentHandle() const;
    InfoBlock currentInfoBlock() const;
    std::string currentName() const;
    int currentType() const;
    // Ends the previous current device's event subscription first, through
    // the waiter; then, for another device, says currentChanged.
    int setCurrent(const std::string& name);

    // How the registry makes a call that waits on a device: directly, unless
    // the program installs its runner, which keeps the window responsive.
    using Waiter = std::function<void(const std::function<void()>& call)>;
    static void setWaiter(Waiter waiter);

    static std::string errorText(int code);
    static std::string eventText(int code);

    // The saved list the registry writes after every change.
    DeviceList& list() { return list_; }
    const DeviceList& list() const { return list_; }
    // Writes the saved list now; add, remove and update do it themselves.
    // Returns false when it could not be written; the old file stays whole.
    bool save();
    // The write as the program ends, by the window and once more by the
    // registry itself (see DeviceList::writeAtExit).
    void writeAtExit();

    // For tests: an empty registry with nothing current, over a list as at
    // start.
    void resetForTests();

  signals:
    // On the GUI thread once another device, or none, has become current
    // (another name, the current name moved to another place, or removed):
    // the page kit, so that no page goes on showing the previous device's
    // records, and the window, which names the current device.
    void currentChanged();

  private:
    DeviceRegistry() = default;
    ~DeviceRegistry() override;

    int addWith(Device device, bool save);
    const Device* currentLocked() const;
    std::vector<Device> devicesLocked() const;

    mutable std::mutex mutex_;  // taken before the list's own
    std::unordered_map<std::string, Device> devices_;
    std::string current_;
    DeviceList list_;
};
