// The process's allocator. With QZM_GC every allocation, the C library's
// included, comes from the collected heap: the global operators new and
// delete and the malloc family are replaced here. This file sits in an
// object library of its own so that static linking always keeps it.

#include "lib/gc.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "absl/base/optimization.h"
#include "absl/debugging/stacktrace.h"
#include "lib/backtrace_exception.h"
#include "lib/cstring.h"
#include "lib/log.h"

#if QZM_GC
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>

#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#ifndef GC_THREADS
// gc.h declares this only under GC_THREADS; the system's collector is a
// threaded build and has it.
extern "C" {
GC_API void GC_CALL GC_set_markers_count(unsigned);
}
#endif

// The C library's own allocator, for blocks it made before (or without) us.
extern "C" void __libc_free(void *);
extern "C" void *__libc_realloc(void *, size_t);
#else
#include <malloc.h>
#include <pthread.h>
#endif

namespace P4 {

namespace {

alloc_trace_cb_t trace_cb = {nullptr, nullptr};
int gc_logging_level = 0;

#if QZM_GC

// Set while the hook runs, so that the hook's own allocations go unreported.
bool tracing = false;
bool started_init = false;
bool done_init = false;

// How much the heap may grow between collections, as the collector's
// divisor of its live size: 1 while the heap is small, its default beyond.
constexpr unsigned small_heap_divisor = 1;
constexpr unsigned large_heap_divisor = 3;
bool rate_from_environment = false;
bool large_heap_rate = false;

// The heap the collector starts with. Even the smallest compile (the
// include files alone) allocates more than this; from the collector's own
// small start the heap fills and is marked again at each step of its
// growth. Below the size at which the driver collects between stages.
// GC_INITIAL_HEAP_SIZE in the environment overrides it.
constexpr size_t initial_heap = size_t(12) << 20;

// The bounds of the mapping that holds `addr`, read from /proc/self/maps
// without allocating. False when it cannot be found.
bool mapping_holding(uintptr_t addr, uintptr_t *lo, uintptr_t *hi) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    size_t have = 0;
    bool found = false;
    while (!found) {
        ssize_t n = read(fd, buf + have, sizeof buf - have);
        if (n <= 0) break;
        have += size_t(n);
        size_t start = 0;
        for (size_t i = 0; i < have && !found; ++i) {
            if (buf[i] != '\n') continue;
            // Each line starts "low-high " in hexadecimal.
            uintptr_t bounds[2] = {0, 0};
            int which = 0;
            for (size_t j = start; j < i && which < 2; ++j) {
                char c = buf[j];
                int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (digit >= 0)
                    bounds[which] = bounds[which] * 16 + uintptr_t(digit);
                else
                    ++which;
            }
            if (bounds[0] <= addr && addr < bounds[1]) {
                *lo = bounds[0];
                *hi = bounds[1];
                found = true;
            }
            start = i + 1;
        }
        std::memmove(buf, buf + start, have - start);
        have -= start;
        if (have == sizeof buf) have = 0;  // a line longer than the buffer
    }
    close(fd);
    return found;
}

// The byte the collector adds to every object while a pointer just past
// an object keeps it alive.
size_t extra_bytes = 1;

// Free lists of small objects, indexed by size in granules, taken from the
// collector in batches: the compiler allocates on one thread only, so the
// collector's own per-thread lists would only add a thread-local lookup
// and a call to every allocation. Being static data, the lists are roots:
// what they hold stays allocated until it is handed out.
void *small_objects[GC_TINY_FREELISTS];
constexpr size_t direct_granules = 4096 / GC_GRANULE_BYTES;
// A list head up to this is no object but the count of direct allocations
// the fast path keeps there, or empty (as GC_FAST_MALLOC_GRANS reads it).
constexpr uintptr_t largest_count = direct_granules + GC_TINY_FREELISTS + 1;
// Of each list, how many more objects were given back than handed out
// since: what a deletion may add to it.
constexpr unsigned max_waiting = 64;
unsigned waiting[GC_TINY_FREELISTS];

inline void *allocate(size_t size) {
    size_t granules = (size + GC_GRANULE_BYTES - 1 + extra_bytes) / GC_GRANULE_BYTES;
    void *p;
    GC_FAST_MALLOC_GRANS(p, granules, small_objects, direct_granules, GC_I_NORMAL, GC_malloc(size),
                         *static_cast<void **>(p) = nullptr);
    if (granules < GC_TINY_FREELISTS && waiting[granules] > 0) --waiting[granules];
    return p;
}

// Objects given back go to the front of their list, cleared as the
// collector hands objects out, while the list holds a batch and few are
// waiting there: most are short-lived working storage made again at once.
// Beyond that, and large objects or those of other kinds, go back to the
// collector, which can then free whole blocks for other sizes.
inline void release(void *p) {
    if (p == nullptr) return;
    size_t bytes = 0;
    int kind = GC_get_kind_and_size(p, &bytes);
    size_t granules = bytes / GC_GRANULE_BYTES;
    bool kept = kind == GC_I_NORMAL && granules > 0 && granules < GC_TINY_FREELISTS &&
                waiting[granules] < max_waiting &&
                reinterpret_cast<uintptr_t>(small_objects[granules]) > largest_count;
    if (!kept) {
        GC_free(p);
        return;
    }
    std::memset(p, 0, bytes);
    *static_cast<void **>(p) = small_objects[granules];
    small_objects[granules] = p;
    ++waiting[granules];
}

ABSL_ATTRIBUTE_NOINLINE void init() {
    started_init = true;
    // The main thread's control block and static thread-local storage were
    // set up by the dynamic loader in memory the collector does not scan;
    // pointers held there (pthread keys, thread_local objects, the thrown
    // exception) must keep their objects alive. Found before the collector
    // maps its own heap, which may end up right next to it.
    uintptr_t tls_lo = 0, tls_hi = 0;
    bool have_tls = mapping_holding(reinterpret_cast<uintptr_t>(pthread_self()), &tls_lo, &tls_hi);
    // The compiler is single-threaded; no parallel marker threads.
    GC_set_markers_count(1);
    // A pass makes a new version of much of the program while the old one
    // is still reachable, so most of each collection's marking finds live
    // data again. Letting the heap grow by its whole live size between
    // collections, instead of a third, halves their number; a heap past
    // `large_heap` goes back to the collector's own setting (see
    // `adapt_collection_rate`). GC_FREE_SPACE_DIVISOR in the environment
    // overrides both.
    rate_from_environment = std::getenv("GC_FREE_SPACE_DIVISOR") != nullptr;
    if (!rate_from_environment) GC_set_free_space_divisor(small_heap_divisor);
    GC_init();
    if (std::getenv("GC_INITIAL_HEAP_SIZE") == nullptr && GC_get_heap_size() < initial_heap)
        GC_expand_hp(initial_heap - GC_get_heap_size());
    extra_bytes = GC_get_all_interior_pointers() ? 1 : 0;
    for (auto &entry : small_objects) entry = reinterpret_cast<void *>(1);
    done_init = true;
    if (have_tls) GC_add_roots(reinterpret_cast<void *>(tls_lo), reinterpret_cast<void *>(tls_hi));
}

inline void init_once() {
    if (ABSL_PREDICT_FALSE(!done_init)) init();
}

struct TracingGuard {
    TracingGuard() { tracing = true; }
    ~TracingGuard() { tracing = false; }
};

// Called from the allocation functions only, so the frames to skip are
// this one and the allocation function's.
ABSL_ATTRIBUTE_NOINLINE void report_allocation(size_t size) {
    TracingGuard guard;
    void *frames[5] = {};
    absl::GetStackTrace(frames, 5, 2);
    trace_cb.fn(trace_cb.arg, frames, size);
    ABSL_BLOCK_TAIL_CALL_OPTIMIZATION();
}

inline void trace(size_t size) {
    if (ABSL_PREDICT_FALSE(trace_cb.fn != nullptr) && !tracing) report_allocation(size);
}

[[noreturn]] void throw_bad_alloc() { throw std::bad_alloc(); }

// The exception with its stack, raised by the library helper (ours, in
// backtrace_exception.cpp): instantiated here, its destructor would get our
// operator delete inlined, which a tool that replaces the allocator
// (valgrind) cannot redirect, and would free its block with GC_free.
[[noreturn]] void throw_bad_alloc_with_trace() { std::__throw_bad_alloc(); }

// Bootstrap blocks: what malloc hands out while GC_init itself allocates.
// Each is a private mapping with the requested size in front of the block.
// They are listed here so that they are recognised for certain, and never
// confused with blocks of the C library's allocator.
constexpr size_t kBootstrapHeader = 16;
constexpr int kMaxBootstrapBlocks = 256;
void *bootstrap_blocks[kMaxBootstrapBlocks];
int bootstrap_count = 0;

void *bootstrap_alloc(size_t size) {
    if (bootstrap_count == kMaxBootstrapBlocks || size > SIZE_MAX - kBootstrapHeader)
        return nullptr;
    void *map = mmap(nullptr, size + kBootstrapHeader, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    *static_cast<size_t *>(map) = size;
    void *block = static_cast<char *>(map) + kBootstrapHeader;
    bootstrap_blocks[bootstrap_count++] = block;
    return block;
}

int bootstrap_index(const void *block) {
    for (int i = 0; i < bootstrap_count; ++i)
        if (bootstrap_blocks[i] == block) return i;
    return -1;
}

size_t bootstrap_size(const void *block) {
    return *reinterpret_cast<const size_t *>(static_cast<const char *>(block) - kBootstrapHeader);
}

void bootstrap_release(void *block, int index) {
    bootstrap_blocks[index] = bootstrap_blocks[--bootstrap_count];
    munmap(static_cast<char *>(block) - kBootstrapHeader, bootstrap_size(block) + kBootstrapHeader);
}

// Moves a bootstrap block into `fresh` (null: the move failed and the old
// block stays as it is).
void *bootstrap_move(void *block, int index, void *fresh, size_t size) {
    if (!fresh) return nullptr;
    size_t old = bootstrap_size(block);
    std::memcpy(fresh, block, old < size ? old : size);
    bootstrap_release(block, index);
    return fresh;
}

// GC_realloc and GC_free want the start of an object; a block from
// GC_posix_memalign may start inside one.
void *heap_realloc(void *block, size_t size) {
    void *base = GC_base(block);
    if (base == block) return GC_realloc(block, size);
    if (!base) return nullptr;  // not a live object: nothing we may touch
    if (size == 0) {
        GC_free(base);
        return nullptr;
    }
    void *fresh = GC_malloc(size);
    if (!fresh) return nullptr;
    size_t available = GC_size(base) - (static_cast<char *>(block) - static_cast<char *>(base));
    std::memcpy(fresh, block, available < size ? available : size);
    GC_free(base);
    return fresh;
}

#endif  // QZM_GC

#if QZM_GC
void silent(char *, GC_word) {}

// Past this size a heap that may double between collections costs more
// memory than the marking it saves is worth.
constexpr size_t large_heap = size_t(320) << 20;

void adapt_collection_rate() {
    if (rate_from_environment || large_heap_rate) return;
    if (GC_get_heap_size() < large_heap) return;
    large_heap_rate = true;
    GC_set_free_space_divisor(large_heap_divisor);
}

void gc_callback() {
    adapt_collection_rate();
    if (gc_logging_level <= 0) return;
    // The collector holds its lock here: format without allocating.
    size_t count = 0;
    size_t footprint = cstring::cache_size(count);
    char line[192];
    int n = std::snprintf(line, sizeof line,
                          "****** GC called ****** (heap size %zu) cstring cache size %zu "
                          "(count %zu)\n",
                          static_cast<size_t>(GC_get_heap_size()), footprint, count);
    if (n > 0) std::clog.write(line, n < int(sizeof line) ? n : int(sizeof line) - 1);
    std::clog.flush();
}
#endif

}  // namespace

alloc_trace_cb_t set_alloc_trace(alloc_trace_cb_t cb) {
    // The hook's stacks come from the stack capture; make it work here.
    Detail::install_stack_unwinder();
    alloc_trace_cb_t previous = trace_cb;
    trace_cb = cb;
    return previous;
}

alloc_trace_cb_t set_alloc_trace(void (*fn)(void *, void **, size_t), void *arg) {
    return set_alloc_trace(alloc_trace_cb_t{fn, arg});
}

void reset_gc_logging() { gc_logging_level = LOGGING_LEVEL(); }

void setup_gc_logging() {
    reset_gc_logging();
    Log::Detail::addInvalidateCallback(reset_gc_logging);
#if QZM_GC
    GC_set_start_callback(gc_callback);
    GC_set_warn_proc(silent);
#endif
}

size_t gc_mem_inuse(size_t *heap_size) {
#if QZM_GC
    GC_gcollect();
    GC_word heap = 0, free_bytes = 0;
    GC_get_heap_usage_safe(&heap, &free_bytes, nullptr, nullptr, nullptr);
    if (heap_size) *heap_size = heap;
    return heap - free_bytes;
#else
    // The system allocator's own figures stand in for the heap.
    struct mallinfo2 info = mallinfo2();
    if (heap_size) *heap_size = info.arena + info.hblkhd;
    return info.uordblks + info.hblkhd;
#endif
}

size_t gc_heap_size() {
#if QZM_GC
    return GC_get_heap_size();
#else
    struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
#endif
}

size_t gc_bytes_since_collection() {
#if QZM_GC
    return GC_get_bytes_since_gc();
#else
    return 0;
#endif
}

#if QZM_GC

namespace {

// The collector runs single-threaded (no locks on its paths): the run
// switches the main thread to a stack of its own instead of starting a
// thread, and tells the collector where that stack ends.
struct StackSwitch {
    ucontext_t caller;
    ucontext_t callee;
    void (*fn)(void *);
    void *arg;
    char *stack;  // the lowest address of the stack, above the guard
    size_t size;
    struct GC_stack_base original;
};
StackSwitch *running_switch = nullptr;

void *set_stack_bottom(void *base) {
    GC_set_stackbottom(nullptr, static_cast<struct GC_stack_base *>(base));
    return nullptr;
}

void on_own_stack() {
    StackSwitch &run = *running_switch;
    // Set only once this stack is the one in use, so that a collection
    // always scans from the stack pointer up to its own stack's end.
    struct GC_stack_base own {};
    own.mem_base = run.stack + run.size;
    GC_call_with_alloc_lock(set_stack_bottom, &own);
    run.fn(run.arg);
    GC_call_with_alloc_lock(set_stack_bottom, &run.original);
    // Returning resumes the caller (the context's link).
}

// Prepares the running switch's context. Apart from the switch, and
// reading everything through the pointer after getcontext: to the
// compiler's eyes getcontext may return twice, which locals kept in
// registers would not survive.
ABSL_ATTRIBUTE_NOINLINE bool make_context() {
    if (getcontext(&running_switch->callee) != 0) return false;
    StackSwitch &run = *running_switch;
    run.callee.uc_stack.ss_sp = run.stack;
    run.callee.uc_stack.ss_size = run.size;
    run.callee.uc_link = &run.caller;
    makecontext(&run.callee, on_own_stack, 0);
    return true;
}

}  // namespace

bool run_on_own_stack(size_t stack_bytes, size_t guard_bytes, void (*fn)(void *), void *arg) {
    init_once();
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    guard_bytes = (guard_bytes + page - 1) / page * page;
    stack_bytes = (stack_bytes + page - 1) / page * page;
    if (stack_bytes > SIZE_MAX - guard_bytes) return false;
    size_t total = guard_bytes + stack_bytes;
    void *block = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (block == MAP_FAILED) return false;
    StackSwitch run{};
    run.fn = fn;
    run.arg = arg;
    run.stack = static_cast<char *>(block) + guard_bytes;
    run.size = stack_bytes;
    GC_get_my_stackbottom(&run.original);
    running_switch = &run;
    bool ran = (guard_bytes == 0 || mprotect(block, guard_bytes, PROT_NONE) == 0) &&
               make_context() && swapcontext(&run.caller, &run.callee) == 0;
    running_switch = nullptr;
    munmap(block, total);
    return ran;
}

#else

namespace {

struct OwnStackRun {
    void (*fn)(void *);
    void *arg;
};

void *run_own_stack(void *run) {
    auto *what = static_cast<OwnStackRun *>(run);
    what->fn(what->arg);
    return nullptr;
}

}  // namespace

bool run_on_own_stack(size_t stack_bytes, size_t guard_bytes, void (*fn)(void *), void *arg) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    OwnStackRun run{fn, arg};
    pthread_t thread;
    bool made = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                pthread_attr_setguardsize(&attr, guard_bytes) == 0 &&
                pthread_create(&thread, &attr, run_own_stack, &run) == 0;
    pthread_attr_destroy(&attr);
    if (made) pthread_join(thread, nullptr);
    return made;
}

