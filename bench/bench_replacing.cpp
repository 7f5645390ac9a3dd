// What replacing a file costs beside the write itself: the temporary made,
// given the old file's owner, attributes and mode, and dropped again (no
// bytes, no fsync), for a plain 0640 file (0), one with an ACL and an
// attribute of its user (1) and one reached through the caller's link in
// a sticky, world-writable folder (2). Then a whole 1 MiB replacement,
// written and put in place, fsync and all; and a 1 MiB configuration
// export, 1,028-byte blocks one after another, replacing a plain file (0)
// and one with a second name (3), which is written in place.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/ReplacingFile.h"

namespace {

namespace fs = std::filesystem;

// A folder holding the target of the given kind; the path to give the
// replacing file.
struct Target {
    fs::path folder;
    std::string path;
    explicit Target(int64_t kind) {
        char pattern[] = "/tmp/tsl-bench-replacing-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        const fs::path file = folder / "cfg.bin";
        std::ofstream(file) << "old";
        chmod(file.c_str(), 0640);
        path = file.string();
        if (kind == 1) {
            // version 2; owner rw, user 4321 rw, group none, mask rw, others none
            const uint32_t acl[] = {2,          0x00060001, 0xFFFFFFFF, 0x00060002, 4321,      0x00000004,
                                    0xFFFFFFFF, 0x00060010, 0xFFFFFFFF, 0x00000020, 0xFFFFFFFF};
            setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0);
            setxattr(file.c_str(), "user.note", "kept", 4, 0);
        } else if (kind == 2) {
            const fs::path shared = folder / "shared";
            fs::create_directory(shared);
            chmod(shared.c_str(), 01777);
            fs::create_symlink(file, shared / "cfg.bin");
            path = (shared / "cfg.bin").string();
        } else if (kind == 3) {
            fs::create_hard_link(file, folder / "second.bin");
        }
    }
    ~Target() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

void BM_TemporaryTakesOver(benchmark::State& state) {
    const Target target(state.range(0));
    for (auto _ : state) {
        tsl::ReplacingFile file(target.path.c_str());
        if (!file.open()) state.SkipWithError("not opened");
    }
}

void BM_Replace1MiB(benchmark::State& state) {
    const Target target(state.range(0));
    const std::vector<char> data(1 << 20, 'x');
    for (auto _ : state) {
        tsl::ReplacingFile file(target.path.c_str());
        if (!file.write(data.data(), data.size()) || !file.commit()) state.SkipWithError("not replaced");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ExportConfiguration1MiB(benchmark::State& state) {
    const Target target(state.range(0));
    constexpr size_t kBlock = 1028, kBlocks = (1 << 20) / kBlock;
    const std::vector<char> block(kBlock, 'c');
    for (auto _ : state) {
        tsl::ReplacingFile file(target.path.c_str());
        bool written = file.open();
        for (size_t i = 0; written && i < kBlocks; ++i) written = file.write(block.data(), block.size());
        if (!written || !file.commit()) state.SkipWithError("not replaced");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock * kBlocks));
}

}  // namespace

BENCHMARK(BM_TemporaryTakesOver)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replace1MiB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportConfiguration1MiB)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
