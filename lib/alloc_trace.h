#ifndef LIB_ALLOC_TRACE_H_
#define LIB_ALLOC_TRACE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>

#include "lib/gc.h"

namespace P4 {

/// Counts allocations by call site (5 return addresses) and size while it
/// is the allocator's hook, and prints the sites that took the most memory.
class AllocTrace {
 public:
    struct backtrace {
        void *trace[5];
        explicit backtrace(void **stack) {
            for (int i = 0; i < 5; ++i) trace[i] = stack[i];
        }
        bool operator<(const backtrace &other) const {
            for (int i = 0; i < 5; ++i) {
                auto a = reinterpret_cast<uintptr_t>(trace[i]);
                auto b = reinterpret_cast<uintptr_t>(other.trace[i]);
                if (a != b) return a < b;
            }
            return false;
        }
    };

 private:
    std::map<backtrace, std::map<uint64_t, int>> data;
    alloc_trace_cb_t saved = {nullptr, nullptr};

 public:
    void clear() { data.clear(); }
    /// Becomes the allocator's hook, keeping the one it replaces.
    void start();
    /// Puts the kept hook back; an internal error when this trace was not
    /// the hook it removed.
    void stop();
    static void callback(void *data, void **stack, size_t size);
    void count(void **stack, size_t size);

    friend std::ostream &operator<<(std::ostream &out, const AllocTrace &trace);
};

/// libbacktrace callback of the report: one frame, as "file:line
/// (function) [address]" on a continuation line of the stream `stream`.
int bt_print_callback(void *stream, uintptr_t pc, const char *file, int line,
                      const char *function);

/// libbacktrace error callback of the report: raises an internal error.
void bt_error(void *, const char *message, int);

}  // namespace P4

#endif  // LIB_ALLOC_TRACE_H_
