#ifndef LIB_CRASH_H_
#define LIB_CRASH_H_

#include <cstdint>
#include <ostream>

namespace P4 {

/// Installs the interrupt and crash handlers: SIGHUP, SIGINT, SIGQUIT and
/// SIGTERM end the process with 128 + the signal; a crash logs the signal,
/// the registers and the stack (log level 1 of this file) and ends it.
/// SIGPIPE is ignored from then on.
void setup_signals();

/// "function at file:line" for `address` in the program named by `text`
/// (the part before "(" of a stack-dump line; this executable when `text`
/// is null or has no "("), from a long-running addr2line child. Null when
/// unknown or when the child cannot be used. The text is overwritten by the
/// next call.
const char *addr2line(void *address, const char *text = nullptr);

/// Streams a number in lower-case hexadecimal with a field width and fill,
/// leaving the stream's fill and flags as they were.
struct hex {
    intptr_t val;
    int width;
    char fill;
    explicit hex(intptr_t v, int w = 0, char f = ' ') : val(v), width(w), fill(f) {}
    explicit hex(const void *p, int w = 0, char f = ' ')
        : val(reinterpret_cast<intptr_t>(p)), width(w), fill(f) {}
};

std::ostream &operator<<(std::ostream &out, const hex &h);

}  // namespace P4

#endif  // LIB_CRASH_H_
