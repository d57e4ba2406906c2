/*
 * Checks the conversion of values to text and the indentation kept with output streams. The
 * conversion tests compare exact strings for plain values, pointers and big integers, and expect
 * an exception for an unsupported base or digit. The indentation tests show that a level belongs
 * to its stream, is copied by copyfmt as a separate value, and is written only when it or the
 * matching line end is streamed.
 */
#include "lib/stringify.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lib/exceptions.h"
#include "lib/indent.h"

namespace P4 {
namespace {

TEST(ToString, BasicValues) {
    EXPECT_EQ(Util::toString(true), cstring("true"));
    EXPECT_EQ(Util::toString(false), cstring("false"));
    EXPECT_EQ(Util::toString(std::string("str")), cstring("str"));
    EXPECT_EQ(Util::toString("txt"), cstring("txt"));
    // Null and empty are kept apart: a null pointer or null cstring gives a placeholder, while an
    // empty string stays empty. A default string_view counts as empty although its data pointer is
    // null.
    EXPECT_EQ(Util::toString(static_cast<const char *>(nullptr)), cstring("<nullptr>"));
    EXPECT_EQ(Util::toString(cstring()), cstring("<nullptr>"));
    EXPECT_EQ(Util::toString(cstring::empty), cstring::empty);
    EXPECT_EQ(Util::toString(std::string_view()), cstring::empty);
    // The view is not terminated after three characters, so its length has to be respected.
    EXPECT_EQ(Util::toString(std::string_view("abcdef", 3)), cstring("abc"));
    EXPECT_EQ(Util::toString(static_cast<const void *>(nullptr)), cstring("<nullptr>"));
    EXPECT_EQ(Util::toString(static_cast<const void *>(reinterpret_cast<char *>(0x1234))),
              cstring("0x1234"));
    EXPECT_EQ(Util::toString(-12), cstring("-12"));
    EXPECT_EQ(Util::toString(4000000000u), cstring("4000000000"));
    EXPECT_EQ(Util::toString(18446744073709551615ul), cstring("18446744073709551615"));
}

// The sign comes first, then the width with w for unsigned or s for signed, then the base prefix
// and digits. So -5 in 8 signed bits and base 16 is "-8s0x5". Width 0 drops the width part, and
// base 10 has no prefix.
TEST(ToString, BigIntLiteralNotation) {
    struct Case {
        big_int value;
        unsigned width;
        bool sign;
        unsigned base;
        const char *text;
    } cases[] = {
        {-5, 8, true, 16, "-8s0x5"},
        {255, 0, false, 2, "0b11111111"},
        {10, 4, false, 10, "4w10"},
        {0, 0, false, 16, "0x0"},
        {0, 0, false, 10, "0"},
        {-42, 0, false, 10, "-42"},
        {8, 0, false, 8, "0o10"},
        {0xabcdef, 32, false, 16, "32w0xabcdef"},
        {big_int(1) << 100, 128, true, 16, "128s0x10000000000000000000000000"},
        {-(big_int(1) << 64), 0, false, 10, "-18446744073709551616"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Util::toString(c.value, c.width, c.sign, c.base), cstring(c.text)) << c.text;
    EXPECT_EQ(Util::toString(big_int(77)), cstring("77"));
}

TEST(ToString, DigitsOfWideValues) {
    // Zeros inside the value are written, also where a machine word of
    // digits ends, and the leading digit is never a zero.
    for (unsigned base : {2u, 8u, 10u, 16u}) {
        // A 64-bit word holds 64 binary, 21 octal, 19 decimal or 16 hexadecimal full digits, so
        // the counts lie on and around these limits. 300 needs several words.
        for (unsigned count : {1u, 15u, 16u, 19u, 20u, 21u, 22u, 38u, 39u, 63u, 64u, 65u, 300u}) {
            for (unsigned last : {0u, 1u}) {
                // The value is base to the power of count, plus last. In base 10 with count 15 it
                // is a 1 followed by 15 zeros, and last turns the final zero into a 1.
                big_int value = 1;
                for (unsigned i = 0; i < count; ++i) value *= base;
                value += last;
                std::string digits = "1" + std::string(count, '0');
                if (last) digits.back() = '1';
                std::string prefix = base == 2 ? "0b" : base == 8 ? "0o" : base == 16 ? "0x" : "";
                EXPECT_EQ(Util::toString(value, 0, false, base), cstring(prefix + digits))
                    << base << " " << count << " " << last;
                // Taking last and one more away leaves the power minus one, which is count times
                // the highest digit: 15 nines in the same example.
                EXPECT_EQ(Util::toString(value - 1 - last, 0, false, base),
                          cstring(prefix + std::string(count, Util::DigitToChar(base - 1))))
                    << base << " " << count;
            }
        }
    }
    big_int mixed = 0;
    std::string text;
    // The digits repeat 3, 0, 7, 4, 1, 8, 5, 2, 9, 6. The first is not zero, so the expected text
    // needs no trimming.
    for (int i = 0; i < 100; ++i) {
        mixed = mixed * 10 + (i * 7 + 3) % 10;
        text += static_cast<char>('0' + (i * 7 + 3) % 10);
    }
    EXPECT_EQ(Util::toString(-mixed, 0, false, 10), cstring("-" + text));
}

TEST(ToString, BadBaseAndDigitAreInternalFailures) {
    for (unsigned base : {0u, 1u, 3u, 36u}) {
        try {
            Util::toString(big_int(5), 0, false, base);
            // FAIL returns from the test and does not throw, so the catch below cannot hide it.
            FAIL() << "base " << base << " accepted";
        } catch (const Util::CompilerBug &e) {
            EXPECT_NE(std::string(e.what()).find("Unexpected base " + std::to_string(base)),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(Util::DigitToChar(0), '0');
    EXPECT_EQ(Util::DigitToChar(15), 'f');
    // These are the nearest values outside the accepted digits 0 to 15.
    for (int digit : {-1, 16}) {
        try {
            Util::DigitToChar(digit);
            FAIL() << "digit " << digit << " accepted";
        } catch (const Util::CompilerBug &e) {
            EXPECT_NE(std::string(e.what()).find("Unexpected digit: " + std::to_string(digit)),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(Indent, LevelPerStream) {
    std::ostringstream a, b;
    a << indent_t::getindent(a) << "|";
    EXPECT_EQ(a.str(), "|");  // never indented: nothing

    ++indent_t::getindent(a);
    ++indent_t::getindent(a);
    a << indent_t::getindent(a) << "|";
    b << indent_t::getindent(b) << "|";
    EXPECT_EQ(a.str(), "|    |");
    EXPECT_EQ(b.str(), "|");  // other streams are unaffected

    // Indentation is padded with the stream's fill character, so two levels now give four dots.
    a.fill('.');
    a << indent_t::getindent(a);
    EXPECT_EQ(a.str(), "|    |....");
}

TEST(Indent, CopiedFormatGetsItsOwnLevel) {
    std::ostringstream src, dst;
    indent_t::getindent(src) += 3;
    // copyfmt copies the stream's private storage too. If both streams shared one level
    // afterwards, the decrement on dst would also lower src.
    dst.copyfmt(src);
    EXPECT_EQ(indent_t::getindent(dst).level(), 3);
    --indent_t::getindent(dst);
    EXPECT_EQ(indent_t::getindent(src).level(), 3);
    EXPECT_EQ(indent_t::getindent(dst).level(), 2);

    // Copying onto a stream that already had a level replaces it.
    std::ostringstream other;
    ++indent_t::getindent(other);
    other.copyfmt(dst);
    EXPECT_EQ(indent_t::getindent(other).level(), 2);
    ++indent_t::getindent(other);
    EXPECT_EQ(indent_t::getindent(dst).level(), 2);
}

TEST(Indent, ControlManipulators) {
    std::ostringstream out;
    // Changing the level writes nothing; the line end writes the line feed and then the new
    // indentation. That is why unindent has to come before the line end whose next line it
    // affects.
    out << "a" << IndentCtl::indent << IndentCtl::endl << "b" << IndentCtl::unindent
        << IndentCtl::endl << "c";
    EXPECT_EQ(out.str(), "a\n  b\nc");
    EXPECT_EQ((indent_t(2) + 1).level(), 3);
    std::ostringstream neg;
    // A negative level writes nothing instead of asking for a negative width.
    neg << indent_t(-1) << "x";
    EXPECT_EQ(neg.str(), "x");
}

}  // namespace
}  // namespace P4
