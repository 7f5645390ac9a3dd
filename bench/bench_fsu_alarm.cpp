// The FSU alarm page: building it with its 49 row widgets, and filling each
// row list from one read against the simulator on 127.0.0.1. Offscreen; the
// boxes are swallowed so nothing waits for a click.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "DevSim.h"
#include "DeviceRegistry.h"
#include "FsuAlarmForm.h"
#include "GuiBench.h"
#include "Prompt.h"
#include "TslFsu.h"

namespace {

// Each box returns at once, and question answers false, so any confirmation a fill asks for is
// declined and no benchmark iteration waits on a click.
class SilentPrompt : public Prompt {
  public:
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return false; }
};

// A simulated device of type 102 on a local server, with its input and output state records put in
// before login, so the first read already finds them; the handle is logged out only when it is
// positive.
struct Unit {
    std::shared_ptr<devsim::SimDevice> device = std::make_shared<devsim::SimDevice>(102);
    devsim::SimServer server{device};
    int handle = 0;

    Unit() {
        server.SetRecordRequests(false);
        Np_FsuInputState in{};
        Np_FsuOutputState out{};
        // The 16 inputs cycle through states 0, 1, 2 by i % 3 (input 5, i = 4, gets state 1),
        // while the 17 outputs alternate 0 and 1; each name is written by snprintf into its fixed
        // array, cut short if it does not fit.
        for (int i = 0; i < 16; ++i) {
            in.state[i] = static_cast<uint8_t>(i % 3);
            std::snprintf(in.name[i], sizeof in.name[i], "输入端口%d", i + 1);
        }
        for (int i = 0; i < 17; ++i) {
            out.state[i] = static_cast<uint8_t>(i % 2);
            std::snprintf(out.name[i], sizeof out.name[i], "输出端口%d", i + 1);
        }
        // Each record is stored as the raw bytes of its struct, sizeof in and sizeof out long, so
        // the simulator returns exactly the layout the page's read expects.
        const auto* ib = reinterpret_cast<const uint8_t*>(&in);
        const auto* ob = reinterpret_cast<const uint8_t*>(&out);
        device->PutRecord("fsuInputState", {}, devsim::Bytes(ib, ib + sizeof in));
        device->PutRecord("fsuOutputState", {}, devsim::Bytes(ob, ob + sizeof out));

        handle = guibench::loginCurrent(server, 102);
    }
    ~Unit() {
        if (handle > 0) TSL_NET_DEV_Logout(handle);
    }
};

// Measures only constructing and destroying the page with its row widgets; no device or login is
// involved.
void BM_BuildAlarmForm(benchmark::State& state) {
    for (auto _ : state) {
        FsuAlarmForm page;
        benchmark::DoNotOptimize(&page);
    }
}
BENCHMARK(BM_BuildAlarmForm)->Unit(benchmark::kMillisecond);

// The Unit is declared before the page, so the page is destroyed first and the logout comes last;
// each iteration is one click on the button with the given object name.
void FillFromOneRead(benchmark::State& state, const char* button) {
    Unit unit;
    FsuAlarmForm page;
    auto* b = page.findChild<QAbstractButton*>(button);
    for (auto _ : state) b->click();
}
void BM_FillInputStates(benchmark::State& state) {
    FillFromOneRead(state, "inputStateGetButton");
}
void BM_FillOutputStates(benchmark::State& state) {
    FillFromOneRead(state, "outputStateGetButton");
}
void BM_FillAlarmFilter(benchmark::State& state) {
    FillFromOneRead(state, "alarmGetButton");
}
BENCHMARK(BM_FillInputStates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOutputStates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAlarmFilter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen only when the caller has not chosen a platform, so a run can still be watched on a
    // real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // dir lives until main returns, so the registry's file path stays valid for every benchmark.
    QTemporaryDir dir;  // the registry's saved list goes here, not into the caller's folder
    DeviceRegistry::instance().list().setFilePath(dir.filePath("devices.bin"));
    SilentPrompt prompt;
    // Installed before any benchmark runs and removed only after Shutdown, so every box a page
    // raises goes to the silent prompt.
    Prompt::install(&prompt);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Prompt::install(nullptr);
    return 0;
}
