// Firmware upgrade and configuration export/import against the simulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "NotRegularFiles.h"
#include "ReplacedTargets.h"
#include "SharedFolders.h"
#include "SimFixture.h"
#include "TslAcc.h"

using namespace std::chrono_literals;
using devsim::Bytes;
using tsltest::SimLogin;

namespace {

struct TempFile {
    std::string path;
    explicit TempFile(const std::string& name)
        : path("/tmp/tsl_transfer_" + std::to_string(getpid()) + "_" + name) {}
    ~TempFile() { std::remove(path.c_str()); }
    void Write(const Bytes& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
}

// Collects progress values; thread-safe for the asynchronous forms.
struct Progress {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> values;
    std::function<void(int, int)> Callback() {
        return [this](int, int v) {
            std::lock_guard<std::mutex> lock(m);
            values.push_back(v);
            cv.notify_all();
        };
    }
    std::vector<int> WaitForEnd() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, 5s, [&] { return !values.empty() && values.back() <= 0; });
        return values;
    }
};

}  // namespace

TEST(Upgrade, ChunksAndProgress) {
    struct Case {
        int type;
        size_t size;
        std::vector<uint32_t> chunks;
        std::vector<int> progress;
    } cases[] = {
        {100, 2500, {1024, 1024, 452}, {4096, 8192, 10000, 0}},
        {104, 100000, {51200, 48800}, {5120, 10000, 0}},
        {101, 2048, {1024, 1024}, {5000, 10000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SimLogin dev(c.type);
        TempFile file("fw.bin");
        Bytes content = Pattern(c.size);
        file.Write(content);
        Progress progress;
        EXPECT_EQ(0, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(), progress.Callback()));
        EXPECT_EQ(c.progress, progress.values);
        auto upgrade = dev.device->LastUpgrade();
        ASSERT_TRUE(upgrade);
        EXPECT_EQ(1u, upgrade->id) << "the device's first upgrade";
        EXPECT_EQ(c.size, upgrade->size);
        EXPECT_EQ(c.chunks, upgrade->chunks);
        EXPECT_EQ(content, upgrade->data);
    }
}

TEST(Upgrade, LargeFileProgressStaysInRange) {
    SimLogin dev(100);
    TempFile file("big.bin");
    file.Write(Pattern(1 << 20));
    Progress progress;
    ASSERT_EQ(0, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(), progress.Callback()));
    ASSERT_EQ(1025u, progress.values.size());
    int previous = 0;
    for (size_t i = 0; i + 1 < progress.values.size(); ++i) {
        ASSERT_GE(progress.values[i], 1);
        ASSERT_LE(progress.values[i], 10000);
        ASSERT_GE(progress.values[i], previous);
        previous = progress.values[i];
    }
    EXPECT_EQ(0, progress.values.back());
}

TEST(Upgrade, RefusedFiles) {
    SimLogin dev(100);
    Progress missing;
    EXPECT_EQ(-9, TSL_NET_DEV_StartUpgrade(dev.handle, "/nonexistent/fw.bin", missing.Callback()));
    EXPECT_EQ(std::vector<int>{-9}, missing.values);
    // An empty file has nothing to announce.
    TempFile empty("empty.bin");
    empty.Write({});
    Progress none;
    EXPECT_EQ(-9, TSL_NET_DEV_StartUpgrade(dev.handle, empty.path.c_str(), none.Callback()));
    EXPECT_EQ(std::vector<int>{-9}, none.values);
    EXPECT_TRUE(dev.server->RequestsFor(1029).empty());
    // A size that 32 bits cannot announce is refused before anything is sent.
    TempFile huge("huge.bin");
    {
        FILE* f = std::fopen(huge.path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        if (ftruncate(fileno(f), (off_t(1) << 32)) != 0) GTEST_SKIP() << "no sparse file here";
        std::fclose(f);
    }
    Progress progress;
    EXPECT_EQ(-9, TSL_NET_DEV_StartUpgrade(dev.handle, huge.path.c_str(), progress.Callback()));
    EXPECT_TRUE(dev.server->RequestsFor(1029).empty());
}

TEST(Upgrade, StopFlag) {
    SimLogin dev(100);
    EXPECT_EQ(-18, TSL_NET_DEV_StopUpgrade(dev.handle));  // never upgraded
    TempFile file("fw.bin");
    file.Write(Pattern(10 * 1024));
    std::vector<int> values;
    int h = dev.handle;
    EXPECT_EQ(-10, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(), [&](int, int v) {
        values.push_back(v);
        if (values.size() == 2) {
            EXPECT_EQ(0, TSL_NET_DEV_StopUpgrade(h));
        }
    }));
    EXPECT_EQ((std::vector<int>{1000, 2000, -10}), values);
    auto stops = dev.server->RequestsFor(1030);
    ASSERT_EQ(1u, stops.size());
    EXPECT_EQ(dev.device->LastUpgrade().value().id, devsim::GetU32(stops[0].plain.data()));
    EXPECT_EQ(-18, TSL_NET_DEV_StopUpgrade(dev.handle));
}

TEST(Upgrade, RefusedStartReportsTheDeviceCode) {
    SimLogin dev(100);
    dev.device->SetFault(1029, {devsim::Fault::ResultCode, 30});
    TempFile file("fw.bin");
    file.Write(Pattern(100));
    Progress progress;
    EXPECT_EQ(-1030, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(), progress.Callback()));
    EXPECT_EQ(std::vector<int>{-1030}, progress.values);
}

