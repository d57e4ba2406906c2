/*
 * Checks the big-integer helpers in Util, the bitwise operators on big_int and the dump functions,
 * using hand-worked tables and, for wide values, results recomputed by slower arithmetic. The
 * reference side lives in the small functions at the top: floorShift rebuilds a right shift from
 * division, while commonWidth, toTwos and fromTwos are chained to redo a bitwise operation on
 * non-negative numbers. sampleValues feeds both the shift test and the bitwise test. The random
 * engines use fixed seeds, so a failure repeats with the same inputs.
 */
#include "lib/big_int.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <stdexcept>
#include <string>

namespace P4 {
namespace {

big_int pow2(unsigned n) { return big_int(1) << n; }

// Sound results, computed without the library's shifts or bitwise operators
// on negative values.
big_int floorShift(const big_int &v, unsigned n) {
    // Division truncates toward zero, so a negative value with a remainder needs one more step
    // down. For v = -3, n = 1: d = 2, q = -1, and q * d = -2 differs from -3, so q becomes -2. For
    // -4 the division is exact and q stays -2.
    big_int d = pow2(n);
    big_int q = v / d;  // truncates
    if (v < 0 && q * d != v) q -= 1;
    return q;
}

// Two's complement in a width wide enough for both operands.
unsigned commonWidth(const big_int &a, const big_int &b) {
    // msb() is undefined for zero and refuses negative numbers, hence the zero test and abs().
    // Adding 3 turns the index of the top bit into a length, then leaves room for a sign bit and a
    // spare: 5 has msb 2 and gets width 5. Two zeros leave the minimum of 2.
    unsigned w = 2;
    for (const big_int *x : {&a, &b})
        if (*x != 0) w = std::max<unsigned>(w, boost::multiprecision::msb(abs(*x)) + 3);
    return w;
}
// Maps a negative value to its unsigned two's-complement pattern: -3 in width 4 becomes -3 + 16 =
// 13, binary 1101. The width must hold the sign bit as well, which commonWidth provides for.
big_int toTwos(const big_int &v, unsigned w) { return v < 0 ? v + pow2(w) : v; }
// Inverse of toTwos: bit w - 1 is the sign, so 13 in width 4 has bit 3 set and comes back as 13 -
// 16 = -3.
big_int fromTwos(const big_int &v, unsigned w) {
    return boost::multiprecision::bit_test(v, w - 1) ? v - pow2(w) : v;
}

// Values around limb boundaries, both signs.
std::vector<big_int> sampleValues() {
    std::vector<big_int> values;
    std::mt19937_64 rng(12345);
    // Ten widths, three deltas and two signs give 60 boundary values ahead of the random ones.
    // Zero is among them, from pow2(0) - 1.
    for (unsigned bits : {0u, 1u, 7u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (int delta : {-1, 0, 1}) {
            big_int v = pow2(bits) + delta;
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (int i = 0; i < 200; ++i) {
        big_int v = 0;
        // rng() % 4 is drawn once, so the body runs one to four times and builds up to 256 bits.
        // The value stays non-negative while it is shifted; the sign is applied only when it is
        // stored.
        for (int limbs = static_cast<int>(rng() % 4); limbs >= 0; --limbs) v = (v << 64) + rng();
        values.push_back(i % 2 ? v : big_int(-v));
    }
    return values;
}

TEST(BigInt, CvtIntDigits) {
    struct Case {
        const char *text;
        unsigned base;
        big_int expected;
    } cases[] = {
        {"1_000", 10, 1000},
        {"ff", 16, 255},
        {"FF", 16, 255},
        {"aBcD", 16, 0xabcd},
        {"777", 8, 511},
        {"1010", 2, 10},
        {"__", 10, 0},
        {"", 10, 0},
        {"9", 8, 9},  // digits are not checked against the base
        {"ffffffffffffffffffffffffffffffffffffffff", 16, pow2(160) - 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Util::cvtInt(c.text, c.base), c.expected) << c.text << " base " << c.base;
}

// Long digit strings of every base, of lengths around the sizes in which
// digits are grouped and joined, with underscores, with digits above the
// base, and with the characters of their base; each value is checked against
// one computed a digit at a time.
TEST(BigInt, CvtIntLongDigitStrings) {
    const char alphabet[] = "0123456789abcdefABCDEF";
    std::mt19937_64 rng(2026);
    for (unsigned base : {2u, 8u, 10u, 16u}) {
        for (std::size_t length : {1u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 36u, 37u, 59u,
                                   60u, 61u, 120u, 121u, 1000u, 4097u}) {
            for (bool anyDigit : {false, true}) {
                std::string text;
                big_int expected = 0;
                for (std::size_t i = 0; i < length; ++i) {
                    if (rng() % 7 == 0) text += '_';
                    // The first ten characters of the alphabet are the decimal digits, so a limit
                    // equal to the base keeps the digits legal. Base 16 needs all 22 characters
                    // because its letters occur in both cases; anyDigit opens the same range to
                    // the smaller bases.
                    unsigned limit = anyDigit || base == 16 ? 22 : base;
                    char c = alphabet[rng() % limit];
                    // Relies on ASCII order: digits, then capitals, then small letters. The + 10
                    // belongs to the letter branch alone, so 'c' gives 2 + 10 = 12 and '7' gives
                    // 7.
                    unsigned digit = c <= '9' ? c - '0' : (c <= 'F' ? c - 'A' : c - 'a') + 10;
                    text += c;
                    // An oversized digit keeps its full value here: "1f" in base 10 is 1 * 10 + 15
                    // = 25.
                    expected = expected * base + digit;
                }
                EXPECT_EQ(Util::cvtInt(text.c_str(), base), expected)
                    << text << " base " << base;
            }
        }
        // A string of 5000 copies of the highest digit equals base^5000 - 1, as 999 is 10^3 - 1.
        // That makes carries run the whole length of the number.
        std::string nines(5000, base == 16 ? 'f' : static_cast<char>('0' + base - 1));
        big_int all = 1;
        for (std::size_t i = 0; i < nines.size(); ++i) all *= base;
        EXPECT_EQ(Util::cvtInt(nines.c_str(), base), all - 1) << "base " << base;
    }
}

TEST(BigInt, CvtIntRejectsOtherCharacters) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"12x", "Unexpected character x"},
        {"-1", "Unexpected character -"},
        {"1 2", "Unexpected character  "},
        {"0x10", "Unexpected character x"},
    };
    for (const auto &c : cases) {
        try {
            Util::cvtInt(c.text, 10);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure without
            // returning, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(BigInt, Masks) {
    EXPECT_EQ(Util::mask(0), 0);
    EXPECT_EQ(Util::mask(1), 1);
    EXPECT_EQ(Util::mask(64), pow2(64) - 1);
    EXPECT_EQ(Util::mask(65), pow2(65) - 1);
    // The arguments are the high and the low bit, both inclusive: bits 7 to 4 give 0xF0, which is
    // 240. Equal arguments select a single bit.
    EXPECT_EQ(Util::maskFromSlice(7, 4), 240);
    EXPECT_EQ(Util::maskFromSlice(3, 3), 8);
    EXPECT_EQ(Util::maskFromSlice(0, 0), 1);
    EXPECT_EQ(Util::maskFromSlice(130, 64), pow2(131) - pow2(64));
    try {
        Util::maskFromSlice(3, 4);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "wrong argument order in maskFromSlice");
    }
}

TEST(BigInt, ShiftsOfSmallValues) {
    // Right shifts round toward minus infinity: -3 / 2 is -1.5 and gives -2, where truncation
    // would give -1. For the same reason -1 stays -1 at whatever count the loop below uses.
    EXPECT_EQ(Util::shift_right(-3, 1), -2);
    EXPECT_EQ(Util::shift_right(3, 1), 1);
    EXPECT_EQ(Util::shift_right(-4, 1), -2);
    EXPECT_EQ(Util::shift_left(-3, 2), -12);
    EXPECT_EQ(Util::shift_left(5, 0), 5);
    EXPECT_EQ(Util::shift_right(-5, 0), -5);
    for (unsigned n : {1u, 63u, 64u, 65u, 1000u}) EXPECT_EQ(Util::shift_right(-1, n), -1) << n;
    EXPECT_EQ(Util::shift_right(5, 1000), 0);
}

// Boost 1.74 truncates right shifts of negative multi-limb values; these
// are cases where it gets them wrong.
TEST(BigInt, ShiftRightFloorsWideNegatives) {
    // The extra -1 leaves a tiny remainder in the lowest limb, and that alone must push the result
    // down: -(2^100 + 1) / 2^99 is just below -2, so the floor is -3.
    EXPECT_EQ(Util::shift_right(-pow2(64) - 1, 64), -2);
    EXPECT_EQ(Util::shift_right(-pow2(100) - 1, 99), -3);
    EXPECT_EQ(Util::shift_right(-pow2(64), 64), -1);
    EXPECT_EQ(Util::shift_right(-pow2(200) + 1, 1), -pow2(199));
    for (const big_int &v : sampleValues()) {
        // A count of 300 exceeds the widest sample, so the result must collapse to 0 or, for a
        // negative value, to -1.
        for (unsigned n : {0u, 1u, 7u, 63u, 64u, 65u, 128u, 300u}) {
            EXPECT_EQ(Util::shift_right(v, n), floorShift(v, n)) << v << " >> " << n;
            EXPECT_EQ(Util::shift_left(v, n), v * pow2(n)) << v << " << " << n;
        }
    }
}

// The rest of the compiler applies &, | and ^ to negative big_int values
// directly and relies on two's-complement semantics of unbounded width.
TEST(BigInt, LibraryBitwiseIsTwosComplement) {
    auto values = sampleValues();
    // Pairs grow with the square of the list. The first 120 values hold the 60 boundary values and
    // 60 random ones, which makes 14400 pairs.
    values.resize(std::min<size_t>(values.size(), 120));
    for (const big_int &a : values) {
        for (const big_int &b : values) {
            unsigned w = commonWidth(a, b);
            big_int ta = toTwos(a, w), tb = toTwos(b, w);
            ASSERT_EQ(a & b, fromTwos(ta & tb, w)) << a << " & " << b;
            ASSERT_EQ(a | b, fromTwos(ta | tb, w)) << a << " | " << b;
            ASSERT_EQ(a ^ b, fromTwos(ta ^ tb, w)) << a << " ^ " << b;
        }
    }
}

TEST(BigInt, RipBits) {
    struct Case {
        big_int value;
        int count;
        big_int bits, rest;
    } cases[] = {
        {0x1234, 8, 0x34, 0x12},
        {0x1234, 0, 0, 0x1234},
        {-1, 8, 255, -1},
        {-256, 8, 0, -1},
        {-pow2(70) - 1, 8, 255, -pow2(62) - 1},
        {pow2(100) + 5, 100, 5, 1},
    };
    for (const auto &c : cases) {
        // ripBits returns the low bits and shifts its argument in place, so it works on a copy and
        // c.value stays intact for the messages. 0x1234 with count 8 returns 0x34 and leaves 0x12;
        // -1 returns 255 and remains -1.
        big_int value = c.value;
        EXPECT_EQ(Util::ripBits(value, c.count), c.bits) << c.value << " " << c.count;
        EXPECT_EQ(value, c.rest) << c.value << " " << c.count;
    }
    big_int value = 0x1234;
    EXPECT_THROW(Util::ripBits(value, -1), std::out_of_range);
    // The negative count must be rejected before the value is touched.
    EXPECT_EQ(value, 0x1234);
}

// Only the lowest run of ones is reported: 0x58 has bits 3, 4 and 6 set, so the run is 3 to 4 with
// mask 0x18. Zero has no run and yields -1 for both ends.
TEST(BigInt, FindOnes) {
    struct Case {
        big_int value;
        int first, last;
        big_int run;
    } cases[] = {
        {0, -1, -1, 0},
        {1, 0, 0, 1},
        {0x38, 3, 5, 0x38},
        {0x58, 3, 4, 0x18},
        {0xF0, 4, 7, 0xF0},
        {pow2(100), 100, 100, pow2(100)},
        {(pow2(64) - 1) << 3, 3, 66, (pow2(64) - 1) << 3},
    };
    for (const auto &c : cases) {
        auto r = Util::findOnes(c.value);
        EXPECT_EQ(r.firstBit, c.first) << c.value;
        EXPECT_EQ(r.lastBit, c.last) << c.value;
        EXPECT_EQ(r.runMask, c.run) << c.value;
    }
    EXPECT_THROW(Util::findOnes(-8), std::logic_error);
}

// A negative value is shown in hex as the complement of a non-negative one: -256 equals ~255,
// hence ~0xff.
TEST(BigInt, Dump) {
    struct Case {
        big_int value;
        const char *text;
    } cases[] = {
        {0, "0 (0x0)\n"},
        {255, "255 (0xff)\n"},
        {-1, "-1 (~0x0)\n"},
        {-256, "-256 (~0xff)\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        dump(c.value);
        dump(&c.value);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.text) + c.text);
    }
    // The hex part of the output must not leave std::cout in hex mode for later users of the
    // stream.
    EXPECT_TRUE(std::cout.flags() & std::ios_base::dec);
}

}  // namespace
}  // namespace P4
