// Access-control events pushed by the simulator on 127.0.0.1 to a callback:
// how many one device, and sixteen side by side, deliver a second, and how
// long one takes from the push to the callback. Bursts stay well inside a
// device's event queue, so every event must arrive ("lost" counts those that
// did not). Last, what a device whose callback does not keep up costs
// resident once its queue is full.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "Tessaly.h"

namespace {

using Clock = std::chrono::steady_clock;

class Session {
  public:
    Session() : device_(std::make_shared<devsim::SimDevice>(100)), server_(device_) {
        server_.SetRecordRequests(false);
        device_->SetLiveEvents(devsim::LiveEvents{true});  // only the events the benchmark pushes
        Np_LoginInfo info;
        handle_ = TSL_NET_DEV_Login(100, "127.0.0.1", server_.Port(), "admin", "admin123", 2000, &info);
        if (handle_ > 0) TSL_NET_Acc_SetEventCallback(handle_, [this](int, Np_AccEventInfo) { Arrived(); });
    }
    ~Session() {
        if (handle_ <= 0) return;
        // Unsubscribing waits for callbacks still running, which use this.
        TSL_NET_Acc_SetEventCallback(handle_, TSL_AccEventCallback{});
        TSL_NET_DEV_Logout(handle_);
    }
    bool ok() const { return handle_ > 0; }
    devsim::SimServer& server() { return server_; }

    // Waits until `count` events have arrived in all; false on a time-out.
    bool WaitFor(uint64_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        target_ = count;
        return arrived_.wait_for(lock, limit, [&] { return delivered_.load() >= count; });
    }
    uint64_t delivered() const { return delivered_.load(); }
    Clock::time_point last() const { return Clock::time_point(Clock::duration(last_.load())); }

  private:
    // Workers run this concurrently: only the event that completes a wait
    // takes the lock.
    void Arrived() {
        last_.store(Clock::now().time_since_epoch().count());
        if (delivered_.fetch_add(1) + 1 >= target_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            arrived_.notify_one();
        }
    }

    std::shared_ptr<devsim::SimDevice> device_;
    devsim::SimServer server_;
    int handle_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> target_{~uint64_t(0)};
    std::atomic<Clock::rep> last_{0};
};

devsim::Bytes Event() {
    Np_AccEventInfo event{};
    event.eventCode = 4101;
    event.doorNo = 1;
    std::strcpy(event.cardNo, "4000123456");
    event.direction = 1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&event);
    return devsim::Bytes(p, p + sizeof event);
}

// Bursts of range(0) events, glued into one write.
void BM_AccEventThroughput(benchmark::State& state) {
    Session session;
    if (!session.ok()) {
        state.SkipWithError("login to the simulator failed");
        return;
    }
    const size_t burst = static_cast<size_t>(state.range(0));
    const devsim::Bytes one = session.server().Message(1800, Event());
    devsim::Bytes batch;
    for (size_t i = 0; i < burst; ++i) batch.insert(batch.end(), one.begin(), one.end());

    uint64_t pushed = 0;
    for (auto _ : state) {
        session.server().PushRaw(batch);
        pushed += burst;
        session.WaitFor(pushed);
    }
    const uint64_t lost = pushed - session.delivered();
    state.SetItemsProcessed(static_cast<int64_t>(session.delivered()));
    state.counters["lost"] = static_cast<double>(lost);
}