TEST(ConfigExport, BlocksToFile) {
    SimLogin dev(100);
    TempFile file("cfg.bin");
    Progress progress;
    EXPECT_EQ(0, TSL_NET_DEV_StopExportConfigFile(dev.handle));  // never exported: flag was clear
    EXPECT_EQ(-18, TSL_NET_DEV_StopExportConfigFile(dev.handle));
    ASSERT_EQ(0, TSL_NET_DEV_ExportConfigFile(dev.handle, file.path.c_str(), progress.Callback()));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), progress.values);
    Bytes expected;
    for (const Bytes& block : dev.device->ExportBlocks())
        expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(3084u, expected.size());
    EXPECT_EQ(expected, file.Read());
    auto requests = dev.server->RequestsFor(1045);
    ASSERT_EQ(3u, requests.size());
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(28u, requests[i].plain.size());
        EXPECT_EQ(0xFFFFFFFFu, devsim::GetU32(requests[i].plain.data()));
        EXPECT_EQ(i, devsim::GetU32(requests[i].plain.data() + 4));
        EXPECT_EQ(i == 0 ? 0u : 1u, devsim::GetU32(requests[i].plain.data() + 12));
    }
}

TEST(ConfigExport, WrongIndexAndStop) {
    SimLogin dev(100);
    TempFile file("cfg.bin");
    dev.device->SetExportWrongIndex(1u);
    Progress wrong;
    EXPECT_EQ(-18, TSL_NET_DEV_ExportConfigFile(dev.handle, file.path.c_str(), wrong.Callback()));
    EXPECT_EQ((std::vector<int>{1, -18}), wrong.values);
    dev.device->SetExportWrongIndex(std::nullopt);

    dev.server->ClearRequests();
    std::vector<int> values;
    int h = dev.handle;
    EXPECT_EQ(-12, TSL_NET_DEV_ExportConfigFile(dev.handle, file.path.c_str(), [&](int, int v) {
        values.push_back(v);
        if (v == 1) TSL_NET_DEV_StopExportConfigFile(h);
    }));
    EXPECT_EQ((std::vector<int>{1, -12}), values);
    EXPECT_FALSE(std::filesystem::exists(file.path)) << "no partial file that looks like a backup";
    auto requests = dev.server->RequestsFor(1045);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(3u, devsim::GetU32(requests[1].plain.data() + 12));
}

namespace {

namespace fs = std::filesystem;

using tsltest::replaced::Folder;
using tsltest::replaced::MakesUnnamedFiles;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Concatenated(const std::vector<Bytes>& blocks) {
    Bytes all;
    for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
    return all;
}

}  // namespace

// An export that does not end well leaves the user's previous backup byte
// for byte, or no file where there was none; nothing is left beside it.
TEST(ConfigExport, AFailedExportKeepsThePreviousFile) {
    using devsim::Fault;
    struct Case {
        const char* name;
        bool existing;
        bool async;
        int status;  // 1: a failure whose code the connection decides
        std::vector<int> values;
        std::function<void(SimLogin&)> before;           // before the export starts
        std::function<void(SimLogin&, int)> onProgress;  // at every progress value
    };
    const auto atFirstBlock = [](std::function<void(SimLogin&)> act) {
        return [act](SimLogin& dev, int v) {
            if (v == 1) act(dev);
        };
    };
    const Case cases[] = {
        {"refused at once",
         true,
         false,
         -1008,
         {-1008},
         [](SimLogin& dev) {
             dev.device->SetFault(1045, {Fault::ResultCode, 8});
         },
         {}},
        {"refused midway", true, false, -1008, {1, -1008}, {}, atFirstBlock([](SimLogin& dev) {
             dev.device->SetFault(1045, {Fault::ResultCode, 8});
         })},
        {"dropped midway", true, false, 1, {1}, {}, atFirstBlock([](SimLogin& dev) {
             dev.device->SetFault(1045, {Fault::CloseInstead});
         })},
        {"stopped midway", true, false, -12, {1, -12}, {}, atFirstBlock([](SimLogin& dev) {
             TSL_NET_DEV_StopExportConfigFile(dev.handle);
         })},
        {"stopped midway, asynchronous", true, true, -12, {1, -12}, {}, atFirstBlock([](SimLogin& dev) {
             TSL_NET_DEV_StopExportConfigFile(dev.handle);
         })},
        {"wrong block midway",
         true,
         false,
         -18,
         {1, -18},
         [](SimLogin& dev) { dev.device->SetExportWrongIndex(1u); },
         {}},
        {"stopped midway, no file before", false, false, -12, {1, -12}, {}, atFirstBlock([](SimLogin& dev) {
             TSL_NET_DEV_StopExportConfigFile(dev.handle);
         })},
    };
    const Bytes previous = Pattern(1500);
    // Kept for the whole test: an asynchronous task may still be leaving the
    // callback when the next case starts.
    std::vector<std::unique_ptr<Progress>> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept.push_back(std::make_unique<Progress>());
        Progress& progress = *kept.back();
        SimLogin dev(100);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path target = folder.path / "cfg.bin";
        if (c.existing) WriteFile(target, previous);
        if (c.before) c.before(dev);
        auto report = progress.Callback();
        auto callback = [&](int h, int v) {
            if (c.onProgress) c.onProgress(dev, v);
            report(h, v);
        };
        int status;
        if (c.async) {
            ASSERT_EQ(0, TSL_NET_DEV_ExportConfigFileAsync(dev.handle, target.c_str(), callback));
            status = progress.WaitForEnd().back();
        } else {
            status = TSL_NET_DEV_ExportConfigFile(dev.handle, target.c_str(), callback);
        }
        std::vector<int> values = progress.WaitForEnd();
        if (c.status == 1) {
            EXPECT_LT(status, 0);
            ASSERT_FALSE(values.empty());
            EXPECT_EQ(status, values.back());
            values.pop_back();
        } else {
            EXPECT_EQ(c.status, status);
        }
        EXPECT_EQ(c.values, values);
        if (c.existing) {
            EXPECT_EQ(previous, ReadFile(target));
            EXPECT_EQ(std::vector<std::string>{"cfg.bin"}, folder.Names());
        } else {
            EXPECT_TRUE(folder.Names().empty());
        }
    }
}