#endif  // QZM_GC

}  // namespace P4

#if QZM_GC

using P4::init_once;
using P4::throw_bad_alloc;
using P4::throw_bad_alloc_with_trace;
using P4::trace;

[[gnu::noinline]] void *operator new(size_t size) {
    trace(size);
    init_once();
    void *p = P4::allocate(size);
    if (!p) throw_bad_alloc();
    return p;
}

[[gnu::noinline]] void *operator new[](size_t size) {
    trace(size);
    init_once();
    void *p = P4::allocate(size);
    if (!p) throw_bad_alloc();
    return p;
}

[[gnu::noinline]] void *operator new(size_t size, const std::nothrow_t &) noexcept {
    trace(size);
    init_once();
    return P4::allocate(size);
}

[[gnu::noinline]] void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    trace(size);
    init_once();
    return P4::allocate(size);
}

namespace {
inline void *aligned_alloc_or_null(size_t size, std::align_val_t alignment) {
    size_t align = static_cast<size_t>(alignment);
    void *p = nullptr;
    if (GC_posix_memalign(&p, align < 8 ? 8 : align, size) != 0) return nullptr;
    return p;
}
}  // namespace

[[gnu::noinline]] void *operator new(size_t size, std::align_val_t alignment) {
    trace(size);
    init_once();
    void *p = aligned_alloc_or_null(size, alignment);
    if (!p) throw_bad_alloc_with_trace();
    return p;
}

