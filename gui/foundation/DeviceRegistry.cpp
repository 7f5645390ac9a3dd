/*
 * Keeps the devices in a name-keyed map under one mutex, along with the name of the current
 * device. Each change the list must keep (add, remove, update, keepPassword) writes a name-sorted
 * snapshot from devicesLocked to the DeviceList while still holding that mutex, so the registry's
 * lock is always taken before the list's. Handles and information blocks change only in memory and
 * are never written by their setters. currentChanged is emitted only after the mutex is released.
 * setCurrent hands the end of the old subscription to the waiter before it records the new name.
 */
#include "DeviceRegistry.h"

#include <algorithm>
#include <cstring>

#include "DeviceTypes.h"

// A function-local static is built on first use and destroyed as the process ends, and its
// destructor makes the registry's own exit write.
DeviceRegistry& DeviceRegistry::instance() {
    static DeviceRegistry registry;
    return registry;
}

DeviceRegistry::~DeviceRegistry() {
    writeAtExit();
}

int DeviceRegistry::add(Device device) {
    return addWith(std::move(device), true);
}

int DeviceRegistry::addLoaded(Device device) {
    return addWith(std::move(device), false);
}

// A duplicate name returns -1 and leaves the stored entry, including its live handle, untouched. A
// new entry always starts with handle 0, whatever handle the caller's record carried.
int DeviceRegistry::addWith(Device device, bool save) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (devices_.count(device.name)) return -1;
    device.handle = 0;
    devices_.emplace(device.name, std::move(device));
    // add still returns 0 when this write fails; the list's saved() tells whether it took.
    if (save) list_.save(devicesLocked());
    return 0;
}

int DeviceRegistry::remove(const std::string& name) {
    bool wasCurrent = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = devices_.find(name);
        if (it == devices_.end()) return -1;
        // The SDK never reports a logout through the disconnect road, so calling
        // it under the lock cannot wait on ourselves.
        if (it->second.handle > 0) TSL_NET_DEV_Logout(it->second.handle);
        devices_.erase(it);
        // Kept, the name would go on labelling the pages of a device that is
        // gone, and each of their presses would fail on its missing handle;
        // and a device added later under that name would be current unchosen.
        wasCurrent = name == current_;
        if (wasCurrent) current_.clear();
        list_.save(devicesLocked());
    }
    // Emitted outside the lock because slots call back into the registry (currentName,
    // currentHandle), and a std::mutex taken twice by one thread deadlocks.
    if (wasCurrent) emit currentChanged();
    return 0;
}

// On success the whole argument is overwritten, including its handle and information block; on -1
// it stays as the caller gave it.
int DeviceRegistry::get(Device& device) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(device.name);
    if (it == devices_.end()) return -1;
    device = it->second;
    return 0;
}

int DeviceRegistry::update(const Device& device) {
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = devices_.find(device.name);
        if (it == devices_.end()) return -1;
        Device& stored = it->second;
        // As in remove, the logout cannot wait on ourselves.
        if (stored.handle > 0 && !sameLogin(stored, device)) {
            TSL_NET_DEV_Logout(stored.handle);
            stored.handle = 0;
        }
        // Worked out before the fields are copied, since samePlace must compare the stored (old)
        // values with the new ones. The name is the key and is never changed here.
        moved = device.name == current_ && !samePlace(stored, device);
        stored.ip = device.ip;
        stored.port = device.port;
        stored.username = device.username;
        stored.password = device.password;
        list_.save(devicesLocked());
    }
    if (moved) emit currentChanged();
    return 0;
}

int DeviceRegistry::keepPassword(const std::string& name, const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(name);
    if (it == devices_.end()) return -1;
    it->second.password = password;
    list_.save(devicesLocked());
    return 0;
}

// -1 means no such name, while 0 is the handle of a stored device with no login, as add sets it.
int DeviceRegistry::handle(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(name);
    return it == devices_.end() ? -1 : it->second.handle;
}