// A disk that fills midway is a failed write: -9, and the old file stays.
TEST(ConfigExport, AFullDiskKeepsThePreviousFile) {
    SimLogin dev(100);
    Folder folder;
    const fs::path target = folder.path / "cfg.bin";
    const Bytes previous = Pattern(1500);
    WriteFile(target, previous);
    Progress progress;
    int status;
    {
        tsltest::FileSizeLimit full(1500);  // room for one block of three
        status = TSL_NET_DEV_ExportConfigFile(dev.handle, target.c_str(), progress.Callback());
    }
    EXPECT_EQ(-9, status);
    EXPECT_EQ((std::vector<int>{1, -9}), progress.values);
    EXPECT_EQ(previous, ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"cfg.bin"}, folder.Names());
}

// A finished export replaces the file whole; a link stays a link to the new
// content, and a pipe is refused, never written or replaced.
TEST(ConfigExport, AFinishedExportReplacesTheFile) {
    SimLogin dev(100);
    const Bytes exported = Concatenated(dev.device->ExportBlocks());
    Folder folder;
    const fs::path target = folder.path / "cfg.bin";
    WriteFile(target, Pattern(5000));
    ASSERT_EQ(0, TSL_NET_DEV_ExportConfigFile(dev.handle, target.c_str(), std::function<void(int, int)>{}));
    EXPECT_EQ(exported, ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"cfg.bin"}, folder.Names());
    // The mode the file had, here the one the umask gave it.
    const mode_t mask = umask(022);
    umask(mask);
    struct stat st;
    ASSERT_EQ(0, stat(target.c_str(), &st));
    EXPECT_EQ(0666u & ~mask, st.st_mode & 0777u);

    const fs::path link = folder.path / "link.bin";
    fs::create_symlink(target, link);
    WriteFile(target, Pattern(10));
    ASSERT_EQ(0, TSL_NET_DEV_ExportConfigFile(dev.handle, link.c_str(), std::function<void(int, int)>{}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(exported, ReadFile(target));
    EXPECT_EQ((std::vector<std::string>{"cfg.bin", "link.bin"}), folder.Names());

    const fs::path fifo = folder.path / "cfg.fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(-9, TSL_NET_DEV_ExportConfigFile(dev.handle, fifo.c_str(), std::function<void(int, int)>{}));
    char piped[16];
    EXPECT_EQ(0, read(reader, piped, sizeof piped));
    close(reader);
    EXPECT_EQ(fs::file_type::fifo, fs::status(fifo).type());
}

namespace {

// The configuration export in its two forms, each as an export of one path
// giving its status, over one simulated controller.
class ConfigExportForms {
  public:
    using Export = std::function<int(const std::string&)>;

    std::string Exported() const {
        const Bytes blocks = Concatenated(dev_.device->ExportBlocks());
        return std::string(blocks.begin(), blocks.end());
    }
    Export Sync() {
        return [this](const std::string& path) {
            return TSL_NET_DEV_ExportConfigFile(dev_.handle, path.c_str(), std::function<void(int, int)>{});
        };
    }
    // Both are tested: the asynchronous one follows links and writes on a worker.
    Export Async() {
        return [this](const std::string& path) {
            // Kept for the whole test: a task may still be leaving the
            // callback when the next export starts.
            Progress& progress = *kept_.emplace_back(std::make_unique<Progress>());
            const int started =
                TSL_NET_DEV_ExportConfigFileAsync(dev_.handle, path.c_str(), progress.Callback());
            return started != 0 ? started : progress.WaitForEnd().back();
        };
    }
    std::vector<Export> Both() { return {Sync(), Async()}; }

  private:
    SimLogin dev_{100};
    std::vector<std::unique_ptr<Progress>> kept_;
};

}  // namespace

TEST(ConfigExport, TheReplacedFileKeepsItsModeAndOwner) {
    ConfigExportForms forms;
    for (const auto& form : forms.Both())
        tsltest::ExpectEachTargetKeepsItsModeAndOwner(form, forms.Exported());
}

TEST(ConfigExport, TheReplacedFileKeepsItsAttributesAndLinks) {
    ConfigExportForms forms;
    for (const auto& form : forms.Both())
        tsltest::ExpectEachTargetKeepsItsAttributesAndLinks(form, forms.Exported());
}

TEST(ConfigExport, LinksPlantedInSharedFoldersAreRefused) {
    ConfigExportForms forms;
    for (const auto& form : forms.Both())
        tsltest::ExpectLinksPlantedInSharedFoldersAreRefused(form, forms.Exported());
}

TEST(ConfigExport, AnotherUsersFileIsWrittenInPlace) {
    ConfigExportForms forms;
    tsltest::ExpectAnotherUsersFileIsWrittenInPlace(forms.Sync(), forms.Exported());
}

// No one the old file shuts out sees the new content early.
TEST(ConfigExport, NoTemporaryIsEverWiderThanTheOldFile) {
    ConfigExportForms forms;
    for (const auto& form : forms.Both()) tsltest::ExpectNoTemporaryIsEverWider(form);
}

TEST(ConfigExport, AFolderThatRefusesATemporaryIsWrittenInPlace) {
    SimLogin dev(100);
    const Bytes blocks = Concatenated(dev.device->ExportBlocks());
    tsltest::ExpectWrittenInPlaceWhereTheFolderRefuses(
        [&](const std::string& path) {
            return TSL_NET_DEV_ExportConfigFile(dev.handle, path.c_str(), std::function<void(int, int)>{});
        },
        std::string(blocks.begin(), blocks.end()),
        [&](const std::string& path) {
            dev.device->SetFault(1045, {devsim::Fault::ResultCode, 8});
            const int status =
                TSL_NET_DEV_ExportConfigFile(dev.handle, path.c_str(), std::function<void(int, int)>{});
            dev.device->ClearFaults();
            return status;
        });
}

namespace {

// One export over a fresh controller (a failure may end its connection)
// whose configuration is eight blocks, more than a page of a full disk;
// `onProgress` acts at each value the export reports.
class FreshExport {
  public:
    using OnProgress = std::function<void(SimLogin&, int)>;

    static std::vector<Bytes> Data() {
        std::vector<Bytes> data;
        for (int i = 0; i < 8; ++i) data.push_back(Pattern(1012 + i));
        return data;
    }
    static std::string Exported() {
        SimLogin dev(100);
        dev.device->SetExportData(Data());
        const Bytes blocks = Concatenated(dev.device->ExportBlocks());
        return std::string(blocks.begin(), blocks.end());
    }
    static int Run(const std::string& path, bool async, const OnProgress& onProgress = {}) {
        SimLogin dev(100);
        dev.device->SetExportData(Data());
        // Shared with the callback: an asynchronous task may still be
        // leaving it when the export has ended.
        auto progress = std::make_shared<Progress>();
        SimLogin* device = &dev;
        auto callback = [progress, onProgress, device](int h, int v) {
            if (onProgress) onProgress(*device, v);
            progress->Callback()(h, v);
        };
        if (!async) return TSL_NET_DEV_ExportConfigFile(dev.handle, path.c_str(), callback);
        const int started = TSL_NET_DEV_ExportConfigFileAsync(dev.handle, path.c_str(), callback);
        return started != 0 ? started : progress->WaitForEnd().back();
    }
    static ConfigExportForms::Export At(bool async, int value, std::function<void(SimLogin&)> act) {
        return [=](const std::string& path) {
            return Run(path, async, [=](SimLogin& dev, int v) {
                if (v == value) act(dev);
            });
        };
    }
};

}  // namespace

// Written in place, an export that fails or is stopped after its first
// blocks, or finds the disk full, leaves the old file whole under every
// name; the file is emptied and written only once the last block is in.
TEST(ConfigExport, AFailedExportInPlaceLeavesTheOldFile) {
    using devsim::Fault;
    const auto closes = [](SimLogin& dev) { dev.device->SetFault(1045, {Fault::CloseInstead}); };
    const auto refuses = [](SimLogin& dev) { dev.device->SetFault(1045, {Fault::ResultCode, 8}); };
    const auto stops = [](SimLogin& dev) { TSL_NET_DEV_StopExportConfigFile(dev.handle); };
    tsltest::ExpectAFailedWriteInPlaceLeavesTheOldFile(
        [](const std::string& path) { return FreshExport::Run(path, false); }, FreshExport::Exported(),
        {
            {"the device closes after block 0", FreshExport::At(false, 1, closes), true},
            {"the device refuses block 1", FreshExport::At(false, 1, refuses), true},
            {"stopped after three blocks", FreshExport::At(false, 3, stops), true},
            {"stopped after three blocks, asynchronous", FreshExport::At(true, 3, stops), false},
            {"the device closes after block 0, asynchronous", FreshExport::At(true, 1, closes), false},
        });
}

namespace {

// The export of the device at `port` to `target` in a program of its own,
// held to `fileSizeLimit` bytes where given; its pid.
pid_t SpawnExport(uint16_t port, const fs::path& target, const std::string& fileSizeLimit = {}) {
    const std::string portText = std::to_string(port);
    std::vector<char*> argv = {const_cast<char*>(TSL_EXPORT_CHILD), const_cast<char*>(portText.c_str()),
                               const_cast<char*>(target.c_str())};
    if (!fileSizeLimit.empty()) argv.push_back(const_cast<char*>(fileSizeLimit.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, TSL_EXPORT_CHILD, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

// "cfg.bin" in the folder, holding `previous` where it exists, with a
// second name "second.bin" where it has one.
fs::path LayTarget(const Folder& folder, bool existing, bool secondName, const Bytes& previous) {
    const fs::path target = folder.path / "cfg.bin";
    if (existing) WriteFile(target, previous);
    if (secondName) fs::create_hard_link(target, folder.path / "second.bin");
    return target;
}

}  // namespace

// As root, a configuration or a register table exported to a file of the
// kernel's settings would set it: /proc/sys/kernel/hostname takes the
// file's first bytes as the host's name. Each export runs in a program of
// its own in a private UTS namespace (unshare --uts), so the machine's name
// is safe whatever happens; there it is refused before anything is asked
// of the device, and the name it sees is as it was.
TEST(Transfers, AnExportToAKernelSettingIsRefusedBeforeTheDeviceIsAsked) {
    if (geteuid() != 0) GTEST_SKIP() << "a private UTS namespace, and a host name to write, take root";
    if (std::system("unshare --uts true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unshare --uts cannot make a private UTS namespace here";
    char hostName[256] = {};
    ASSERT_EQ(0, gethostname(hostName, sizeof hostName - 1));
    const struct {
        const char* name;
        uint32_t type;
        std::vector<uint32_t> commands;  // that asking the device would send
        bool csv;
    } cases[] = {
        {"configuration", 100, {1045}, false},
        {"register table", 102, {4062, 4060}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = std::make_shared<devsim::SimDevice>(c.type);
        devsim::SimServer server(device);
        const std::string port = std::to_string(server.Port());
        std::vector<const char*> argv = {"unshare", "--uts", TSL_EXPORT_CHILD, "--host-name-kept"};
        if (c.csv) argv.push_back("--csv");
        for (const char* arg : {port.c_str(), "/proc/sys/kernel/hostname", static_cast<const char*>(nullptr)})
            argv.push_back(arg);
        pid_t child = -1;
        ASSERT_EQ(
            0, posix_spawnp(&child, "unshare", nullptr, nullptr, const_cast<char**>(argv.data()), environ));
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(1, WEXITSTATUS(status)) << "0: exported, 2: no login, 3: the host name was written";
        for (const uint32_t command : c.commands) EXPECT_TRUE(server.RequestsFor(command).empty()) << command;
    }
    char after[256] = {};
    ASSERT_EQ(0, gethostname(after, sizeof after - 1));
    EXPECT_STREQ(hostName, after);
}

// A program killed while it exports, with blocks already written, leaves
// the folder as it was: the old file under each of its names, or no file,
// and nothing beside it. The device holds its fourth block back until the
// kill.
TEST(ConfigExport, AKilledExportLeavesTheFolderAsItWas) {
    const struct {
        const char* name;
        bool existing;
        bool secondName;  // written in place
    } cases[] = {
        {"no file before", false, false},
        {"a file replaced by a new one", true, false},
        {"a file with a second name, written in place", true, true},
    };
    const Bytes previous = Pattern(1500);
    if (Folder probe; !MakesUnnamedFiles(probe.path))
        GTEST_SKIP()
            << "the file system of /tmp makes no unnamed files here: a kill leaves a hidden temporary";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<devsim::SimDevice>(100);
        device->SetExportData(FreshExport::Data());
        const std::vector<Bytes> blocks = device->ExportBlocks();
        std::mutex m;
        std::condition_variable cv;
        bool held = false, released = false;
        device->SetHandler(1045, [&](const devsim::Request& r) -> std::optional<Bytes> {
            const uint32_t index = devsim::GetU32(r.plain.data() + 4);
            if (index == 3) {
                std::unique_lock<std::mutex> lock(m);
                held = true;
                cv.notify_all();
                cv.wait_for(lock, 10s, [&] { return released; });
            }
            return devsim::StatusPayload(0, index < blocks.size() ? blocks[index] : Bytes{});
        });
        devsim::SimServer server(device);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path target = LayTarget(folder, c.existing, c.secondName, previous);
        const std::vector<std::string> names = folder.Names();

        const pid_t child = SpawnExport(server.Port(), target);
        ASSERT_GT(child, 0);
        bool reached;
        {
            std::unique_lock<std::mutex> lock(m);
            reached = cv.wait_for(lock, 10s, [&] { return held; });
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        {
            std::lock_guard<std::mutex> lock(m);
            released = true;
        }
        cv.notify_all();
        ASSERT_TRUE(reached) << "the export never asked for its fourth block";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(names, folder.Names()) << "nothing left beside the file";
        if (c.existing) {
            EXPECT_EQ(previous, ReadFile(target));
        }
        if (c.secondName) {
            EXPECT_EQ(previous, ReadFile(folder.path / "second.bin"));
        }
    }
}

// A program held to a file size limit below its export's size is not
// ended by it, on either road: the export fails with -9 and leaves the old
// file, or no file, and nothing beside it. At the limit exactly, the export
// is written.
TEST(ConfigExport, AFileSizeLimitFailsTheExportAndTheProgramLives) {
    const auto device = std::make_shared<devsim::SimDevice>(100);
    devsim::SimServer server(device);
    const Bytes exported = Concatenated(device->ExportBlocks());
    const size_t size = exported.size();  // three blocks
    const struct {
        const char* name;
        bool existing;
        bool secondName;  // written in place
        size_t limit;
        int exit;
    } cases[] = {
        {"no file before", false, false, 2048, 1},
        {"a file replaced by a new one", true, false, 2048, 1},
        {"a file with a second name, written in place", true, true, 2048, 1},
        {"a file replaced, room to the byte", true, false, size, 0},
        {"a file written in place, room to the byte", true, true, size, 0},
    };
    const Bytes previous = Pattern(1500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path target = LayTarget(folder, c.existing, c.secondName, previous);
        const std::vector<std::string> names = folder.Names();
        const pid_t child = SpawnExport(server.Port(), target, std::to_string(c.limit));
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the program was ended by signal " << WTERMSIG(status);
        EXPECT_EQ(c.exit, WEXITSTATUS(status));
        EXPECT_EQ(names, folder.Names()) << "nothing left beside the file";
        if (c.existing) {
            EXPECT_EQ(c.exit == 0 ? exported : previous, ReadFile(target));
        }
        if (c.secondName) {
            EXPECT_EQ(ReadFile(target), ReadFile(folder.path / "second.bin"));
        }
    }
}

// The export's commit replaces only what it checked at its start: a file
// another user puts at a new target's name while the blocks come in, or in
// the place of the file that was there, stays as they left it, and the
// export fails. The progress callback, called between the blocks, puts it
// there; as root it is another user's file in a shared folder, as in /tmp.
TEST(ConfigExport, AFilePutAtTheTargetDuringTheExportStaysIntact) {
    SimLogin dev(100);
    const Bytes theirs = Pattern(700);
    constexpr uid_t kOther = 4321;
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file in the checked file's place" : "a file at a new target's name");
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        ASSERT_EQ(0, chmod(folder.path.c_str(), 01777));
        const fs::path target = folder.path / "cfg.bin";
        if (existing) WriteFile(target, Pattern(1500));
        bool put = false;
        const int status = TSL_NET_DEV_ExportConfigFile(
            dev.handle, target.c_str(), std::function<void(int, int)>([&](int, int value) {
                if (value != 1) return;
                const fs::path beside = folder.path / "theirs";
                WriteFile(beside, theirs);
                if (geteuid() == 0) {
                    EXPECT_EQ(0, chown(beside.c_str(), kOther, kOther));
                }
                fs::rename(beside, target);
                put = true;
            }));
        ASSERT_TRUE(put) << "the export wrote no block";
        EXPECT_EQ(-9, status);
        EXPECT_EQ(theirs, ReadFile(target));
        EXPECT_EQ(std::vector<std::string>{"cfg.bin"}, folder.Names()) << "nothing left beside it";
    }
}

TEST(ConfigExport, AnotherUsersFileInASharedFolderIsRefused) {
    ConfigExportForms forms;
    tsltest::ExpectAnotherUsersFileInASharedFolderIsRefused(forms.Sync(), forms.Exported(), true);
    tsltest::ExpectAnotherUsersFileInASharedFolderIsRefused(forms.Async(), forms.Exported(), false);
}

// The asynchronous form too: a worker waiting on a pipe would hold up the
// SDK's cleanup for good.
TEST(ConfigExport, OnlyARegularFileIsWritten) {
    ConfigExportForms forms;
    for (const auto& form : forms.Both()) tsltest::ExpectOnlyRegularFilesAreWritten(form);
}

TEST(ConfigExport, ADeviceThatNeverSendsItsLastBlockIsCutOffPastTheLargestConfiguration) {
    SimLogin dev(100);
    TempFile file("endless.bin");
    file.Write(Pattern(100));
    std::atomic<uint32_t> sent{0};
    dev.device->SetHandler(1045, [&](const devsim::Request& r) -> std::optional<devsim::Bytes> {
        Bytes block(1028, 0);
        std::memcpy(block.data() + 4, r.plain.data() + 4, 4);  // the index asked for, never the last state
        ++sent;
        return devsim::StatusPayload(0, block);
    });
    Progress progress;
    EXPECT_EQ(ERR_SDK_UNKNOWN,
              TSL_NET_DEV_ExportConfigFile(dev.handle, file.path.c_str(), progress.Callback()));
    EXPECT_EQ(sent.load(), 65537u) << "every block a configuration can have, and one more";
    EXPECT_EQ(file.Read(), Pattern(100));
}

TEST(ConfigImport, BlocksFromFile) {
    SimLogin dev(100);
    TempFile file("cfg.bin");
    Bytes content = Pattern(3084);
    file.Write(content);
    Progress progress;
    ASSERT_EQ(0, TSL_NET_DEV_ImportConfigFile(dev.handle, file.path.c_str(), progress.Callback()));
    EXPECT_EQ((std::vector<int>{3333, 6666, 10000, 0}), progress.values);
    Bytes received;
    for (const Bytes& block : dev.device->ImportedBlocks())
        received.insert(received.end(), block.begin(), block.end());
    EXPECT_EQ(content, received);

    file.Write(Pattern(3000));
    dev.server->ClearRequests();
    Progress refused;
    EXPECT_EQ(-9, TSL_NET_DEV_ImportConfigFile(dev.handle, file.path.c_str(), refused.Callback()));
    EXPECT_EQ(std::vector<int>{-9}, refused.values);
    EXPECT_TRUE(dev.server->RequestsFor(1046).empty());

    file.Write({});
    Progress empty;
    EXPECT_EQ(0, TSL_NET_DEV_ImportConfigFile(dev.handle, file.path.c_str(), empty.Callback()));
    EXPECT_EQ(std::vector<int>{0}, empty.values);
}

TEST(ConfigImport, Stop) {
    SimLogin dev(100);
    TempFile file("cfg.bin");
    file.Write(Pattern(1028 * 4));
    std::vector<int> values;
    int h = dev.handle;
    EXPECT_EQ(-13, TSL_NET_DEV_ImportConfigFile(dev.handle, file.path.c_str(), [&](int, int v) {
        values.push_back(v);
        if (values.size() == 1) TSL_NET_DEV_StopImportConfigFile(h);
    }));
    EXPECT_EQ((std::vector<int>{2500, -13}), values);
}

namespace {

// The transfers that read a file the caller names, in both forms.
struct ReadForm {
    const char* name;
    int (*start)(int, const char*, std::function<void(int, int)>);
    bool async;
    uint32_t cmd;  // the first request the transfer sends
};

std::vector<ReadForm> ReadForms() {
    return {
        {"import", TSL_NET_DEV_ImportConfigFile, false, 1046},
        {"import, asynchronous", TSL_NET_DEV_ImportConfigFileAsync, true, 1046},
        {"upgrade", TSL_NET_DEV_StartUpgrade, false, 1029},
        {"upgrade, asynchronous", TSL_NET_DEV_StartUpgradeAsync, true, 1029},
    };
}

}  // namespace

// What is no regular file is refused at once by every read, in both forms:
// -9, and the device hears nothing.
TEST(Transfers, ReadsRefuseWhatIsNoRegularFile) {
    const std::vector<ReadForm> forms = ReadForms();
    SimLogin dev(100);
    tsltest::replaced::Folder folder;
    const tsltest::NotRegularFiles files(folder.path.string());
    // Kept for the whole test: a task may still be leaving the callback when
    // the next case starts.
    std::vector<std::unique_ptr<Progress>> kept;
    for (const auto& form : forms) {
        for (const auto& file : files.all()) {
            SCOPED_TRACE(std::string(form.name) + ", " + file.kind);
            dev.server->ClearRequests();
            Progress& progress = *kept.emplace_back(std::make_unique<Progress>());
            int status = 1;
            files.ExpectBackWithinASecond(
                [&] {
                    status = form.start(dev.handle, file.path.c_str(), progress.Callback());
                    if (form.async && status == 0) status = progress.WaitForEnd().back();
                },
                [&] {
                    TSL_NET_DEV_StopUpgrade(dev.handle);
                    TSL_NET_DEV_StopImportConfigFile(dev.handle);
                });
            EXPECT_EQ(-9, status);
            EXPECT_EQ(std::vector<int>{-9}, progress.WaitForEnd());
            EXPECT_TRUE(dev.server->RequestsFor(form.cmd).empty());
        }
    }
}

// A file another user may have put where others may change the folder (an
// upgrade planted in /tmp) is neither read nor sent, in both forms: -9, and
// the device hears nothing. Where only its owner may change the folder, the
// same file goes through. Another user's file takes root to make.
TEST(Transfers, ReadsRefuseAnotherUsersFileWhereOthersMayChangeTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's file takes root to make";
    const std::vector<ReadForm> forms = ReadForms();
    SimLogin dev(100);
    std::vector<std::unique_ptr<Progress>> kept;
    for (const tsltest::FolderKind& kind : tsltest::FolderKinds()) {
        tsltest::replaced::Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const std::filesystem::path file = folder.path / "fw.bin";
        tsltest::replaced::WriteAll(file, std::string(1028, 'f'));
        ASSERT_EQ(0, chown(file.c_str(), tsltest::kAnotherUser, tsltest::kAnotherUser));
        ASSERT_EQ(0, chmod(file.c_str(), 0644));
        tsltest::Lay(folder.path, kind);
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(kind.name) + ", " + form.name);
            dev.server->ClearRequests();
            Progress& progress = *kept.emplace_back(std::make_unique<Progress>());
            int status = form.start(dev.handle, file.c_str(), progress.Callback());
            if (form.async && status == 0) status = progress.WaitForEnd().back();
            EXPECT_EQ(kind.othersMayChange ? -9 : 0, status);
            EXPECT_EQ(kind.othersMayChange, dev.server->RequestsFor(form.cmd).empty());
        }
    }
}

// The whole file is held in memory, so one far beyond any configuration is
// refused before it is read (a sparse file: nothing is written to disk).
TEST(ConfigImport, HugeFileIsRefusedUnread) {
    SimLogin dev(100);
    TempFile file("huge.bin");
    file.Write({});
    ASSERT_EQ(0, truncate(file.path.c_str(), off_t(1028) * 65537));
    Progress progress;
    EXPECT_EQ(-9, TSL_NET_DEV_ImportConfigFile(dev.handle, file.path.c_str(), progress.Callback()));
    EXPECT_EQ(std::vector<int>{-9}, progress.values);
    EXPECT_TRUE(dev.server->RequestsFor(1046).empty());
}

// Whatever fails inside an asynchronous transfer (here the caller's own
// callback throws) still ends with a final value, -18.
TEST(Transfers, FailureInsideAnAsynchronousTaskIsReported) {
    SimLogin dev(100);
    TempFile file("cfg.bin");
    file.Write(Pattern(2 * 1028));
    using Start = int (*)(int, const char*, std::function<void(int, int)>);
    const Start starts[] = {TSL_NET_DEV_ImportConfigFileAsync, TSL_NET_DEV_StartUpgradeAsync};
    // Kept for the whole test: a task may still be leaving the callback when
    // the next round starts.
    Progress progress[std::size(starts)];
    std::atomic<bool> thrown[std::size(starts)] = {};
    for (size_t i = 0; i < std::size(starts); ++i) {
        auto report = progress[i].Callback();
        ASSERT_EQ(0, starts[i](dev.handle, file.path.c_str(), [&, i, report](int h, int v) {
                      const bool first = !thrown[i].exchange(true);
                      report(h, v);
                      if (first) throw std::runtime_error("caller's failure");
                  }));
        std::vector<int> values = progress[i].WaitForEnd();
        ASSERT_EQ(2u, values.size());
        EXPECT_GT(values[0], 0);
        EXPECT_EQ(-18, values[1]);
    }
}

// A device that drops in the middle of a transfer ends it at once: the
// callback's last value is the lost connection, not a timeout's.
TEST(Transfers, ADeviceDroppingMidwayEndsTheTransferAtOnce) {
    using Start = int (*)(int, const char*, std::function<void(int, int)>);
    const struct {
        const char* name;
        Start start;
        uint32_t cmd;  // the block request the device drops at
    } cases[] = {
        {"export", TSL_NET_DEV_ExportConfigFileAsync, 1045},
        {"import", TSL_NET_DEV_ImportConfigFileAsync, 1046},
        {"upgrade", TSL_NET_DEV_StartUpgradeAsync, 1031},
    };
    // Kept for the whole test: a task may still be leaving the callback when
    // the next case starts.
    std::vector<std::unique_ptr<Progress>> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLogin dev(100, 5000);
        TempFile file("cfg.bin");
        file.Write(Pattern(3 * 1028));
        kept.push_back(std::make_unique<Progress>());
        Progress& progress = *kept.back();
        auto report = progress.Callback();
        std::atomic<bool> dropped{false};
        std::chrono::steady_clock::time_point droppedAt;
        ASSERT_EQ(0, c.start(dev.handle, file.path.c_str(), [&, report](int h, int v) {
            if (v > 0 && !dropped.exchange(true)) {
                droppedAt = std::chrono::steady_clock::now();
                dev.device->SetFault(c.cmd, {devsim::Fault::CloseInstead});
            }
            report(h, v);
        }));
        const std::vector<int> values = progress.WaitForEnd();
        const auto took = std::chrono::steady_clock::now() - droppedAt;
        ASSERT_GE(values.size(), 2u);
        EXPECT_GT(values.front(), 0);
        EXPECT_EQ(ERR_SOCKET_NOT_CONNECTED, values.back());
        EXPECT_LT(took, 1s);
    }
}

TEST(Transfers, AsynchronousFormsReportThroughTheCallback) {
    SimLogin dev(100);
    Progress missing;
    EXPECT_EQ(0, TSL_NET_DEV_StartUpgradeAsync(dev.handle, "/nonexistent", missing.Callback()));
    EXPECT_EQ(std::vector<int>{-9}, missing.WaitForEnd());

    TempFile file("cfg.bin");
    Progress exported;
    EXPECT_EQ(0, TSL_NET_DEV_ExportConfigFileAsync(dev.handle, file.path.c_str(), exported.Callback()));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), exported.WaitForEnd());
    Progress imported;
    EXPECT_EQ(0, TSL_NET_DEV_ImportConfigFileAsync(dev.handle, file.path.c_str(), imported.Callback()));
    EXPECT_EQ((std::vector<int>{3333, 6666, 10000, 0}), imported.WaitForEnd());
    EXPECT_EQ(-1, TSL_NET_DEV_ImportConfigFileAsync(999, file.path.c_str(), imported.Callback()));
}

namespace {

// Sixteen asynchronous upgrades, as many as the pool has workers, to a device
// that takes its time over every block: they run for far longer than any
// test below waits, until the fixture logs the device out.
class SlowTransfers : public testing::Test {
  protected:
    static constexpr int kTransfers = 16;

    void SetUp() override {
        slow_.device->SetFault(1031, devsim::Fault{devsim::Fault::None, 0, 200ms});
        firmware_.Write(Pattern(64 * 1024));
        for (Progress& p : progress_)
            ASSERT_EQ(0, TSL_NET_DEV_StartUpgradeAsync(slow_.handle, firmware_.path.c_str(), p.Callback()));
        ASSERT_TRUE(slow_.server->WaitForCount(1031, kTransfers, 5s)) << "the transfers did not get going";
    }
    void TearDown() override {
        EXPECT_TRUE(Running()) << "the transfers ended before the test did";
        // Their device gone, the transfers end at once.
        TSL_NET_DEV_Logout(slow_.handle);
        slow_.handle = 0;
    }
    bool Running() {
        for (Progress& p : progress_) {
            std::lock_guard<std::mutex> lock(p.m);
            if (!p.values.empty() && p.values.back() <= 0) return false;
        }
        return true;
    }

  private:
    SimLogin slow_{100, 5000};
    TempFile firmware_{"slow_fw.bin"};
    Progress progress_[kTransfers];
};

}  // namespace

// A transfer holds no worker of the pool while it waits on its device: the
// loss of another device is reported at once.
TEST_F(SlowTransfers, ALostConnectionIsReportedWithinASecond) {
    SimLogin lost(101);
    std::mutex mutex;
    std::condition_variable reported;
    std::optional<std::chrono::steady_clock::time_point> at;
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(lost.handle, std::function<void(int)>([&](int) {
                                                       std::lock_guard<std::mutex> lock(mutex);
                                                       at = std::chrono::steady_clock::now();
                                                       reported.notify_all();
                                                   })));
    const auto closed = std::chrono::steady_clock::now();
    lost.server->CloseConnections();
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(reported.wait_for(lock, 3s, [&] { return at.has_value(); })) << "no disconnect callback";
    EXPECT_LT(*at - closed, 1s);
    lost.handle = 0;
}

