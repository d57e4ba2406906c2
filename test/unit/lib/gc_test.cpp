#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lib/backtrace_exception.h"
#include "lib/gc.h"
#include "lib/log.h"

#if QZM_GC
#include <gc/gc.h>
#endif

// The C library's own allocator, beside the one the program installs.
extern "C" void *__libc_malloc(size_t);

namespace P4 {
namespace {

void fill(void *p, size_t n, unsigned char seed) {
    auto *bytes = static_cast<unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool holds(const void *p, size_t n, unsigned char seed) {
    const auto *bytes = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    return true;
}

// Keeps the compiler from dropping an allocation it can see unused.
void *escape(void *p) {
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

// Sizes that straddle the collector's small and large object classes.
const size_t sizes[] = {0, 1, 15, 16, 100, 2048, 4095, 4096, 70000, 1 << 20};

TEST(GcAllocation, MallocReallocFreeAndNewTogether) {
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        void *m = escape(std::malloc(size));
        ASSERT_NE(m, nullptr);
        fill(m, size, 1);
        auto *n = static_cast<char *>(escape(new char[size + 1]));
        fill(n, size + 1, 2);
        for (size_t to : {size * 3 + 10, size / 2 + 1}) {  // grow, then shrink
            size_t kept = std::min(size, to);
            m = std::realloc(m, to);
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(holds(m, kept, 1));
            fill(m, to, 1);
            size = to;
        }
        EXPECT_TRUE(holds(n, 1, 2));
        void *c = escape(std::calloc(size, 3));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::memcmp(c, std::string(size * 3, '\0').data(), size * 3), 0);
        std::free(m);
        delete[] n;
        std::free(c);
    }
    auto *strings = new std::vector<std::string>(1000, std::string(100, 'q'));
    strings->resize(5000, "r");
    EXPECT_EQ((*strings)[4999], "r");
    delete strings;
}

TEST(GcAllocation, ReallocOfNullAllocates) {
    void *p = std::realloc(nullptr, 40);
    ASSERT_NE(p, nullptr);
    fill(p, 40, 3);
    EXPECT_TRUE(holds(p, 40, 3));
    std::free(p);
}

TEST(GcAllocation, FreeOfNullDoesNothing) { std::free(nullptr); }

TEST(GcAllocation, CallocOverflowGivesNull) {
#if !QZM_GC
    // Replaced by valgrind or a sanitizer, the system allocator treats
    // these as faults of the program.
    GTEST_SKIP() << "an overflowing calloc is the collector's case";
#endif
    volatile size_t half = SIZE_MAX / 2 + 2;
    EXPECT_EQ(std::calloc(half, 2), nullptr);
    EXPECT_EQ(std::calloc(2, half), nullptr);
}

TEST(GcAllocation, ForeignBlocksGoBackToTheCLibrary) {
#if !QZM_GC
    // Replaced by valgrind or a sanitizer, the system allocator treats
    // these as faults of the program.
    GTEST_SKIP() << "only the collector hands blocks back to the C library";
#endif
    // Blocks the C library made itself (here directly; in real life before
    // the program's allocator took over, or through functions we do not
    // replace) must be resized and released by the C library.
    void *p = __libc_malloc(24);
    ASSERT_NE(p, nullptr);
    fill(p, 24, 4);
    p = std::realloc(p, 100000);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(holds(p, 24, 4));
    std::free(p);
    void *q = aligned_alloc(64, 128);  // not one of ours
    ASSERT_NE(q, nullptr);
    fill(q, 128, 5);
    q = std::realloc(q, 512);
    EXPECT_TRUE(holds(q, 128, 5));
    std::free(q);
}

TEST(GcAllocation, AlignedBlocksSurviveFreeAndRealloc) {
    // An aligned block may start inside the collector's object; releasing
    // it must release that object, not corrupt the heap.
    for (size_t align : {8, 16, 64, 256, 4096}) {
        SCOPED_TRACE(align);
        std::vector<void *> blocks;
        for (int i = 0; i < 200; ++i) {
            void *p = nullptr;
            ASSERT_EQ(posix_memalign(&p, align, 40 + i % 3), 0);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            fill(p, 40, static_cast<unsigned char>(i));
            blocks.push_back(p);
        }
        for (int i = 0; i < 200; i += 2) {
            blocks[i] = std::realloc(blocks[i], 300);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_TRUE(holds(blocks[i], 40, static_cast<unsigned char>(i)));
        }
        for (void *p : blocks) std::free(p);
        // Later blocks of nearby sizes must not overlap one another.
        std::vector<void *> later;
        for (int i = 0; i < 400; ++i) {
            later.push_back(std::malloc(40 + align));
            fill(later.back(), 40 + align, static_cast<unsigned char>(i));
        }
        for (int i = 0; i < 400; ++i)
            EXPECT_TRUE(holds(later[i], 40 + align, static_cast<unsigned char>(i))) << i;
        for (void *p : later) std::free(p);
    }
}

struct alignas(256) Wide {
    char bytes[300];
};

TEST(GcAllocation, AlignedNewAndDelete) {
    for (int i = 0; i < 100; ++i) {
        auto *one = new Wide;
        auto *many = new Wide[3];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 256, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 256, 0u);
        delete one;
        delete[] many;
    }
}

TEST(GcAllocation, ExhaustedMemory) {
#if !QZM_GC
    // Replaced by valgrind or a sanitizer, the system allocator treats
    // these as faults of the program.
    GTEST_SKIP() << "exhausting memory is the collector's case";
#endif
    setup_gc_logging();  // as main does; quiets the collector's warnings
    volatile size_t huge = SIZE_MAX - 4096;
    EXPECT_EQ(std::malloc(huge), nullptr);
    EXPECT_EQ(operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(operator new(huge, std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_THROW(escape(operator new(huge)), std::bad_alloc);
    try {
        escape(operator new[](huge, std::align_val_t(64)));
        ADD_FAILURE() << "no exception";
    } catch (const std::bad_alloc &e) {
#if QZM_GC
        EXPECT_NE(dynamic_cast<const backtrace_exception<std::bad_alloc> *>(&e), nullptr);
#endif
    }
}

#if QZM_GC
TEST(GcAllocation, EverythingComesFromTheCollector) {
    EXPECT_TRUE(GC_is_init_called());
    void *m = std::malloc(10);
    char *n = new char[10];
    std::string *s = new std::string(1000, 'x');
    EXPECT_TRUE(GC_is_heap_ptr(m));
    EXPECT_TRUE(GC_is_heap_ptr(n));
    EXPECT_TRUE(GC_is_heap_ptr(s->data()));
    std::free(m);
    delete[] n;
    delete s;
}

TEST(GcAllocation, SmallObjectsOfEverySizeAreWholeAndCleared) {
    // Each size comes whole, cleared (after a deletion of a written one
    // too) and apart from every other object, and keeps what is written
    // to it across collections.
    std::vector<std::pair<unsigned char *, size_t>> blocks;
    for (int round = 0; round < 3; ++round) {
        for (size_t size = 1; size <= 420; ++size) {
            auto *dropped = new unsigned char[size];
            std::memset(dropped, 0xa5, size);
            delete[] dropped;
            auto *p = new unsigned char[size];
            ASSERT_TRUE(GC_is_heap_ptr(p));
            ASSERT_GE(GC_size(p), size);
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " " << i;
            std::memset(p, int(size & 0xff), size);
            blocks.emplace_back(p, size);
        }
        GC_gcollect();
    }
    for (const auto &[p, size] : blocks)
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], size & 0xff) << size << " " << i;
    for (const auto &[p, size] : blocks) delete[] p;
}

// Set when the collector frees an object it still had to keep.
bool reclaimed[2];
void note_reclaimed(void *, void *flag) { *static_cast<bool *>(flag) = true; }

thread_local std::string *held_by_thread_local;

__attribute__((noinline)) void *held_object(bool *flag) {
    auto *s = new std::string(3000, 't');
    GC_register_finalizer(s, note_reclaimed, flag, nullptr, nullptr);
    return s;
}

TEST(GcAllocation, ThreadStorageKeepsObjectsAlive) {
    // Thread-local storage lies outside the memory the collector scans by
    // itself; what it points to must survive collections all the same.
    reclaimed[0] = reclaimed[1] = false;
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
    pthread_setspecific(key, held_object(&reclaimed[0]));
    held_by_thread_local = static_cast<std::string *>(held_object(&reclaimed[1]));
    for (int i = 0; i < 3; ++i) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    EXPECT_FALSE(reclaimed[0]);
    EXPECT_FALSE(reclaimed[1]);
    EXPECT_EQ(*static_cast<std::string *>(pthread_getspecific(key)), std::string(3000, 't'));
    EXPECT_EQ(*held_by_thread_local, std::string(3000, 't'));
    // Dropped from here on, without reporting.
    GC_register_finalizer(pthread_getspecific(key), nullptr, nullptr, nullptr, nullptr);
    GC_register_finalizer(held_by_thread_local, nullptr, nullptr, nullptr, nullptr);
    pthread_key_delete(key);
}

TEST(GcAllocation, CollectorAddsNoThreads) {
    GC_gcollect();
    int threads = 0;
    if (DIR *dir = opendir("/proc/self/task")) {
        while (dirent *entry = readdir(dir)) threads += entry->d_name[0] != '.';
        closedir(dir);
    }
    EXPECT_EQ(threads, 1);
}
#endif

struct Recorder {
    std::vector<size_t> sizes;
    std::vector<void *> first_frames;
    bool allocate_inside = false;
    static void hook(void *arg, void **frames, size_t size) {
        auto *self = static_cast<Recorder *>(arg);
        self->sizes.push_back(size);
        self->first_frames.push_back(frames[0]);
        if (self->allocate_inside) delete new std::string(500, 'h');
    }
};

TEST(GcAllocation, TraceHook) {
#if !QZM_GC
    GTEST_SKIP() << "the system allocator has no trace hook";
#endif
    Recorder rec;
    rec.sizes.reserve(100);
    rec.first_frames.reserve(100);
    rec.allocate_inside = true;
    alloc_trace_cb_t before = set_alloc_trace(Recorder::hook, &rec);
    void *m = escape(std::malloc(123));
    void *n = escape(new char[456]);
    void *c = escape(std::calloc(7, 11));
    alloc_trace_cb_t mine = set_alloc_trace(before);
    EXPECT_EQ(mine.fn, Recorder::hook);
    EXPECT_EQ(mine.arg, &rec);
    // Once per outer allocation; the hook's own allocations go unseen.
    EXPECT_EQ(rec.sizes, (std::vector<size_t>{123, 456, 77}));
    for (void *frame : rec.first_frames) EXPECT_NE(frame, nullptr);
    std::free(m);
    delete[] static_cast<char *>(n);
    std::free(c);
    void *after = escape(std::malloc(5));
    EXPECT_EQ(rec.sizes.size(), 3u);
    std::free(after);
}

TEST(GcAllocation, MemoryInUse) {
    std::vector<char> keep(1 << 20, 'k');
    escape(keep.data());  // else clang may leave the unused buffer unallocated
    size_t heap = 0;
    size_t in_use = gc_mem_inuse(&heap);
    EXPECT_GE(heap, in_use);
#if QZM_GC  // a replaced system allocator (valgrind, sanitizers) reports nothing
    EXPECT_GE(in_use, keep.size());
    EXPECT_GT(gc_mem_inuse(nullptr), 0u);
#endif
}

TEST(GcAllocationDeathTest, CollectionLogLine) {
#if !QZM_GC
    GTEST_SKIP() << "no collections without the collector";
#else
    EXPECT_EXIT(
        {
            setup_gc_logging();
            Log::addDebugSpec("gc:1");
            GC_gcollect();
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\*\\*\\*\\*\\*\\* GC called \\*\\*\\*\\*\\*\\* \\(heap size [0-9]+\\) cstring cache size "
        "[0-9]+ \\(count [0-9]+\\)");
#endif
}

}  // namespace
}  // namespace P4
