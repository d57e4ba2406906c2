#ifndef LIB_STRINGIFY_H_
#define LIB_STRINGIFY_H_

#include <string>
#include <string_view>
#include <type_traits>

#include "lib/big_int.h"
#include "lib/cstring.h"

namespace P4::Util {

/// Conversions of basic values to interned strings. Absent texts (null
/// pointers, null cstrings) give "<nullptr>".
cstring toString(bool value);
cstring toString(const std::string &value);
cstring toString(const char *value);
cstring toString(cstring value);
cstring toString(std::string_view value);
/// As the standard stream writes a pointer (0x-prefixed hexadecimal).
cstring toString(const void *value);

/// Integers, as std::to_string writes them.
template <typename T,
          typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
cstring toString(T value) {
    return cstring(std::to_string(value));
}

/// `value` in P4 literal notation: a "-" for a negative value, then (for a
/// non-zero width) the width and "s" or "w", the base prefix ("0b", "0o",
/// none, "0x" for bases 2, 8, 10, 16) and the magnitude's digits. Any other
/// base is an internal failure.
cstring toString(const big_int &value, unsigned width = 0, bool sign = false,
                 unsigned base = 10);

/// The lower-case digit character of 0..15; anything else is an internal failure.
char DigitToChar(int digit);

}  // namespace P4::Util

#endif  // LIB_STRINGIFY_H_
