// What loading and unloading the library prints and whether exit is clean.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {
struct ChildRun {
    int status;
    std::string out;
};
ChildRun RunChild(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    ChildRun run{-1, {}};
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    run.status = pclose(pipe);
    return run;
}
ChildRun Child(const char* mode) {
    // The child leaves its simulator running on purpose, past the library's
    // unload; ThreadSanitizer would count its threads as leaked.
    return RunChild(std::string("TSAN_OPTIONS=\"${TSAN_OPTIONS:-}:report_thread_leaks=0\" ") +
                    TSL_UNLOAD_CHILD + " " + mode);
}
size_t Count(const std::string& out, const std::string& text) {
    size_t count = 0;
    for (size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) ++count;
    return count;
}
size_t JoinLines(const std::string& out) {
    return Count(out, "join thread ");
}
}  // namespace

TEST(Unload, PoolNeverUsedPrintsNothing) {
    ChildRun run = Child("idle");
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(0u, JoinLines(run.out));
}

// Joined, not let go: every worker that ran an event callback has ended
// when the process ends.
TEST(Unload, UsedPoolJoinsSixteenWorkers) {
    ChildRun run = Child("events");
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(16u, JoinLines(run.out));
    EXPECT_GT(Count(run.out, "worker started"), 0u) << run.out;
    EXPECT_EQ(Count(run.out, "worker started"), Count(run.out, "worker ended")) << run.out;
}

// A transfer still running at unload feeds the pool and the logger to its
// end: it has ended before they stop.
TEST(Unload, RunningTransferEndsBeforeThePoolStops) {
    ChildRun run = Child("events");
    EXPECT_EQ(0, run.status) << run.out;
    const size_t ended = run.out.find("transfer thread ended");
    ASSERT_NE(std::string::npos, ended) << run.out;
    EXPECT_LT(ended, run.out.find("join thread ")) << run.out;
}

TEST(Unload, CleanExitWithDevicesLoggedIn) {
    for (int i = 0; i < 5; ++i) {
        ChildRun run = Child("login");
        ASSERT_EQ(0, run.status) << run.out;
    }
}

// A host that loads the library by hand and closes it while a login, its
// events and an asynchronous export are running: the close ends them all
// (nothing calls back once dlclose has returned), the library leaves the
// process, and the next load starts afresh (its login is again the first
// request its counter numbers).
TEST(Unload, DlcloseEndsEverythingAndUnmapsTheLibrary) {
    const std::string target = "/tmp/tsl_dlopen_" + std::to_string(getpid()) + ".cfg";
    // The library never frees its process-wide services (the pool, the
    // payload cipher, discovery), so that a thread reaching one late finds it
    // stopped; once the library is unmapped nothing points at them, which
    // LeakSanitizer would report as a leak of each load.
    ChildRun run = RunChild(std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ") +
                            TSL_DLOPEN_CHILD + " " + TSL_LIBRARY_FILE + " " + target);
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(32u, JoinLines(run.out)) << "each close stops the pool\n" << run.out;
    std::istringstream lines(run.out);
    std::string line;
    int rounds = 0;
    while (std::getline(lines, line)) {
        int round = 0, closed = -1, mapped = -1, late = -1;
        unsigned identity = 0;
        if (std::sscanf(line.c_str(), "round %d: dlclose %d, mapped %d, calls after %d, login identity %u",
                        &round, &closed, &mapped, &late, &identity) != 5)
            continue;
        ++rounds;
        SCOPED_TRACE(line);
        EXPECT_EQ(0, closed);
        EXPECT_EQ(0, mapped) << "the library stayed loaded";
        EXPECT_EQ(0, late) << "called back after dlclose returned";
        EXPECT_EQ(0u, identity) << "the load did not start afresh";
    }
    EXPECT_EQ(2, rounds) << run.out;
    EXPECT_NE(0, access(target.c_str(), F_OK)) << "the stopped export left a file";
    std::remove(target.c_str());
}

// What the test above shows for the paths it takes, for every object of the
// library: none registers a thread-local destructor, which would keep the
// library loaded for as long as the thread that ran it lives.
TEST(Unload, NoThreadLocalOfTheLibraryHasADestructor) {
    ChildRun run = RunChild(std::string("nm -D --undefined-only ") + TSL_LIBRARY_FILE);
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("GLIBC")) << "no symbols read:\n" << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("__cxa_thread_atexit")) << run.out;
}