[[gnu::noinline]] void *operator new[](size_t size, std::align_val_t alignment) {
    trace(size);
    init_once();
    void *p = aligned_alloc_or_null(size, alignment);
    if (!p) throw_bad_alloc_with_trace();
    return p;
}

[[gnu::noinline]] void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    trace(size);
    init_once();
    return aligned_alloc_or_null(size, alignment);
}

[[gnu::noinline]] void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    trace(size);
    init_once();
    return aligned_alloc_or_null(size, alignment);
}

// Out of line, so that a tool that replaces the allocator replaces every
// call of them.
[[gnu::noinline]] void operator delete(void *p) noexcept { P4::release(p); }
[[gnu::noinline]] void operator delete(void *p, size_t) noexcept { P4::release(p); }
[[gnu::noinline]] void operator delete[](void *p) noexcept { P4::release(p); }
[[gnu::noinline]] void operator delete[](void *p, size_t) noexcept { P4::release(p); }

// An aligned block may begin inside the collector's object.
[[gnu::noinline]] void operator delete(void *p, std::align_val_t) noexcept { GC_free(GC_base(p)); }
[[gnu::noinline]] void operator delete(void *p, size_t, std::align_val_t) noexcept { GC_free(GC_base(p)); }
[[gnu::noinline]] void operator delete[](void *p, std::align_val_t) noexcept { GC_free(GC_base(p)); }
[[gnu::noinline]] void operator delete[](void *p, size_t, std::align_val_t) noexcept { GC_free(GC_base(p)); }

