// The workbook writer on a file that is already there. Each case starts from
// a file made by a child process, so the peak memory printed is the append's
// own (getrusage's peak, less the peak before it):
//   bench_workbook append [HELD [ADDED]]  ADDED rows (100,000) below HELD (100,000)
//   bench_workbook hostile [MIB]          a sheet of MIB MiB of XML (480) deflated
//                                         into a small file (needs python3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XlsxWorkbook.h"

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

xlsx::Rows logRows(size_t n, const char* text) {
    xlsx::Rows rows;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i)
        rows.push_back({"10.0.0." + std::to_string(i % 256), "系统操作", "2024-03-05 06:07:08",
                        text + std::to_string(i)});
    return rows;
}

// Runs `make` in a child, whose memory is not this process's.
bool inChild(bool (*make)(const std::string&, size_t), const std::string& file, size_t n) {
    const pid_t pid = fork();
    if (pid == 0) _exit(make(file, n) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeHeld(const std::string& file, size_t n) {
    return xlsx::writeXlsxRows(file, logRows(n, "早先的记录 ")) == xlsx::kOk;
}

// Rows of one number each, far more than any export, deflated 1,000 to 1.
bool makeHostile(const std::string& file, size_t mib) {
    const std::string script = R"PY(
import sys, zipfile
mib = int(sys.argv[2])
row = b'<row><c t="n"><v>1</v></c></row>'
chunk = row * (1048576 // len(row))
head = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for n, data in parts.items():
        if n != "xl/worksheets/sheet1.xml":
            z.writestr(n, data)
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as s:
        s.write(head)
        for _ in range(mib):
            s.write(chunk)
        s.write(b'</sheetData></worksheet>')
)PY";
    if (xlsx::writeXlsxRows(file, {{"x"}}) != xlsx::kOk) return false;
    execl("/usr/bin/python3", "python3", "-c", script.c_str(), file.c_str(), std::to_string(mib).c_str(),
          static_cast<char*>(nullptr));
    return false;
}

long fileKiB(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const bool hostile = argc > 1 && std::strcmp(argv[1], "hostile") == 0;
    if (argc < 2 || (!hostile && std::strcmp(argv[1], "append") != 0)) {
        std::fprintf(stderr, "usage: %s append [HELD [ADDED]] | hostile [MIB]\n", argv[0]);
        return 2;
    }
    char dir[] = "/tmp/bench_workbook.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string file = std::string(dir) + "/bench_1700000000_log.xlsx";
    const size_t held = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : hostile ? 480 : 100000;
    const size_t added = !hostile && argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100000;
    if (!inChild(hostile ? makeHostile : makeHeld, file, held)) {
        std::fprintf(stderr, "the starting file could not be made\n");
        return 1;
    }
    const long fileBefore = fileKiB(file);
    const xlsx::Rows rows = logRows(hostile ? 1 : added, "导出的记录 ");
    const long before = peakKiB();
    const auto start = std::chrono::steady_clock::now();
    const int status = xlsx::writeXlsxRows(file, rows);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const long peak = peakKiB();
    if (hostile)
        std::printf("hostile: %ld KiB file, sheet of %zu MiB of XML: status %d\n", fileBefore, held, status);
    else
        std::printf("append: %zu rows below %zu held rows (%ld KiB file): status %d, %ld KiB after\n", added,
                    held, fileBefore, status, fileKiB(file));
    std::printf("  %lld ms, peak memory %ld KiB more than before the append (%ld KiB)\n",
                static_cast<long long>(ms), peak - before, before);
    std::remove(file.c_str());
    rmdir(dir);
    return 0;
}
