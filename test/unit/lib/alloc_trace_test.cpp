/*
 * Checks the text an AllocTrace streams out and how it takes over and gives back the allocation
 * hook. The report tests feed count() made-up stacks, turn the trace into a string with report(),
 * and compare the total line and the site lines that headers() picks out. The start and stop tests
 * work on the hook that set_alloc_trace swaps, which outlives a single trace object, so they have
 * to put it back themselves. The remaining tests call the two backtrace callbacks directly.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/alloc_trace.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

// Distinct fake call sites; the report only symbolises them.
void *site_a[5] = {reinterpret_cast<void *>(0x1000), reinterpret_cast<void *>(0x1010),
                   reinterpret_cast<void *>(0x1020), reinterpret_cast<void *>(0x1030),
                   reinterpret_cast<void *>(0x1040)};
void *site_b[5] = {reinterpret_cast<void *>(0x2000), reinterpret_cast<void *>(0x2010),
                   reinterpret_cast<void *>(0x2020), reinterpret_cast<void *>(0x2030),
                   reinterpret_cast<void *>(0x2040)};

std::string report(const AllocTrace &trace) {
    std::ostringstream out;
    out << trace;
    return out.str();
}

// The report's header lines of the listed sites, in order.
std::vector<std::string> headers(const std::string &text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    // rfind with position 0 matches only at the start of a line. The lower-case prefix also keeps
    // the "Allocated a total" line out.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("allocated ", 0) == 0) found.push_back(line);
    return found;
}

TEST(AllocTrace, EmptyReport) {
    AllocTrace trace;
    // Whole-string equality: no site line and no newline may follow the total. The number is
    // right-aligned in four columns, hence the extra spaces before 0.
    EXPECT_EQ(report(trace), "Allocated a total of    0B memory");
}

TEST(AllocTrace, SitesListedFromAMillionBytes) {
    struct Case {
        std::vector<size_t> sizes;
        // Four characters, padding included; the test adds "B memory" after it.
        const char *total;
        std::vector<std::string> listed;
    };
    // The cutoff applies to a site's summed bytes, not to single calls: 600000 + 600000 is listed.
    // It also looks at the exact sum, not the rounded text: 999999 prints as 1.0M yet is not
    // listed. Scaling starts where four digits run out, so 9999 stays plain and 10000 becomes "
    // 10K".
    const Case cases[] = {
        {{999999}, "1.0M", {}},
        {{1000000}, "1.0M", {"allocated 1.0MB in 1 calls from:"}},
        {{600000, 600000}, "1.2M", {"allocated 1.2MB in 2 calls from:"}},
        {{500000, 700000, 700000}, "1.9M", {"allocated 1.9MB in 3 calls from:"}},
        {{9999}, "9999", {}},
        {{10000}, " 10K", {}},
        {{2000000000}, "2.0G", {"allocated 2.0GB in 1 calls from:"}},
        {{500000000, 500000000}, "1.0G", {"allocated 1.0GB in 2 calls from:"}},
        {{5000000, 5000000, 5000000, 5000000, 5000000}, " 25M", {"allocated  25MB in 5 calls from:"}},
    };
    for (const auto &c : cases) {
        AllocTrace trace;
        // The same stack for each size, so the calls merge into one site entry.
        for (size_t size : c.sizes) trace.count(site_a, size);
        std::string text = report(trace);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind(std::string("Allocated a total of ") + c.total + "B memory", 0), 0u);
        EXPECT_EQ(headers(text), c.listed);
    }
}

TEST(AllocTrace, LargestSiteFirst) {
    AllocTrace trace;
    trace.count(site_a, 1500000);
    trace.count(site_b, 3000000);
    // Ten bytes do not change the rounded 3.0MB, but they raise the call count to 2, which shows
    // that small calls at a listed site still count.
    trace.count(site_b, 10);
    std::string text = report(trace);
    EXPECT_EQ(text.rfind("Allocated a total of 4.5MB memory", 0), 0u) << text;
    EXPECT_EQ(headers(text), (std::vector<std::string>{"allocated 3.0MB in 2 calls from:",
                                                        "allocated 1.5MB in 1 calls from:"}));
    trace.clear();
    EXPECT_EQ(report(trace), "Allocated a total of    0B memory");
}

TEST(AllocTrace, StopWithoutStart) {
    AllocTrace trace;
    try {
        trace.stop();
        // Reached only if stop() returned normally; it records a failure without throwing, so the
        // handler below is not involved.
        ADD_FAILURE() << "no internal error";
    } catch (const Util::CompilerBug &bug) {
        EXPECT_NE(std::string(bug.what()).find("AllocTrace stopped when not running"),
                  std::string::npos);
    }
    // Leaves no hook installed for later tests, whatever stop() did before it threw.
    set_alloc_trace(nullptr, nullptr);
}

// Does nothing, because the test only compares its address and allocations may reach it while it
// is installed.
void other_hook(void *, void **, size_t) {}

TEST(AllocTrace, StartAndStopRestoreTheHook) {
    int other_data = 0;
    alloc_trace_cb_t before = set_alloc_trace(other_hook, &other_data);
    AllocTrace trace;
    trace.start();
    trace.stop();
    // One call both restores the earlier hook and returns what stop() had left installed.
    // Restoring also ends the use of other_data before it goes out of scope.
    alloc_trace_cb_t now = set_alloc_trace(before);
    EXPECT_EQ(now.fn, other_hook);
    EXPECT_EQ(now.arg, &other_data);
}

void *escape(void *p) {
    // The empty asm takes the pointer as input and claims to touch memory, so the compiler must
    // treat the block as used and cannot drop the new/delete pair.
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

TEST(AllocTrace, CountsLiveAllocations) {
#if !QZM_GC
    GTEST_SKIP() << "the system allocator has no trace hook";
#endif
    AllocTrace trace;
    trace.start();
    // A count the compiler cannot see keeps the loop one call site (clang
    // unrolls a loop of five into five).
    volatile int times = 5;
    // Each block is freed before the next is made, yet 5 x 300000 = 1500000 bytes are expected: a
    // delete subtracts nothing. A single block would stay below the listing cutoff.
    for (int i = 0; i < times; ++i) delete[] static_cast<char *>(escape(new char[300000]));
    // Stopped before the report is built, so the report's own allocations are not traced.
    trace.stop();
    std::string text = report(trace);
    EXPECT_NE(text.find("allocated 1.5MB in 5 calls from:"), std::string::npos) << text;
}

TEST(AllocTrace, FrameLines) {
    struct Case {
        const char *file;
        const char *function;
        const char *expected;
    };
    // Address 0x10 names no symbol, so libbacktrace's name stands.
    const Case cases[] = {
        {"/home/u/src/frontends/p4/typeCheck.cpp", "f", "frontends/p4/typeCheck.cpp:7 (f) [10]"},
        {"/x/backends/veska/a.cpp", "f", "backends/veska/a.cpp:7 (f) [10]"},
        {"/x/extensions/e.cpp", "f", "extensions/e.cpp:7 (f) [10]"},
        {"/x/ir/lib/v.cpp", "f", "lib/v.cpp:7 (f) [10]"},  // directories in a fixed order
        {"/x/ir/node.cpp", "f", "ir/node.cpp:7 (f) [10]"},
        {"/usr/include/c++/12/bits/stl_map.h", "f", "c++/12/bits/stl_map.h:7 (f) [10]"},
        {"/tmp/other.cpp", "f", "/tmp/other.cpp:7 (f) [10]"},
        {nullptr, "f", "??:7 (f) [10]"},
        {"/x/lib/a.cpp", nullptr, "lib/a.cpp:7 [10]"},
    };
    for (const auto &c : cases) {
        std::ostringstream out;
        // libbacktrace ends its walk at a nonzero return, so 0 is needed to reach the next frame.
        EXPECT_EQ(bt_print_callback(&out, 0x10, c.file, 7, c.function), 0);
        EXPECT_EQ(out.str(), std::string("\n") + c.expected);
    }
}

TEST(AllocTrace, BacktraceErrorIsAnInternalError) {
    EXPECT_THROW(bt_error(nullptr, "no debug info", 0), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
