#include "lib/big_int.h"

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace P4::Util {

namespace {

unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::logic_error(std::string("Unexpected character ") + c);
}

}  // namespace

// Digit by digit, a long literal costs the square of its length: each step
// multiplies the whole value so far. Instead the digits are read in groups
// that fit a machine word, and the groups are joined in pairs, pairs of
// pairs and so on, so that the big multiplications are few and balanced.
big_int cvtInt(const char *text, unsigned base) {
    std::vector<unsigned char> digits;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p != '_') digits.push_back(static_cast<unsigned char>(digitValue(*p)));
    if (base < 2) {
        big_int result = 0;
        for (unsigned char digit : digits) result = result * base + digit;
        return result;
    }

    // A group of `groupDigits` digits (each up to 15, as digits are not
    // checked against the base) stays below 16 * base^groupDigits <= 2^64.
    std::size_t groupDigits = 0;
    std::uint64_t groupBase = 1;
    while (groupBase <= (std::uint64_t(1) << 60) / base) {
        groupBase *= base;
        ++groupDigits;
    }

    // The groups, most significant first; only the first may be short.
    std::vector<big_int> groups;
    std::size_t first = digits.size() % groupDigits;
    if (first == 0 && !digits.empty()) first = groupDigits;
    for (std::size_t start = 0, length = first; start < digits.size();
         start += length, length = groupDigits) {
        std::uint64_t value = 0;
        for (std::size_t i = start; i < start + length; ++i) value = value * base + digits[i];
        groups.emplace_back(value);
    }
    if (groups.empty()) return 0;

    // Each pass joins neighbours from the least significant end, so every
    // right-hand part spans exactly as many digits as `scale` stands for.
    big_int scale = groupBase;
    while (groups.size() > 1) {
        std::size_t count = groups.size();
        std::size_t out = (count + 1) / 2;
        std::vector<big_int> joined(out);
        std::size_t i = count, j = out;
        while (i >= 2) {
            joined[--j] = groups[i - 2] * scale + groups[i - 1];
            i -= 2;
        }
        if (i == 1) joined[--j] = std::move(groups[0]);
        groups = std::move(joined);
        if (groups.size() > 1) scale *= scale;
    }
    return groups[0];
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
