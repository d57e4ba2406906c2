/*
 * Pins down bitvec's set contents, its storage growth and its text forms. Most tests build a value
 * with make, apply one operation, and turn the result back into an ascending list of bit numbers
 * with members, so a table row reads as plain sets. Where storage matters, nwords is checked
 * beside the contents, because two equal sets may hold different numbers of words. The later tests
 * cover copying and moving, then hex output and the two ways of reading hex back.
 */
#include "lib/bitvec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/exceptions.h"

namespace P4 {
namespace {

using Bits = std::vector<size_t>;

// Starts from an empty bitvec and lets setbit grow it, so the stored size follows from the highest
// bit listed.
bitvec make(const Bits &bits) {
    bitvec rv;
    for (auto b : bits) rv.setbit(b);
    return rv;
}

Bits members(const bitvec &bv) {
    Bits rv;
    // ffs(n) finds the first set bit at or after n and returns -1 when there is none, which ends
    // the loop. Restarting at i + 1 avoids finding the same bit again.
    for (int i = bv.ffs(0); i >= 0; i = bv.ffs(unsigned(i) + 1)) rv.push_back(size_t(i));
    return rv;
}

// Small sizes are exact, larger ones are rounded up: bit 575 lies in the ninth word but ten are
// kept, and bit 1024 needs 17 words and gets 20. Bit 1023 fits exactly in 16.
TEST(Bitvec, GrowthRoundsWordCount) {
    struct Case {
        size_t bit, words;
    } cases[] = {{0, 1},    {63, 1},   {64, 2},    {100, 2},   {447, 7},
                 {448, 8},  {575, 10}, {1023, 16}, {1024, 20}, {4095, 64}};
    for (auto &c : cases) {
        bitvec bv;
        bv.setbit(c.bit);
        EXPECT_EQ(bv.nwords(), c.words) << "bit " << c.bit;
        EXPECT_EQ(members(bv), Bits{c.bit}) << "bit " << c.bit;
    }
}

TEST(Bitvec, BitrefSetsGrowsAndClearsWithoutGrowing) {
    bitvec bv;
    // Writing false beyond the stored words changes nothing in the set, so it must not allocate.
    bv[200] = false;
    EXPECT_EQ(bv.nwords(), 1u);
    EXPECT_TRUE(bv.empty());
    bv[100] = true;
    EXPECT_EQ(bv.nwords(), 2u);
    // Copies the value of bit 100 into bit 3; the left-hand reference is not made to point at bit
    // 100.
    bv[3] = bv[100];
    EXPECT_EQ(members(bv), (Bits{3, 100}));
    bv[100] = false;
    // Clearing a bit far past the end is a no-op, and the read of bit 5000 below yields false
    // without growing the storage.
    bv.clrbit(5000);
    EXPECT_EQ(bv.nwords(), 2u);
    EXPECT_EQ(members(bv), Bits{3});
    EXPECT_FALSE(bv[5000]);
    // Emptiness of a set kept in several words looks at all of them.
    EXPECT_FALSE(bv.empty());
    bv[3] = false;
    EXPECT_TRUE(bv.empty());
    bv[100] = true;
    EXPECT_FALSE(bv.empty());
}

// A right shift drops bits that fall below zero and releases high words that are no longer needed:
// {3, 130} by 67 loses bit 3, moves 130 to 63 and ends in one word. A left shift grows only for
// bits that exist, so an empty set moved by 1000 keeps one word.
TEST(Bitvec, Shifts) {
    struct Case {
        Bits in;
        bool left;
        size_t n;
        Bits out;
        size_t words;
    } cases[] = {
        {{64}, false, 64, {0}, 1},  // back to one inline word
        {{5}, false, 64, {}, 1},
        {{5}, false, 3, {2}, 1},
        {{3, 130}, false, 67, {63}, 1},
        {{0, 200}, false, 1, {199}, 4},  // the high word stays in use
        {{1}, true, 64, {65}, 2},
        {{0, 63}, true, 1, {1, 64}, 2},
        {{0, 63, 64}, true, 65, {65, 128, 129}, 3},
        {{0}, true, 200, {200}, 4},
        {{}, true, 1000, {}, 1},
        {{7}, true, 0, {7}, 1},
    };
    for (auto &c : cases) {
        bitvec bv = make(c.in);
        if (c.left)
            bv <<= c.n;
        else
            bv >>= c.n;
        EXPECT_EQ(members(bv), c.out) << (c.left ? "<<" : ">>") << c.n;
        EXPECT_EQ(bv.nwords(), c.words) << (c.left ? "<<" : ">>") << c.n;
    }
    // The copying forms leave the operand alone.
    bitvec a = make({1, 70});
    // Bit 70 moves to 72 or 68, and bit 1 drops out of the right shift. The last check shows a
    // itself unchanged.
    EXPECT_EQ(members(a << 2), (Bits{3, 72}));
    EXPECT_EQ(members(a >> 2), (Bits{68}));
    EXPECT_EQ(members(a), (Bits{1, 70}));
}

// The slice covers start up to but not including start + len, and its bits are renumbered from
// zero: bits 63 and 64 seen from 60 become 3 and 4. In the second row the range is 32 to 128, so
// bit 128 is the last one included and becomes 96.
TEST(Bitvec, Slices) {
    struct Case {
        Bits in;
        size_t start, len;
        Bits out;
    } cases[] = {
        {{63, 64}, 60, 10, {3, 4}},
        {{128}, 32, 97, {96}},
        {{128, 129}, 32, 97, {96}},   // bit 129 lies past the slice
        {{0, 64}, 0, 64, {0}},        // exactly one word
        {{64, 200}, 64, 200, {0, 136}},
        {{1, 127}, 64, 1000, {63}},   // length clipped to the stored words
        {{5}, 0, 0, {}},
        {{5}, 64, 10, {}},            // start past the stored words
        {{3, 4, 5}, 4, 1, {0}},
    };
    for (auto &c : cases)
        EXPECT_EQ(members(make(c.in).getslice(c.start, c.len)), c.out)
            << "slice " << c.start << "+" << c.len;
}

TEST(Bitvec, FindFirstSetAndZero) {
    // The two-argument form fills a range: 64 ones from bit 0, and 128 ones from bit 0.
    bitvec ones(0, 64), twoWords(0, 128);
    // ffs is signed because it needs -1 for "none". ffz has no such case, since bits past the
    // stored words count as zero: a full 64-bit word gives 64, and {3} searched from 1000 gives
    // 1000.
    struct Case {
        bitvec bv;
        unsigned start;
        int ffs;
        unsigned ffz;
    } cases[] = {
        {ones, 0, 0, 64},          {make({3}), 5, -1, 5},    {make({3}), 0, 3, 0},
        {make({3}), 3, 3, 4},      {make({3}), 1000, -1, 1000}, {make({64}), 1, 64, 1},
        {twoWords, 0, 0, 128},     {twoWords, 100, 100, 128}, {make({}), 0, -1, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.bv.ffs(c.start), c.ffs) << c.bv << " from " << c.start;
        EXPECT_EQ(c.bv.ffz(c.start), c.ffz) << c.bv << " from " << c.start;
    }
}

// An empty set does not count as contiguous, whereas a single bit does. {62, 63, 64, 65} checks a
// run that crosses a word boundary.
TEST(Bitvec, Contiguity) {
    struct Case {
        Bits in;
        bool contiguous;
    } cases[] = {{{4, 5, 6}, true}, {{4, 6}, false}, {{}, false},
                 {{9}, true},       {{62, 63, 64, 65}, true}, {{0, 130}, false}};
    for (auto &c : cases) EXPECT_EQ(make(c.in).is_contiguous(), c.contiguous) << make(c.in);
}

// Rotates bits within start up to but not including end so that the bit at rotation lands on
// start. With 0, 2, 8, bit 2 goes to 0 and bit 0 wraps to 0 - 2 + 8 = 6. The helper returns just
// the rotated range, at its original positions; the copying form also keeps the bits outside it,
// as bit 9 shows.
TEST(Bitvec, Rotation) {
    struct Case {
        Bits in;
        size_t start, rotation, end;
        Bits helper, copy;
    } cases[] = {
        {{2, 3}, 0, 2, 8, {0, 1}, {0, 1}},
        {{0}, 0, 2, 8, {6}, {6}},
        {{0, 9}, 0, 2, 8, {6}, {6, 9}},          // bits outside the range
        {{60, 70}, 50, 60, 80, {50, 60}, {50, 60}},
        {{1, 5}, 4, 4, 4, {}, {1, 5}},            // empty range
        {{1, 4, 6}, 4, 4, 8, {4, 6}, {1, 4, 6}},  // rotation by nothing
    };
    for (auto &c : cases) {
        bitvec bv = make(c.in);
        EXPECT_EQ(members(bv.rotate_right_helper(c.start, c.rotation, c.end)), c.helper)
            << bv << " " << c.start << "," << c.rotation << "," << c.end;
        EXPECT_EQ(members(bv.rotate_right_copy(c.start, c.rotation, c.end)), c.copy)
            << bv << " " << c.start << "," << c.rotation << "," << c.end;
        bv.rotate_right(c.start, c.rotation, c.end);
        EXPECT_EQ(members(bv), c.copy);
    }
    // A rotation point outside the range must not wrap the shift counts.
    bitvec bv = make({1});
    // The arguments must satisfy start <= rotation <= end. These calls break that rule in turn: 9
    // is past 8, 2 is before 3, and the end 4 is before the start 8. The final check shows that
    // the refused calls left bv unchanged.
    EXPECT_THROW(bv.rotate_right_helper(0, 9, 8), Util::CompilerBug);
    EXPECT_THROW(bv.rotate_right_copy(3, 2, 8), Util::CompilerBug);
    EXPECT_THROW(bv.rotate_right(8, 8, 4), Util::CompilerBug);
    EXPECT_EQ(members(bv), Bits{1});
}

TEST(Bitvec, SetOperationsAcrossSizes) {
    bitvec small = make({1, 2}), big = make({2, 100});
    // The operands hold one and two words, and both orders are tried because the missing word of
    // the shorter one has to count as zeros on either side.
    EXPECT_EQ(members(small | big), (Bits{1, 2, 100}));
    EXPECT_EQ(members(big | small), (Bits{1, 2, 100}));
    EXPECT_EQ(members(small & big), Bits{2});
    EXPECT_EQ(members(big & small), Bits{2});
    EXPECT_EQ(members(big - small), Bits{100});
    EXPECT_EQ(members(small ^ big), (Bits{1, 100}));
    // Equality ignores how many words are stored.
    bitvec wide = make({1, 300});
    wide.clrbit(300);
    EXPECT_EQ(wide, make({1}));
    EXPECT_NE(wide, make({2}));
    EXPECT_EQ(make({0, 2, 64}).popcount(), 3u);
    EXPECT_EQ(make({0, 2, 64}).highest(), 64);
    EXPECT_EQ(bitvec().highest(), -1);
}

TEST(Bitvec, CopiesAreIndependentAndMovesEmptyTheSource) {
    bitvec a = make({1, 100});
    bitvec b = a;
    b.setbit(5);
    EXPECT_EQ(members(a), (Bits{1, 100}));
    bitvec c = std::move(b);
    EXPECT_EQ(members(c), (Bits{1, 5, 100}));
    // The moved-from object is required to be empty with a single word, so it can be used again.
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.nwords(), 1u);
    a = c;
    const bitvec &self = a;  // through a reference: clang warns of a = a
    a = self;
    EXPECT_EQ(members(a), (Bits{1, 5, 100}));
    // The argument is a word of bits, not a bit number: 3 is binary 11, giving bits 0 and 1. The
    // old bit 100 must disappear with the assignment.
    a = bitvec(3);
    EXPECT_EQ(members(a), (Bits{0, 1}));
}

TEST(Bitvec, HexOutput) {
    bitvec twoWords;
    // Bits 1, 3 and 5 make the low word 0x2a, and bit 64 makes the high word 1. The low word must
    // be padded to 16 digits, otherwise the text would read 12a.
    twoWords.setbit(64);
    twoWords.setbit(1);
    twoWords.setbit(3);
    twoWords.setbit(5);
    // Still has storage for bit 300 but no bit set, so leading zero words must be skipped and a
    // single 0 printed.
    bitvec grownEmpty = make({300});
    grownEmpty.clrbit(300);
    struct Case {
        bitvec bv;
        std::ios_base::fmtflags flags;
        std::string text;
    } cases[] = {
        {bitvec(), {}, "0"},
        {bitvec(0xab), {}, "ab"},
        {bitvec(0xab), std::ios_base::uppercase, "AB"},
        {make({0, 64}), {}, "10000000000000001"},
        {twoWords, {}, "1000000000000002a"},
        {grownEmpty, {}, "0"},
        {make({200}), {}, "100000000000000000000000000000000000000000000000000"},
    };
    for (auto &c : cases) {
        std::ostringstream out;
        out.setf(c.flags);
        out << c.bv;
        EXPECT_EQ(out.str(), c.text);
    }
    // The stream's base and fill are restored afterwards.
    std::ostringstream out;
    // The inner zeros must not use the stream's own fill character. Afterwards 255 appears in
    // decimal and 7 in width 3 is padded to **7, which proves both settings are back.
    out.fill('*');
    out << twoWords << " " << 255;
    out.width(3);
    out << 7;
    EXPECT_EQ(out.str(), "1000000000000002a 255**7");
}

TEST(Bitvec, StreamInput) {
    // End of input after the digits keeps the value and leaves the stream failed.
    struct Case {
        std::string text;
        bool failed;
        Bits value;
        std::string rest;
    } cases[] = {
        {" 1f x", false, {0, 1, 2, 3, 4}, " x"},
        {"\n\tA", true, {1, 3}, ""},
        {"10000000000000000", true, {64}, ""},
        {"x1", true, {7}, "x1"},  // unchanged on failure, x still to be read
        {"   ", true, {7}, ""},
    };
    for (auto &c : cases) {
        std::istringstream in(c.text);
        // Bit 7 is set beforehand so that a failed read which overwrote the target would show up.
        bitvec bv = make({7});
        in >> bv;
        EXPECT_EQ(in.fail(), c.failed) << c.text;
        EXPECT_EQ(members(bv), c.value) << c.text;
        in.clear();
        std::string rest(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(Bitvec, ParseFromText) {
    struct Case {
        const char *text;
        bool ok;
        Bits value;
    } cases[] = {
        {"1f", true, {0, 1, 2, 3, 4}},
        {"", true, {}},
        {"1g2", false, {0}},
        {"10000000000000000", true, {64}},
        {"Ff", true, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (auto &c : cases) {
        // Unlike the stream form, parsing from text replaces the old contents even on failure:
        // "1g2" returns false but leaves the value 1 read before the g, and empty text succeeds
        // with an empty set. Bit 99 would reveal leftovers.
        bitvec bv = make({99});
        EXPECT_EQ(c.text >> bv, c.ok) << c.text;
        EXPECT_EQ(members(bv), c.value) << c.text;
    }
}

}  // namespace
}  // namespace P4
