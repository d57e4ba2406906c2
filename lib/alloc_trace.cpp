/*
 * Runs an allocation profile from hook to report. Between start and stop the allocator's hook is
 * callback, which passes each call to count, and count tallies calls per size under the call stack
 * in data. operator<< takes the hook off, adds up the bytes per stack and prints the largest with
 * their frames, through libbacktrace where it is available and by address otherwise. Traces nest
 * like brackets, since each keeps the hook it replaced and has to put it back.
 */
#include "lib/alloc_trace.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <utility>
#include <vector>

#include "lib/backtrace_exception.h"
#include "lib/exceptions.h"
#include "lib/indent.h"
#include "lib/log.h"

#if QZM_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace P4 {

namespace {

// A byte count in at most four characters (value, then K, M, G or T).
void print_amount(std::ostream &out, uint64_t v) {
    struct Step {
        uint64_t limit, unit;
        bool tenths;
        char suffix;
    };
    // Each limit is the last value that still rounds to fit its format. 999499 gives 999K, but
    // 999500 would round to 1000K, so it falls to the next row and prints as 1.0M; likewise
    // 9949999 gives 9.9M and 9950000 gives 10M. The rows must stay in ascending order, and the
    // last accepts every value.
    static const Step steps[] = {
        {999499ULL, 1000ULL, false, 'K'},
        {9949999ULL, 1000000ULL, true, 'M'},
        {999499999ULL, 1000000ULL, false, 'M'},
        {9949999999ULL, 1000000000ULL, true, 'G'},
        {999499999999ULL, 1000000000ULL, false, 'G'},
        {9949999999999ULL, 1000000000000ULL, true, 'T'},
        {UINT64_MAX, 1000000000000ULL, false, 'T'},
    };
    if (v <= 9999) {
        out << std::setw(4) << v;
        return;
    }
    for (const auto &step : steps) {
        if (v > step.limit) continue;
        if (step.tenths) {
            uint64_t tenth = step.unit / 10;
            uint64_t t = v / tenth + (v % tenth >= tenth / 2);
            out << t / 10 << '.' << t % 10 << step.suffix;
        } else {
            uint64_t n = v / step.unit + (v % step.unit >= step.unit / 2);
            out << std::setw(3) << n << step.suffix;
        }
        return;
    }
}

// The report must not count its own allocations.
struct HookRemoved {
    alloc_trace_cb_t saved;
    HookRemoved() : saved(set_alloc_trace(nullptr, nullptr)) {}
    // Runs on exceptions too, so an error raised during the report still puts the hook back.
    ~HookRemoved() { set_alloc_trace(saved); }
};

struct IndentOnce {
    std::ostream &out;
    explicit IndentOnce(std::ostream &out) : out(out) { ++indent_t::getindent(out); }
    ~IndentOnce() { --indent_t::getindent(out); }
};

void new_line(std::ostream &out) {
    out << '\n' << std::flush;
    Log::Detail::OutputLogPrefix::indent(out);
}

// Returns a pointer into the given path, not a copy. Directories are tried in list order, not by
// their place in the path: "/src/lib/log.cpp" becomes "lib/log.cpp", while
// "/usr/include/c++/vector" matches none and loses everything up to and including "/include/".
const char *shorten(const char *file) {
    for (const char *dir : {"/frontends/", "/backends/", "/extensions/", "/lib/", "/ir/"})
        if (const char *at = std::strstr(file, dir)) return at + 1;
    if (const char *at = std::strstr(file, "/include/")) return at + std::strlen("/include/");
    return file;
}

}  // namespace

// Earlier counts stay in place, so several runs add up until clear() is called.
void AllocTrace::start() { saved = set_alloc_trace(callback, this); }

void AllocTrace::stop() {
    // The kept hook is back before the check can raise its error. Starting A, then B, and stopping
    // A first fails here, because the hook removed is B's.
    alloc_trace_cb_t removed = set_alloc_trace(saved);
    if (removed.fn != callback || removed.arg != this)
        INTERNAL_BUG("AllocTrace stopped when not running");
}

void AllocTrace::callback(void *data, void **stack, size_t size) {
    static_cast<AllocTrace *>(data)->count(stack, size);
}

// New entries start at zero: three calls of 16 bytes and one of 32 from one stack give {16: 3, 32:
// 1}. The key copies five pointers, so the stack array must hold at least five.
void AllocTrace::count(void **stack, size_t size) { ++data[backtrace(stack)][size]; }

int bt_print_callback(void *stream, uintptr_t pc, const char *file, int line,
                      const char *function) {
    auto &out = *static_cast<std::ostream *>(stream);
    new_line(out);
    out << (file ? shorten(file) : "??") << ":" << line;
    if (function) {
        char name[1024];
        out << " (" << frame_function_name(pc, function, name, sizeof name) << ")";
    }
    char hex[2 * sizeof(uintptr_t) + 1];
    std::snprintf(hex, sizeof hex, "%" PRIxPTR, pc);
    out << " [" << hex << "]";
    // Zero tells libbacktrace to go on, which matters when inlining yields several frames for one
    // address.
    return 0;
}

void bt_error(void *, const char *message, int) { INTERNAL_BUG("%s", message); }

std::ostream &operator<<(std::ostream &out, const AllocTrace &trace) {
    // Declared first and so destroyed last, after the vector below is gone. With this trace still
    // hooked, the report's allocations would change the map it is walking.
    HookRemoved no_hook;
    using Entry = std::pair<uint64_t, const decltype(trace.data)::value_type *>;
    std::vector<Entry> sites;
    uint64_t grand_total = 0;
    for (const auto &site : trace.data) {
        uint64_t total = 0;
        for (const auto &[size, calls] : site.second) total += size * uint64_t(calls);
        sites.emplace_back(total, &site);
        grand_total += total;
    }
    // Largest first, which lets the loop below stop at the first small site. Skipped sites still
    // count in the grand total.
    std::sort(sites.begin(), sites.end(),
              [](const Entry &a, const Entry &b) { return a.first > b.first; });
    create_global_backtrace_state(bt_error, &out);

    out << "Allocated a total of ";
    print_amount(out, grand_total);
    out << "B memory";
    for (const auto &[total, site] : sites) {
        if (total <= 999999) break;
        int64_t calls = 0;
        for (const auto &size_calls : site->second) calls += size_calls.second;
        new_line(out);
        out << "allocated ";
        print_amount(out, total);
        out << "B in " << calls << " calls" << " from:";
        IndentOnce nested(out);
        // The innermost address is the allocator's own caller; skip it.
        for (int i = 1; i < 5; ++i) {
            void *pc = site->first.trace[i];
            if (!pc) continue;  // the stack was shorter than 5 frames
            // A return address; its call is the byte before.
            uintptr_t call = reinterpret_cast<uintptr_t>(pc) - 1;
#if QZM_HAVE_LIBBACKTRACE
            if (global_backtrace_state) {
                backtrace_pcinfo(global_backtrace_state, call, bt_print_callback, bt_error, &out);
                continue;
            }
#endif
            bt_print_callback(&out, call, nullptr, 0, "??");
        }
    }
    return out;
}

}  // namespace P4
