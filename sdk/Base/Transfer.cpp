#include "Base/Transfer.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Base/Device.h"
#include "Base/DeviceTable.h"
#include "Base/Logger.h"
#include "Files/ReadingFile.h"
#include "Files/ReplacingFile.h"

namespace tsl {

namespace {

constexpr uint32_t kConfigBlockSize = 1028;
constexpr uint32_t kLastBlockState = 2;
// A configuration is a few dozen blocks; this is far beyond any, and a
// device that sends more (never its last block) is not taken at its word:
// an export would otherwise fill the disk, or memory where it writes in place.
constexpr uint32_t kMaxConfigBlocks = 65536;
constexpr uint64_t kMaxImportSize = uint64_t(kMaxConfigBlocks) * kConfigBlockSize;

#pragma pack(push, 1)
struct UpgradeStart {
    uint32_t size;
    uint8_t reserved[28];
};
// The start's reply, and the stop that names the transfer.
struct UpgradeTicket {
    uint32_t transferId;
    uint8_t reserved[28];
};
struct ExportRequest {
    uint32_t all;
    uint32_t index;
    uint32_t reserved0;
    uint32_t mode;
    uint8_t reserved[12];
};
struct ConfigBlock {
    uint8_t bytes[kConfigBlockSize];
};
#pragma pack(pop)
static_assert(sizeof(UpgradeStart) == 32 && sizeof(UpgradeTicket) == 32, "upgrade start");
static_assert(sizeof(ExportRequest) == 28, "export request");
static_assert(sizeof(ConfigBlock) == 1028, "configuration block");

}  // namespace

TSL_NO_SECRETS(UpgradeStart);
TSL_NO_SECRETS(UpgradeTicket);
TSL_NO_SECRETS(ExportRequest);
TSL_NO_SECRETS(ConfigBlock);

namespace {

constexpr auto kUpgradeStart = kCommonRows.Query<UpgradeStart, UpgradeTicket>(Cmd<1029>);
constexpr auto kUpgradeStop = kCommonRows.Write<UpgradeTicket>(Cmd<1030>);
// The transfer id, the count, then that many bytes of the file.
constexpr auto kUpgradeData = kCommonRows.Stream(Cmd<1031>);
constexpr auto kExportBlock = kCommonRows.Query<ExportRequest, ConfigBlock>(Cmd<1045>);
constexpr auto kExportCancel = kCommonRows.Write<ExportRequest>(Cmd<1045>);
constexpr auto kImportBlock = kCommonRows.Write<ConfigBlock>(Cmd<1046>);

void Report(const TransferProgress& progress, int handle, int value) {
    if (progress) progress(handle, value);
}

int32_t Finish(const TransferProgress& progress, int handle, int32_t status) {
    Report(progress, handle, status);
    return status;
}

void PutU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
uint32_t GetU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Whether the file the caller named was opened; one another user may have
// put there for this process to send is refused, and the log says how to
// have it sent.
bool Opened(const ReadingFile& file, const char* path) {
    if (file.status() == ReadingFile::Status::PlacedByAnother)
        LOG_ERROR("not read: %s: %s", path, ReadingFile::kPlacedByAnother);
    return file.open();
}

}  // namespace

int32_t StartUpgrade(Device& device, const char* path, const TransferProgress& progress) {
    const int h = device.handle();
    std::atomic<bool>& stopRequested = device.transferStops().upgrade;
    // The size travels as 32 bits: a larger file cannot be announced. An
    // empty one is no firmware, and a file whose size is not known (a pipe,
    // a device) cannot be announced either.
    ReadingFile file(path, UINT32_MAX);
    if (!Opened(file, path) || file.size() == 0) return Finish(progress, h, ERR_FILE_OPEN);
    const uint32_t size = static_cast<uint32_t>(file.size());

    // Cleared before the start request, so a stop pressed meanwhile counts.
    stopRequested = false;
    UpgradeStart start{};
    start.size = size;
    UpgradeTicket ticket{};
    int32_t status = device.Perform(kUpgradeStart, start, &ticket);
    if (status != 0) {
        stopRequested = true;
        return Finish(progress, h, status);
    }
    const uint32_t transferId = ticket.transferId;
    const uint32_t chunk = device.upgradeChunkSize();
    std::vector<uint8_t> data(8 + chunk);
    PutU32(data.data(), transferId);
    uint64_t sent = 0;
    while (sent < size) {
        if (stopRequested.load()) {
            UpgradeTicket stop{};
            stop.transferId = transferId;
            device.Perform(kUpgradeStop, stop);
            return Finish(progress, h, ERR_UPGRADE_INTERRUPTED);
        }
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(chunk, size - sent));
        if (!file.read(data.data() + 8, n)) return Finish(progress, h, ERR_FILE_OPEN);
        PutU32(data.data() + 4, n);
        sent += n;
        status = device.Perform(kUpgradeData, data.data(), 8 + n);
        if (status != 0) return Finish(progress, h, status);
        uint64_t value = sent * 10000 / size;
        if (value < 1) value = 1;
        Report(progress, h, static_cast<int>(value));
    }
    return Finish(progress, h, 0);
}

