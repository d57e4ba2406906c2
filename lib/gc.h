#ifndef LIB_GC_H_
#define LIB_GC_H_

#include <cstddef>

namespace P4 {

/// The allocation-trace hook: `fn(arg, frames, size)` runs for every
/// allocation with the 5 innermost return addresses of its caller and the
/// requested size. A null `fn` means no hook.
struct alloc_trace_cb_t {
    void (*fn)(void *arg, void **frames, size_t size);
    void *arg;
};

/// Install a hook and return the one it replaces. Allocations made by the
/// hook itself are not reported. Without the collected heap (QZM_GC off)
/// the system allocator never calls the hook.
alloc_trace_cb_t set_alloc_trace(alloc_trace_cb_t cb);
alloc_trace_cb_t set_alloc_trace(void (*fn)(void *, void **, size_t), void *arg);

/// Called once by main: logs each collection at log level 1 of this file
/// and silences the collector's own warnings.
void setup_gc_logging();

/// Re-reads this file's log level; run whenever the log settings change.
void reset_gc_logging();

/// Bytes in use after a full collection; the heap size is stored through
/// `heap_size` when it is not null.
size_t gc_mem_inuse(size_t *heap_size = nullptr);

/// The size of the heap now, without a collection.
size_t gc_heap_size();

/// The bytes allocated since the last collection (0 without the collector).
size_t gc_bytes_since_collection();

/// Runs `fn(arg)` on a stack of its own of `stack_bytes` (and a guard of
/// `guard_bytes` below it) whose objects the collector sees, and returns
/// when it is done: with the collected heap the calling thread switches to
/// that stack, without it a thread of that stack size runs `fn`. False,
/// without running `fn`, when no such stack can be made.
bool run_on_own_stack(size_t stack_bytes, size_t guard_bytes, void (*fn)(void *), void *arg);

}  // namespace P4

#endif  // LIB_GC_H_
