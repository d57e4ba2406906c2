#ifndef LIB_BACKTRACE_EXCEPTION_H_
#define LIB_BACKTRACE_EXCEPTION_H_

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

struct backtrace_state;

namespace P4 {

/// The one libbacktrace state of the process, made on first use from the
/// executable's path and never freed. Null until then (and always null when
/// the build has no libbacktrace).
extern backtrace_state *global_backtrace_state;

/// Makes `global_backtrace_state` if it does not exist yet. `error` (may be
/// null) gets libbacktrace's complaints while the state is made.
void create_global_backtrace_state(void (*error)(void *data, const char *msg, int errnum),
                                   void *data);

/// Appends one line per captured frame to `text`: address, function name
/// and, when known, the source file and line on a second line.
void backtrace_fill_stacktrace(std::string &text, void *const *frames, int count);

/// The per-frame callback of `backtrace_fill_stacktrace`; `text` is the
/// std::string being built. Always goes on with the next frame.
int append_message(void *text, uintptr_t pc, const char *file, int line, const char *function);

/// The best function name for a return address: the demangled name from
/// the symboliser when libbacktrace knew a name at all, else libbacktrace's
/// `function`, else "??". `buf` receives the symboliser's text.
const char *frame_function_name(uintptr_t pc, const char *function, char *buf, int size);

namespace Detail {
/// Captures the calling stack, innermost first, starting at the caller of
/// this function. Returns the number of frames stored.
int capture_stack(void **frames, int max_frames);

/// Makes the stack capture walk the unwind tables instead of frame
/// pointers, which optimised code does not keep. Cheap after the first call.
void install_stack_unwinder();
}  // namespace Detail

/// A standard exception that remembers where it was raised; handlers of E
/// still catch it, and what() adds the symbolised stack to E's text.
template <class E>
class backtrace_exception : public E {
    void *backtrace_buffer[64];
    int backtrace_size;
    mutable std::string message;

 public:
    template <class... Args>
    explicit backtrace_exception(Args &&...args) : E(std::forward<Args>(args)...) {
        backtrace_size = Detail::capture_stack(backtrace_buffer, 64);
    }

    const char *what() const noexcept override {
        try {
            message = E::what();
            if (backtrace_size > 0)
                backtrace_fill_stacktrace(message, backtrace_buffer, backtrace_size);
            return message.c_str();
        } catch (...) {
            return E::what();
        }
    }
};

}  // namespace P4

#endif  // LIB_BACKTRACE_EXCEPTION_H_