// Not written to the list, because handles live only for the run.
int DeviceRegistry::setHandle(const std::string& name, int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(name);
    if (it == devices_.end()) return -1;
    it->second.handle = handle;
    return 0;
}

// Copies kInfoBlockSize bytes starting kInfoBlockOffset into info.data; the stored block is fixed
// in size and is kept in memory only.
int DeviceRegistry::setInfoBlock(const std::string& name, const Np_LoginInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(name);
    if (it == devices_.end()) return -1;
    std::memcpy(it->second.infoBlock.data(), info.data + kInfoBlockOffset, kInfoBlockSize);
    return 0;
}

// Returns the first match in the map's unspecified order.
std::string DeviceRegistry::nameByHandle(int handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : devices_)
        if (entry.second.handle == handle) return entry.first;
    return {};
}

std::vector<Device> DeviceRegistry::devices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return devicesLocked();
}

// unordered_map iteration order is unspecified, so the copy is sorted, which gives the list file
// and callers a stable order. The caller must hold mutex_.
std::vector<Device> DeviceRegistry::devicesLocked() const {
    std::vector<Device> all;
    all.reserve(devices_.size());
    for (const auto& entry : devices_) all.push_back(entry.second);
    std::sort(all.begin(), all.end(), [](const Device& a, const Device& b) { return a.name < b.name; });
    return all;
}

// The caller must hold mutex_. An empty current_, or a name already removed, yields null.
const Device* DeviceRegistry::currentLocked() const {
    auto it = devices_.find(current_);
    return it == devices_.end() ? nullptr : &it->second;
}

bool DeviceRegistry::hasCurrent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentLocked() != nullptr;
}

int DeviceRegistry::currentHandle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Device* d = currentLocked();
    return d ? d->handle : 0;
}

InfoBlock DeviceRegistry::currentInfoBlock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Device* d = currentLocked();
    return d ? d->infoBlock : InfoBlock{};
}

// Returns the word "unknown", not an empty string, when nothing is current.
std::string DeviceRegistry::currentName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Device* d = currentLocked();
    return d ? d->name : std::string("unknown");
}

int DeviceRegistry::currentType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Device* d = currentLocked();
    return d ? d->type : 0;
}

namespace {
// A function-local static, so the direct runner is in place before any caller asks for it.
DeviceRegistry::Waiter& waiter() {
    static DeviceRegistry::Waiter current = [](const std::function<void()>& call) { call(); };
    return current;
}
}  // namespace

void DeviceRegistry::setWaiter(Waiter w) {
    // An empty function restores the direct runner, so waiter() never holds an empty std::function
    // to call.
    waiter() = w ? std::move(w) : [](const std::function<void()>& call) { call(); };
}

// An empty name clears the current device with no unsubscribe and no signal. The same name again
// is only stored again.
int DeviceRegistry::setCurrent(const std::string& name) {
    // Only the GUI thread changes the current name, so comparing without the
    // lock is safe; the lock is let go before the SDK is called, since
    // currentHandle takes it again.
    const bool another = !name.empty() && name != current_;
    if (another) {
        int type = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (const Device* d = currentLocked()) type = d->type;
        }
        // Called after the block above has ended, because currentHandle takes mutex_ itself and
        // would deadlock inside it.
        const int previous = currentHandle();
        // Whether it has one to end, and keeps it, is its family's.
        if (endsSubscriptionAtSwitch(type)) waiter()([type, previous] { unsubscribeEvents(type, previous); });
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = name;
    }
    if (another) emit currentChanged();
    return 0;
}

bool DeviceRegistry::save() {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_.save(devicesLocked());
}

void DeviceRegistry::writeAtExit() {
    std::lock_guard<std::mutex> lock(mutex_);
    list_.writeAtExit(devicesLocked());
}

// Clears the map and the current name without emitting currentChanged, then resets the list to its
// start state.
void DeviceRegistry::resetForTests() {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.clear();
    current_.clear();
    list_.resetForTests();
}
