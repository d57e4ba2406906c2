#include "lib/backtrace_exception.h"

#include <unwind.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <new>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "absl/base/optimization.h"
#include "absl/debugging/stacktrace.h"
#include "absl/debugging/symbolize.h"
#include "lib/exename.h"

#if QZM_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace P4 {

backtrace_state *global_backtrace_state = nullptr;

namespace {

void ignore_backtrace_error(void *, const char *, int) {}

// Captured entries are return addresses; the call that made each frame sits
// one byte earlier. Looking up the return address itself would name the
// following function when the call is the last instruction of a function,
// which is just what a throw site (a call that never returns) is.
uintptr_t call_site(const void *return_address) {
    return reinterpret_cast<uintptr_t>(return_address) - 1;
}

struct UnwindWalk {
    void **pcs;
    int *sizes;
    int max_depth;
    int skip;
    int count;
};

_Unwind_Reason_Code unwind_step(_Unwind_Context *context, void *arg) {
    auto *walk = static_cast<UnwindWalk *>(arg);
    uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0) return _URC_END_OF_STACK;
    if (walk->skip > 0) {
        --walk->skip;
        return _URC_NO_REASON;
    }
    if (walk->count >= walk->max_depth) return _URC_END_OF_STACK;
    if (walk->sizes) walk->sizes[walk->count] = 0;
    walk->pcs[walk->count++] = reinterpret_cast<void *>(ip);
    return _URC_NO_REASON;
}

// The unwinder behind absl::GetStackTrace. The default one follows frame
// pointers, which our optimised code does not keep, and so finds nothing;
// the unwind tables are always there. The walk starts at this function,
// then the absl entry point: `skip_count` already counts this frame, and
// one more is the absl frame.
ABSL_ATTRIBUTE_NOINLINE int table_unwinder(void **pcs, int *sizes, int max_depth, int skip_count,
                                           const void *uc, int *min_dropped_frames) {
    if (uc != nullptr)  // a signal context: only the default walker can use it
        return absl::DefaultStackUnwinder(pcs, sizes, max_depth, skip_count, uc,
                                          min_dropped_frames);
    UnwindWalk walk{pcs, sizes, max_depth, skip_count + 1, 0};
    _Unwind_Backtrace(unwind_step, &walk);
    if (min_dropped_frames) *min_dropped_frames = 0;
    ABSL_BLOCK_TAIL_CALL_OPTIMIZATION();
    return walk.count;
}

}  // namespace

void create_global_backtrace_state(void (*error)(void *data, const char *msg, int errnum),
                                   void *data) {
#if QZM_HAVE_LIBBACKTRACE
    if (global_backtrace_state) return;
    // libbacktrace calls the error callback without testing it.
    if (!error) error = ignore_backtrace_error;
    global_backtrace_state = backtrace_create_state(exename(nullptr), 1, error, data);
#else
    (void)error;
    (void)data;
#endif
}

const char *frame_function_name(uintptr_t pc, const char *function, char *buf, int size) {
    if (!function) return "??";
    if (absl::Symbolize(reinterpret_cast<const void *>(pc), buf, size)) return buf;
    return function;
}

int append_message(void *text, uintptr_t pc, const char *file, int line, const char *function) {
    auto &out = *static_cast<std::string *>(text);
    char hex[2 * sizeof(uintptr_t) + 1];
    std::snprintf(hex, sizeof hex, "%jx", static_cast<uintmax_t>(pc));
    char name[1024];
    out += "\n  0x";
    out += hex;
    out += " ";
    out += frame_function_name(pc, function, name, sizeof name);
    if (file) {
        out += "\n    ";
        out += file;
        out += ":";
        out += std::to_string(line);
    }
    return 0;
}

void backtrace_fill_stacktrace(std::string &text, void *const *frames, int count) {
#if QZM_HAVE_LIBBACKTRACE
    create_global_backtrace_state(nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        if (global_backtrace_state)
            backtrace_pcinfo(global_backtrace_state, call_site(frames[i]), append_message,
                             ignore_backtrace_error, &text);
        else
            append_message(&text, call_site(frames[i]), nullptr, 0, nullptr);
    }
#else
    // No line tables: the symboliser alone names the function.
    for (int i = 0; i < count; ++i) append_message(&text, call_site(frames[i]), nullptr, 0, "??");
#endif
}

namespace Detail {

void install_stack_unwinder() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    absl::SetStackUnwinder(table_unwinder);
}

ABSL_ATTRIBUTE_NOINLINE int capture_stack(void **frames, int max_frames) {
    install_stack_unwinder();
    int count = absl::GetStackTrace(frames, max_frames, 1);
    ABSL_BLOCK_TAIL_CALL_OPTIMIZATION();
    return count;
}

}  // namespace Detail

}  // namespace P4

// Our own versions of libstdc++'s throw helpers. The executable exports
// them, so the library's inline code, its templates and the shared library
// itself all raise exceptions that know where they came from.
namespace std {

void __throw_bad_alloc() { throw P4::backtrace_exception<std::bad_alloc>(); }

void __throw_bad_cast() { throw P4::backtrace_exception<std::bad_cast>(); }

void __throw_bad_function_call() { throw P4::backtrace_exception<std::bad_function_call>(); }

void __throw_invalid_argument(const char *message) {
    throw P4::backtrace_exception<std::invalid_argument>(message);
}

void __throw_length_error(const char *message) {
    throw P4::backtrace_exception<std::length_error>(message);
}

void __throw_logic_error(const char *message) {
    throw P4::backtrace_exception<std::logic_error>(message);
}

void __throw_out_of_range(const char *message) {
    throw P4::backtrace_exception<std::out_of_range>(message);
}

void __throw_out_of_range_fmt(const char *format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw P4::backtrace_exception<std::out_of_range>(message);
}

void __throw_regex_error(regex_constants::error_type code) {
    throw P4::backtrace_exception<std::regex_error>(code);
}

void __throw_system_error(int number) {
    throw P4::backtrace_exception<std::system_error>(std::error_code(number, std::generic_category()));
}

}  // namespace std
