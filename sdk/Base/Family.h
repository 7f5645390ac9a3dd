// What a family's device is: the common rows and its own family's, and its
// type in every head; and what the families with a pushed event record
// share: the event callback, its subscription setters and the size check on
// delivery.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "Base/CallbackSlot.h"
#include "Base/Device.h"
#include "Base/RowExchange.h"

namespace tsl {

// F names its type code (kType) and keeps its own identity counter.
template <class F>
class FamilyDevice : public Device, public RowExchange<F, FamilyDevice<F>> {
  public:
    FamilyDevice(const char* ip, uint32_t port) : Device(ip, port, F::kType) {}

    using Device::Perform;
    using RowExchange<F, FamilyDevice<F>>::Perform;
};

template <class F, class Record>
class EventDevice : public FamilyDevice<F> {
  public:
    using EventCallback = std::function<void(int handle, Record record)>;
    using EventCallbackPtr = void (*)(int handle, Record* record, void* context);

    EventDevice(const char* ip, uint32_t port) : FamilyDevice<F>(ip, port) {}
    // Whatever the callback holds goes before the connection and its threads
    // (no delivery can run now: each holds the device).
    ~EventDevice() override { eventCallback_.Set({}); }

    // A callback subscribes and is kept only if the device accepts; an empty
    // one unsubscribes and is cleared whatever the device answers.
    int32_t SetEventCallback(EventCallback callback) { return SetCallback(std::move(callback), 1); }
    int32_t SetEventCallbackFull(EventCallback callback) { return SetCallback(std::move(callback), 2); }

    // The pointer form: the context is the one set when the callback is.
    EventCallback Adapt(EventCallbackPtr callback) const {
        if (!callback) return {};
        void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(this->context()));
        return [callback, context](int handle, Record record) { callback(handle, &record, context); };
    }

    void OnEvent(EventMessage message) override {
        if (Accepts(message.cmd)) DeliverRecord(message);
    }

  protected:
    // Families that also look at the command id override this.
    virtual bool Accepts(uint32_t /*cmd*/) const { return true; }

    bool DeliverRecord(const EventMessage& message) {
        if (message.payload.size() != sizeof(Record)) return false;
        Record record;
        std::memcpy(&record, message.payload.data(), sizeof record);
        bool called = false;
        this->CallBack([&] { called = eventCallback_.Invoke(this->handle(), record); });
        return called;
    }

  private:
    int32_t SetCallback(EventCallback callback, uint8_t mode) {
        if (callback) {
            int32_t status = this->Subscribe(mode);
            if (status == 0) eventCallback_.Set(std::move(callback));
            return status;
        }
        int32_t status = this->Unsubscribe();
        eventCallback_.Set({});
        return status;
    }

    CallbackSlot<EventCallback> eventCallback_;
};

}  // namespace tsl