// Bursts of range(1) events to each of range(0) devices at once.
void BM_AccEventThroughputDevices(benchmark::State& state) {
    std::vector<std::unique_ptr<Session>> sessions;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sessions.push_back(std::make_unique<Session>());
        if (!sessions.back()->ok()) {
            state.SkipWithError("login to the simulator failed");
            return;
        }
    }
    const size_t burst = static_cast<size_t>(state.range(1));
    const devsim::Bytes one = sessions.front()->server().Message(1800, Event());
    devsim::Bytes batch;
    for (size_t i = 0; i < burst; ++i) batch.insert(batch.end(), one.begin(), one.end());

    uint64_t pushed = 0;
    for (auto _ : state) {
        for (auto& session : sessions) session->server().PushRaw(batch);
        pushed += burst;
        for (auto& session : sessions) session->WaitFor(pushed);
    }
    uint64_t delivered = 0;
    for (auto& session : sessions) delivered += session->delivered();
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    state.counters["lost"] = static_cast<double>(pushed * sessions.size() - delivered);
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// A device pushes range(0) thousand events to a callback that does not
// return (14: past the queue's room): what they add to the process's
// resident memory, and per event held.
void BM_FloodedDeviceResident(benchmark::State& state) {
    auto device = std::make_shared<devsim::SimDevice>(100);
    devsim::SimServer server(device);
    server.SetRecordRequests(false);
    device->SetLiveEvents(devsim::LiveEvents{true});
    Np_LoginInfo info;
    const int handle = TSL_NET_DEV_Login(100, "127.0.0.1", server.Port(), "admin", "admin123", 2000, &info);
    if (handle <= 0) {
        state.SkipWithError("login to the simulator failed");
        return;
    }
    std::mutex mutex;
    std::condition_variable cond;
    bool held = false, release = false;
    uint64_t entered = 0;
    TSL_NET_Acc_SetEventCallback(handle, [&](int, Np_AccEventInfo) {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        cond.notify_all();
        cond.wait(lock, [&] { return !held || release; });
    });
    const devsim::Bytes one = server.Message(1800, Event());
    // One event first, so that the pool and the connection's buffers are
    // counted before.
    server.PushRaw(one);
    {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait_for(lock, std::chrono::seconds(2), [&] { return entered == 1; });
        held = true;
    }
    devsim::Bytes batch;
    for (int i = 0; i < 1000; ++i) batch.insert(batch.end(), one.begin(), one.end());
    for (auto _ : state) {
        const long before = ResidentBytes();
        for (int64_t i = 0; i < state.range(0); ++i) server.PushRaw(batch);
        long now = ResidentBytes(), last = -1;
        for (int quiet = 0; quiet < 5; now = ResidentBytes()) {
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        state.counters["resident_MiB"] = static_cast<double>(now - before) / (1 << 20);
        // What was held is what arrives once the callback returns again.
        uint64_t held = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            release = true;
            cond.notify_all();
            const uint64_t start = entered;
            while (
                cond.wait_for(lock, std::chrono::milliseconds(300), [&] { return entered > start + held; }))
                held = entered - start;
            held = entered - start;
        }
        state.counters["events_held"] = static_cast<double>(held);
        state.counters["per_event_B"] =
            held ? static_cast<double>(now - before) / static_cast<double>(held) : 0;
    }
    TSL_NET_Acc_SetEventCallback(handle, TSL_AccEventCallback{});
    TSL_NET_DEV_Logout(handle);
}

// One event at a time: from just before the push to the callback.
void BM_AccEventLatency(benchmark::State& state) {
    Session session;
    if (!session.ok()) {
        state.SkipWithError("login to the simulator failed");
        return;
    }
    const devsim::Bytes one = session.server().Message(1800, Event());
    std::vector<double> micros;
    micros.reserve(1 << 16);
    uint64_t pushed = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        session.server().PushRaw(one);
        if (!session.WaitFor(++pushed)) {
            state.SkipWithError("an event did not arrive");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(session.last() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros.empty() ? 0.0 : micros[static_cast<size_t>(q * (micros.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

}  // namespace

BENCHMARK(BM_AccEventThroughput)->Arg(256)->Arg(1000)->UseRealTime();
BENCHMARK(BM_AccEventThroughputDevices)->Args({16, 1000})->UseRealTime();
BENCHMARK(BM_AccEventLatency)->UseRealTime();
BENCHMARK(BM_FloodedDeviceResident)->Arg(3)->Arg(6)->Arg(14)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