extern "C" {

void *malloc(size_t size) {
    using namespace P4;
    if (!done_init) {
        if (started_init) return bootstrap_alloc(size);
        init();
    }
    trace(size);
    return GC_malloc(size);
}

void *realloc(void *block, size_t size) {
    using namespace P4;
    if (!done_init) {
        if (started_init) {
            if (!block) return bootstrap_alloc(size);
            int index = bootstrap_index(block);
            if (index < 0) return __libc_realloc(block, size);
            return bootstrap_move(block, index, bootstrap_alloc(size), size);
        }
        init();
    }
    trace(size);
    if (!block) return GC_malloc(size);
    if (GC_is_heap_ptr(block)) return heap_realloc(block, size);
    int index = bootstrap_index(block);
    if (index < 0) return __libc_realloc(block, size);  // the C library's own block
    return bootstrap_move(block, index, GC_malloc(size), size);
}

void *calloc(size_t count, size_t size) {
    using namespace P4;
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) return nullptr;
    void *p;
    if (done_init) {
        trace(total);
        p = GC_malloc(total);
    } else {
        p = realloc(nullptr, total);
    }
    if (p) std::memset(p, 0, total);
    return p;
}

int posix_memalign(void **out, size_t alignment, size_t size) {
    using namespace P4;
    // Nothing aligns memory for the collector while it starts.
    if (started_init && !done_init) return ENOMEM;
    init_once();
    trace(size);
    return GC_posix_memalign(out, alignment, size);
}

void free(void *p) {
    using namespace P4;
    if (!p) return;
    if (done_init && GC_is_heap_ptr(p)) {
        GC_free(GC_base(p));
        return;
    }
    // Bootstrap blocks stay mapped; anything else is the C library's.
    if (bootstrap_index(p) < 0) __libc_free(p);
}

}  // extern "C"

#endif  // QZM_GC