// Nor does a transfer hold back events: every one of a burst reaches a
// callback that only counts them.
TEST_F(SlowTransfers, EveryEventOfABurstIsDelivered) {
    constexpr int kEvents = 5000;
    SimLogin pushing(100);
    std::atomic<int> delivered{0};
    ASSERT_EQ(0, TSL_NET_Acc_SetEventCallback(
                     pushing.handle,
                     std::function<void(int, Np_AccEventInfo)>([&](int, Np_AccEventInfo) { ++delivered; })));
    const Bytes one = pushing.server->Message(1800, Bytes(sizeof(Np_AccEventInfo), 3));
    Bytes burst;
    for (int i = 0; i < kEvents; ++i) burst.insert(burst.end(), one.begin(), one.end());
    pushing.server->PushRaw(burst);
    EXPECT_TRUE(tsltest::WaitFor([&] { return delivered.load() == kEvents; }, 10s))
        << delivered.load() << " of " << kEvents << " delivered";
    EXPECT_EQ(0, TSL_NET_Acc_SetEventCallback(pushing.handle, std::function<void(int, Np_AccEventInfo)>()));
}

// The thread of a finished transfer is let go (joined) before long: many
// transfers one after another leave no stack behind each.
TEST(Transfers, AFinishedTransferLeavesNoThreadBehind) {
    // Threads that allocate would otherwise each reserve an arena of their
    // own, which is no stack but counts the same.
    mallopt(M_ARENA_MAX, 1);
    SimLogin dev(100);
    auto mapped = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
        return 0LL;
    };
    // Kept for the whole test: a thread may still be leaving the callback.
    std::vector<std::unique_ptr<Progress>> kept;
    auto transfers = [&](int count) {
        for (int i = 0; i < count; ++i) {
            kept.push_back(std::make_unique<Progress>());
            ASSERT_EQ(0, TSL_NET_DEV_StartUpgradeAsync(dev.handle, "/nonexistent", kept.back()->Callback()));
            ASSERT_EQ(std::vector<int>{-9}, kept.back()->WaitForEnd());
        }
    };
    // What the first ones make once (the threads' stack cache) is not counted.
    transfers(8);
    const long long before = mapped();
    transfers(64);
    // 64 stacks of 8 MiB would be 512 MiB.
    EXPECT_LT(mapped() - before, 128LL << 20);
}

namespace {
std::mutex g_mutex;
std::vector<std::pair<int, void*>> g_calls;
void PointerProgress(int, int value, void* context) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.emplace_back(value, context);
}
}  // namespace

TEST(Transfers, PointerFormReadsTheContextAtEachCall) {
    SimLogin dev(100);
    int context = 0;
    TSL_NET_DEV_SetContext(dev.handle, &context);
    TempFile file("fw.bin");
    file.Write(Pattern(1500));
    ASSERT_EQ(0, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(), PointerProgress));
    ASSERT_EQ(0, TSL_NET_DEV_StartUpgrade(dev.handle, file.path.c_str(),
                                          static_cast<TSL_ProgressCallback>(nullptr)));
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(3u, g_calls.size());
    EXPECT_EQ(0, g_calls.back().first);
    for (auto& call : g_calls) EXPECT_EQ(&context, call.second);
}
