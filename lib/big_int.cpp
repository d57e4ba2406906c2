#include "lib/big_int.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace P4::Util {

big_int cvtInt(const char *text, unsigned base) {
    big_int result = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c == '_') {
            continue;
        } else {
            throw std::logic_error(std::string("Unexpected character ") + c);
        }
        result = result * base + digit;
    }
    return result;
}

big_int shift_left(const big_int &value, unsigned count) { return value << count; }

big_int shift_right(const big_int &value, unsigned count) {
    // Boost 1.74 truncates instead of flooring when a negative value spans
    // more than one limb, so negative values go through the complement:
    // floor(v / 2^n) == ~(~v >> n), and ~v is non-negative here.
    if (value >= 0) return value >> count;
    big_int complement = -value - 1;
    complement >>= count;
    return -complement - 1;
}

// Built in place: GCC 12 warns (wrongly) about Boost temporaries in the
// expression form.
big_int mask(unsigned count) {
    big_int result = 1;
    result <<= count;
    result -= 1;
    return result;
}

big_int maskFromSlice(unsigned high, unsigned low) {
    if (high < low) throw std::logic_error("wrong argument order in maskFromSlice");
    return mask(high + 1) - mask(low);
}

big_int ripBits(big_int &value, int count) {
    // The mask is built with a signed shift first, so a negative count
    // throws before `value` is touched.
    big_int result = 1;
    result <<= count;
    result -= 1;
    result &= value;
    value = shift_right(value, static_cast<unsigned>(count));
    return result;
}

big_int twosComplement(const big_int &value, unsigned width) {
    return value < 0 ? value + mask(width) + 1 : value;
}

OnesRun findOnes(const big_int &value) {
    if (value == 0) return {-1, -1, 0};
    // A negative value has an endless run of ones in two's complement.
    if (value < 0) throw std::logic_error("findOnes of a negative value");
    const int first = static_cast<int>(boost::multiprecision::lsb(value));
    int last = first;
    while (boost::multiprecision::bit_test(value, last + 1)) ++last;
    return {first, last, maskFromSlice(last, first)};
}

}  // namespace P4::Util

namespace P4 {

void dump(const big_int &value) {
    std::cout << value << " (";
    if (value >= 0)
        std::cout << "0x" << std::hex << value;
    else
        std::cout << "~0x" << std::hex << big_int(-value - 1);
    std::cout << std::dec << ")" << std::endl;
}

void dump(const big_int *value) { dump(*value); }

}  // namespace P4
