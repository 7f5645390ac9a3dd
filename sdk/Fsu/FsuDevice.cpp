/*
 * Routes messages the device sends to one event handler and four data slots by command code, and
 * moves the device's struct file in numbered blocks. The Set*DataCallback methods only store into
 * their CallbackSlot; OnEvent picks the slot and Deliver copies the payload into a record of
 * exactly its size before invoking the slot with the device's handle. GetStructFile requests
 * blocks until an empty one or the read limit. SetStructFile sends numbered chunks and always ends
 * with an empty chunk.
 */
#include "Fsu/FsuDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Fsu/FsuRows.h"

namespace tsl {

namespace {

// The codes OnEvent routes on; a message with any other code is dropped.
constexpr uint32_t kCmdEvent = 1800;
constexpr uint32_t kCmdModbusData = 4800;
constexpr uint32_t kCmdAnalogData = 4801;
constexpr uint32_t kCmdInputData = 4802;
constexpr uint32_t kCmdOutputData = 4803;

}  // namespace

FsuDevice::~FsuDevice() {
    // Emptied before the connection goes; no delivery can run now, each one
    // holds the device.
    outputData_.Set({});
    inputData_.Set({});
    analogData_.Set({});
    modbusData_.Set({});
}

// Each setter always returns 0; an empty callback clears the slot.
int32_t FsuDevice::SetModbusDataCallback(DataCallback<Np_FsuModbusData> callback) {
    modbusData_.Set(std::move(callback));
    return 0;
}

int32_t FsuDevice::SetAnalogDataCallback(DataCallback<Np_FsuAnalogData> callback) {
    analogData_.Set(std::move(callback));
    return 0;
}

int32_t FsuDevice::SetInputDataCallback(DataCallback<Np_FsuInputData> callback) {
    inputData_.Set(std::move(callback));
    return 0;
}

int32_t FsuDevice::SetOutputDataCallback(DataCallback<Np_FsuOutputData> callback) {
    outputData_.Set(std::move(callback));
    return 0;
}

template <class Record>
void FsuDevice::Deliver(CallbackSlot<DataCallback<Record>>& slot, const EventMessage& message) {
    // A payload of any other length is dropped, so the copy never reads past the payload or leaves
    // the record half filled.
    if (message.payload.size() != sizeof(Record)) return;
    Record record;
    std::memcpy(&record, message.payload.data(), sizeof record);
    CallBack([&] { slot.Invoke(handle(), record); });
}

void FsuDevice::OnEvent(EventMessage message) {
    switch (message.cmd) {
        case kCmdEvent:
            // Event records are handled by the base's DeliverRecord, not by a data slot.
            DeliverRecord(message);
            break;
        case kCmdModbusData:
            Deliver(modbusData_, message);
            break;
        case kCmdAnalogData:
            Deliver(analogData_, message);
            break;
        case kCmdInputData:
            Deliver(inputData_, message);
            break;
        case kCmdOutputData:
            Deliver(outputData_, message);
            break;
        default:
            break;
    }
}

int32_t FsuDevice::GetStructFile(uint8_t* buffer, uint32_t* length) {
    *length = 0;
    for (uint32_t index = 0; index * fsu::kStructBlockSize < fsu::kStructReadLimit; ++index) {
        fsu::StructBlockRequest request{};
        request.index = index;
        fsu::StructBlock block{};
        int32_t status = Perform(fsu::kReadStructBlock, request, &block);
        if (status != 0) return status;
        // A zero or negative length ends the file successfully.
        if (block.length <= 0) return 0;
        // An over-long block is refused before any of it is copied.
        if (block.length > static_cast<int32_t>(fsu::kStructBlockSize)) return ERR_RESPONSE_LENGTH;
        // Packed after the previous block, whatever that one's length, so a
        // short block in the middle leaves no gap; ten blocks of at most
        // 1,024 bytes always fit.
        std::memcpy(buffer + *length, block.data, static_cast<size_t>(block.length));
        *length += static_cast<uint32_t>(block.length);
    }
    return 0;
}

int32_t FsuDevice::SetStructFile(const uint8_t* data, int length) {
    // A zero or negative length skips the loop, so only the end chunk, index 0, is sent.
    if (length > fsu::kStructWriteLimit) return ERR_FILE_OPEN;
    uint32_t index = 0;
    // With 1,024-byte blocks, 2,500 bytes go as chunks 0, 1 and 2 of 1,024, 1,024 and 452 bytes,
    // then the end chunk with index 3.
    for (int offset = 0; offset < length; offset += static_cast<int>(fsu::kStructBlockSize), ++index) {
        fsu::StructChunk chunk{};
        chunk.index = index;
        chunk.length = static_cast<uint32_t>(std::min<int>(length - offset, fsu::kStructBlockSize));
        std::memcpy(chunk.data, data + offset, chunk.length);
        int32_t status = Perform(fsu::kWriteStructChunk, chunk);
        if (status != 0) return status;
    }
    // Always closed with the end chunk, a full-sized file too: the device
    // commits the file on it.
    fsu::StructChunk end{};
    // Its length stays 0 from value-initialisation; only its index follows the last data chunk.
    end.index = index;
    return Perform(fsu::kWriteStructChunk, end);
}

}  // namespace tsl