int32_t ExportConfigFile(Device& device, const char* path, const TransferProgress& progress) {
    const int h = device.handle();
    std::atomic<bool>& stopRequested = device.transferStops().exportConfig;
    // Written beside the target: a refused, dropped or stopped export leaves
    // the previous backup as it was, never a cut one.
    ReplacingFile file(path);
    if (!file.open()) {
        if (file.placedByAnother()) LOG_ERROR("not written: %s: %s", path, ReadingFile::kPlacedByAnother);
        return Finish(progress, h, ERR_FILE_OPEN);
    }
    // Gone before the last call: a caller looking at the folder then finds
    // no temporary beside its file.
    auto fail = [&](int32_t status) {
        file.abandon();
        return Finish(progress, h, status);
    };
    stopRequested = false;
    auto request = [](uint32_t index, uint32_t mode) {
        ExportRequest out{};
        out.all = 0xFFFFFFFFu;
        out.index = index;
        out.mode = mode;
        return out;
    };
    auto block = std::make_unique<ConfigBlock>();
    for (uint32_t i = 0; !stopRequested.load(); ++i) {
        int32_t status = device.Perform(kExportBlock, request(i, i == 0 ? 0 : 1), block.get());
        if (status != 0) return fail(status);
        if (GetU32(block->bytes + 4) != i || i >= kMaxConfigBlocks) return fail(ERR_SDK_UNKNOWN);
        if (!file.write(block->bytes, kConfigBlockSize)) return fail(ERR_FILE_OPEN);
        Report(progress, h, static_cast<int>(i + 1));
        if (GetU32(block->bytes + 12) == kLastBlockState)
            return file.commit() ? Finish(progress, h, 0) : fail(ERR_FILE_OPEN);
    }
    device.Perform(kExportCancel, request(0, 3));
    return fail(ERR_EXPORT_STOPPED);
}

int32_t ImportConfigFile(Device& device, const char* path, const TransferProgress& progress) {
    const int h = device.handle();
    std::atomic<bool>& stopRequested = device.transferStops().importConfig;
    // Cleared first, as upgrade and export do: a stop pressed while the file
    // is read counts.
    stopRequested = false;
    std::vector<uint8_t> content;
    {
        // The whole file is held in memory: one that cannot be a
        // configuration is refused before it is read.
        ReadingFile file(path, kMaxImportSize);
        if (!Opened(file, path) || file.size() % kConfigBlockSize != 0)
            return Finish(progress, h, ERR_FILE_OPEN);
        content.resize(static_cast<size_t>(file.size()));
        if (!file.read(content.data(), content.size())) return Finish(progress, h, ERR_FILE_OPEN);
    }
    const uint64_t count = content.size() / kConfigBlockSize;
    for (uint64_t k = 1; k <= count; ++k) {
        if (stopRequested.load()) return Finish(progress, h, ERR_IMPORT_STOPPED);
        ConfigBlock block;
        std::memcpy(block.bytes, content.data() + (k - 1) * kConfigBlockSize, kConfigBlockSize);
        int32_t status = device.Perform(kImportBlock, block);
        if (status != 0) return Finish(progress, h, status);
        Report(progress, h, static_cast<int>(10000 * k / count));
    }
    return Finish(progress, h, 0);
}

struct TransferThreads::Running {
    std::thread thread;
    std::weak_ptr<Device> device;
    bool ended = false;
    ~Running() {
        if (thread.joinable()) thread.join();
    }
};

TransferThreads::TransferThreads() = default;

TransferThreads::~TransferThreads() {
    JoinAll();
}

TransferThreads& TransferThreads::Instance() {
    static TransferThreads threads;
    return threads;
}

bool TransferThreads::Start(const std::shared_ptr<Device>& device, std::function<void()> work) {
    // Joined once the lock is released: they have only their end left.
    std::list<Running> ended;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
        auto next = std::next(it);
        if (it->ended) ended.splice(ended.end(), running_, it);
        it = next;
    }
    if (stopped_) return false;
    auto self = running_.emplace(running_.end());
    self->device = device;
    try {
        self->thread = std::thread([this, self, work = std::move(work)]() mutable {
            work();
            // What the work holds, its device among it, goes first.
            work = nullptr;
            std::lock_guard<std::mutex> done(mutex_);
            self->ended = true;
        });
    } catch (...) {
        running_.erase(self);
        return false;
    }
    return true;
}

void TransferThreads::JoinAll() {
    std::list<Running> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        all.swap(running_);
    }
    std::vector<std::shared_ptr<Device>> devices;
    for (Running& r : all)
        if (std::shared_ptr<Device> device = r.device.lock()) devices.push_back(std::move(device));
    ReleaseDevices(std::move(devices));
    // `all` goes last, joining each thread.
}

int32_t StartTransferThread(Device& device, TransferMethod method, const char* path,
                            TransferProgress progress) {
    std::shared_ptr<Device> self = device.shared_from_this();
    std::string copy = path ? path : "";
    const bool hasPath = path != nullptr;
    auto work = [self, method, copy, hasPath, progress] {
        TransferProgress guarded;
        if (progress) guarded = [&self, &progress](int h, int v) { self->CallBack([&] { progress(h, v); }); };
        try {
            method(*self, hasPath ? copy.c_str() : nullptr, guarded);
        } catch (...) {
            // The callback is the caller's only news of the outcome, and the
            // transfer's own result is dropped.
            try {
                if (guarded) guarded(self->handle(), ERR_SDK_UNKNOWN);
            } catch (...) {
            }
        }
    };
    return TransferThreads::Instance().Start(self, std::move(work)) ? 0 : ERR_SDK_UNKNOWN;
}

}  // namespace tsl
