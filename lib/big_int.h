#ifndef LIB_BIG_INT_H_
#define LIB_BIG_INT_H_

#include <boost/multiprecision/cpp_int.hpp>

namespace P4 {

/// Arbitrary-precision signed integer of P4 constants.
using big_int = boost::multiprecision::cpp_int;

}  // namespace P4

namespace P4::Util {

/// Value of literal digits (prefixes already removed); "_" separators are
/// skipped and a digit is not checked against the base.
big_int cvtInt(const char *text, unsigned base);

/// value * 2^count.
big_int shift_left(const big_int &value, unsigned count);
/// floor(value / 2^count), also for negative values of any size.
big_int shift_right(const big_int &value, unsigned count);

/// 2^count - 1.
big_int mask(unsigned count);
/// A negative `value` as its two's complement on `width` bits; any other
/// value unchanged.
big_int twosComplement(const big_int &value, unsigned width);
/// Bits low..high (both included) set; throws std::logic_error if high < low.
big_int maskFromSlice(unsigned high, unsigned low);

/// Returns the `count` low bits of `value` and shifts them out of it.
/// A negative count throws std::out_of_range with `value` unchanged.
big_int ripBits(big_int &value, int count);

/// The lowest run of consecutive one bits of a non-negative value.
struct OnesRun {
    int firstBit;  ///< -1 for the value 0
    int lastBit;   ///< -1 for the value 0
    big_int runMask;
};
OnesRun findOnes(const big_int &value);

}  // namespace P4::Util

namespace P4 {
/// Debugging aids: "value (0xhex)" on standard output.
void dump(const big_int &value);
void dump(const big_int *value);
}  // namespace P4

#endif  // LIB_BIG_INT_H_
