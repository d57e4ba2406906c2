// Constants kept within their types, constant arithmetic, the literal caches,
// field offsets and the slice factory.

#include <gtest/gtest.h>

#include "ir/dbprint.h"
#include "ir/ir.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;
using Test::position;

// Checks how constants are fitted to their types, how arithmetic on them works, when literal nodes
// are shared, where struct fields lie, and what the slice factory returns. Small helpers build the
// operands: num() for integers without a width, member() for a field of a fixed header, var() for
// an unsigned variable. Sharing is tested by comparing pointers, and slices by their printed text
// from text(). Diagnostics counts the warnings and errors raised while it is in scope, so it must
// be created before the code it watches.
big_int pow2(unsigned n) { return big_int(1) << n; }

/// A value of type `int`.
IR::Constant* num(const big_int& v) { return new IR::Constant(v); }

TEST(Constant, FittedToItsType) {
    struct Case {
        int width;
        bool isSigned;
        big_int value;
        big_int fitted;
        const char* warning;  // null: silent
    };
    // The value is reduced modulo 2^width and, for signed types, read as two's complement. In
    // int<8>, 200 becomes 200 - 256 = -56 and -129 becomes -129 + 256 = 127; in bit<4>, -1 becomes
    // 16 - 1 = 15. In int<1> the single bit is the sign, so 1 turns into -1.
    const Case cases[] = {
        {8, false, 255, 255, nullptr},
        {8, false, 256, 0, "value does not fit in 8 bits"},
        {4, false, -1, 15, "negative value with unsigned type"},
        {8, false, -1, 255, "negative value with unsigned type"},
        {8, true, 128, -128, "signed value does not fit in 8 bits"},
        {8, true, 200, -56, "signed value does not fit in 8 bits"},
        {8, true, -129, 127, "signed value does not fit in 8 bits"},
        {8, true, -128, -128, nullptr},
        {8, true, 127, 127, nullptr},
        {0, false, 5, 0, "value does not fit in 0 bits"},
        {0, false, 0, 0, nullptr},
        // No bits, no sign bit: 0 is the only value of int<0>.
        {0, true, 0, 0, nullptr},
        {0, true, -1, 0, "signed value does not fit in 0 bits"},
        {0, true, 3, 0, "signed value does not fit in 0 bits"},
        {1, true, 1, -1, "signed value does not fit in 1 bits"},
        {70, false, pow2(70), 0, "value does not fit in 70 bits"},
    };
    for (const Case& c : cases) {
        // noWarning silences the message but must not change the fitted value. The capture is
        // created anew in this loop, so the counts of two runs do not mix.
        for (bool noWarning : {false, true}) {
            Diagnostics d;
            IR::Constant k(position(), IR::Type_Bits::get(c.width, c.isSigned), c.value, 10,
                           noWarning);
            EXPECT_EQ(k.value, c.fitted) << c.width << " " << c.value;
            unsigned expected = c.warning && !noWarning ? 1 : 0;
            EXPECT_EQ(d.warnings(), expected) << c.width << " " << c.value;
            if (expected) {
                EXPECT_TRUE(d.says(c.warning)) << d.text();
            }
            // A negative unsigned value gets only the one warning.
            if (expected && c.value < 0 && !c.isSigned) {
                EXPECT_FALSE(d.says("does not fit"));
            }
        }
    }
}

TEST(Constant, UnsizedAndUnexpectedTypes) {
    Diagnostics d;
    // int has no width, so even 2^100 is kept as it is and nothing is reported.
    IR::Constant big(IR::Type_InfInt::get(), pow2(100), 10);
    EXPECT_EQ(big.value, pow2(100));
    EXPECT_EQ(d.warnings(), 0u);
    EXPECT_THROW(IR::Constant(IR::Type_Boolean::get(), 1, 10), Util::CompilerBug);
    // A negative width is the program's error, and no such type is made.
    const IR::Type_Bits* negative = IR::Type_Bits::get(-2, false);
    EXPECT_EQ(d.errors(), 1u);
    EXPECT_TRUE(d.says("Width -2 of type cannot be negative")) << d.text();
    // After the error get() still returns a usable type, so callers can carry on and build
    // constants of it.
    EXPECT_GE(negative->width_bits(), 0);
    EXPECT_NO_THROW(IR::Constant(negative, 1, 10));
}

TEST(Constant, Operators) {
    const IR::Constant &minusOne = *num(-1), &three = *num(3), &minusThree = *num(-3),
                       &byte = *num(255);
    struct Case {
        IR::Constant result;
        big_int expected;
    };
    // Operands act as two's complement numbers with endless sign bits, so -1 & 255 is 255. Right
    // shifts round down, not towards zero: -3 >> 1 is -2, and -(2^64 + 1) >> 64 is -2 because the
    // quotient lies just below -1. GetMask(n) is 2^n - 1, hence 0 for n = 0.
    const Case cases[] = {
        {minusOne & byte, 255},
        {three | *num(4), 7},
        {byte ^ three, 252},
        {three - byte, -252},
        {-three, -3},
        {three << 4, 48},
        {three << 0, 3},
        {minusOne >> 1, -1},
        {minusThree >> 1, -2},
        {*num(-(pow2(64) + 1)) >> 64, -2},
        {IR::Constant::GetMask(0), 0},
        {IR::Constant::GetMask(64), pow2(64) - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.value, c.expected);
        EXPECT_TRUE(c.result.type->is<IR::Type_InfInt>());
        EXPECT_EQ(c.result.base, 10u);
        EXPECT_FALSE(c.result.srcInfo.isValid());
    }
}

TEST(Constant, SharedSmallConstants) {
    const IR::Type_Bits* b8 = IR::Type_Bits::get(8, false);
    EXPECT_EQ(IR::Constant::get(b8, 5), IR::Constant::get(b8, 5));
    EXPECT_NE(IR::Constant::get(b8, 5), IR::Constant::get(b8, 6));
    EXPECT_NE(IR::Constant::get(b8, 5), IR::Constant::get(IR::Type_Bits::get(8, true), 5));
    // A node asked for with a source position is built anew, since a shared one could not carry
    // the position of each use.
    EXPECT_NE(IR::Constant::get(b8, 5, position()), IR::Constant::get(b8, 5, position()));
    const IR::Type_Bits* b32 = IR::Type_Bits::get(32, false);
    // Width decides about sharing as well: 8 and 9 bits are cached, 32 bits are not, even for a
    // value as small as 5.
    EXPECT_NE(IR::Constant::get(b32, 5), IR::Constant::get(b32, 5));
    // Keyed by width and sign: another node for the same type shares the entry.
    const IR::Type_Bits* other = IR::Type_Bits::get(position(), 8, false);
    EXPECT_EQ(IR::Constant::get(other, 5), IR::Constant::get(b8, 5));

    // The key is the value as asked for: one warning, one fitted node.
    Diagnostics d;
    const IR::Type_Bits* b9 = IR::Type_Bits::get(9, false);
    // 1000 does not fit in 9 bits and wraps to 1000 - 512 = 488. The second request is answered
    // from the cache before any fitting, which is why the warning count stays at one.
    const IR::Constant* wrapped = IR::Constant::get(b9, 1000);
    EXPECT_EQ(wrapped->value, 1000 - 512);
    EXPECT_EQ(IR::Constant::get(b9, 1000), wrapped);
    EXPECT_EQ(d.warnings(), 1u);
}

TEST(Literals, SharedBooleansAndStrings) {
    EXPECT_EQ(IR::BoolLiteral::get(true), IR::BoolLiteral::get(true));
    EXPECT_NE(IR::BoolLiteral::get(true), IR::BoolLiteral::get(false));
    EXPECT_TRUE(IR::BoolLiteral::get(false)->type->is<IR::Type_Boolean>());
    EXPECT_NE(IR::BoolLiteral::get(true, position()), IR::BoolLiteral::get(true, position()));
    EXPECT_TRUE(IR::BoolLiteral::get(true, position())->value);

    const IR::Type* s = IR::Type_String::get();
    EXPECT_EQ(IR::StringLiteral::get("a"_cs, s), IR::StringLiteral::get("a"_cs, s));
    EXPECT_NE(IR::StringLiteral::get("a"_cs, s), IR::StringLiteral::get("b"_cs, s));
    // String literals are keyed by the type node itself, so a separately built Type_String gives
    // another literal. Integer constants differ here: they look at width and sign.
    EXPECT_NE(IR::StringLiteral::get("a"_cs, s),
              IR::StringLiteral::get("a"_cs, IR::Type_String::get(position())));
    EXPECT_NE(IR::StringLiteral::get("a"_cs, s, position()),
              IR::StringLiteral::get("a"_cs, s, position()));
}

/// header { bit<4> a; bit<8> b; bit<4> c; }
const IR::Type_Header* header() {
    IR::IndexedVector<IR::StructField> fields;
    fields.push_back(new IR::StructField(IR::ID("a"), IR::Type_Bits::get(4, false)));
    fields.push_back(new IR::StructField(IR::ID("b"), IR::Type_Bits::get(8, false)));
    fields.push_back(new IR::StructField(IR::ID("c"), IR::Type_Bits::get(4, false)));
    return new IR::Type_Header(IR::ID("h_t"), fields);
}

// Builds h.field. The width comes from the caller and is not looked up in header(), so it has to
// agree with the field there or the expected msb() is wrong.
const IR::Member* member(const char* field, int width) {
    auto* h = new IR::PathExpression(header(), new IR::Path(IR::ID("h"), false));
    return new IR::Member(IR::Type_Bits::get(width, false), h, IR::ID(field));
}

TEST(Member, FirstFieldIsMostSignificant) {
    struct Case {
        const char* field;
        int width;
        int lsb;
    };
    // A field's lowest bit is the total width of the fields after it. For the 16-bit header that
    // puts a at 8 + 4 = 12 (bits 15 to 12), b at 4 (bits 11 to 4) and c at 0 (bits 3 to 0).
    for (const Case& c : {Case{"a", 4, 12}, Case{"b", 8, 4}, Case{"c", 4, 0}}) {
        const IR::Member* m = member(c.field, c.width);
        EXPECT_EQ(m->lsb(), c.lsb) << c.field;
        EXPECT_EQ(m->offset_bits(), c.lsb);
        EXPECT_EQ(m->msb(), c.lsb + c.width - 1);
    }
    // A field name the header lacks is a compiler bug, not offset 0.
    EXPECT_THROW(member("d", 1)->lsb(), Util::CompilerBug);
    // The base here is a plain number, whose type has no fields to add up.
    auto* notStruct =
        new IR::Member(Util::SourceInfo(), IR::Type_Bits::get(1, false), num(1), IR::ID("f"));
    EXPECT_THROW(notStruct->lsb(), Util::CompilerBug);
}

const IR::Expression* var(int width) {
    return new IR::PathExpression(IR::Type_Bits::get(width, false),
                                  new IR::Path(IR::ID("x"), false));
}

// Prints a node so that newly made slices, which no earlier pointer can be compared with, are
// checked by their form.
std::string text(const IR::Node* n) {
    std::ostringstream out;
    DBPrint::dbsetflags(out, 1, 0xf);
    out << n;
    return out.str();
}

TEST(Slice, Make) {
    const IR::Expression* x8 = var(8);
    const IR::Expression* x16 = var(16);
    // Bits 11 to 4 of x, typed with the 8 bits they cover; slicing it again has to add the offset
    // 4.
    auto* x_11_4 = new IR::Slice(IR::Type_Bits::get(8, false), x16, num(11), num(4));
    auto* i =
        new IR::PathExpression(IR::Type_Bits::get(8, false), new IR::Path(IR::ID("i"), false));
    auto* plus = new IR::PlusSlice(IR::Type_Bits::get(16, false), x16, i, num(16));
    struct Case {
        const IR::Expression* e;
        unsigned lo, hi;
        const char* printed;  // null: the expression itself
        int width;
    };
    // Constants are computed at once: bits 11 to 4 of 0x1234 are 0x23 = 35. Bits above a
    // variable's width are cut off, so x8 from 4 to 15 becomes x[7:4], narrower than asked, and a
    // range wholly above it is 0. A slice of a slice is folded into one: 2 to 9 of x[11:4] would
    // be 13 to 6, and is cut at 11 to give x[11:6]. For a slice with a variable start, the low bit
    // is added to that start.
    const Case cases[] = {
        {num(0x1234), 4, 11, "35", 8},
        {num(-1), 8, 15, "255", 8},
        {num(pow2(40) - 1), 0, 35, "68719476735", 36},
        {x8, 8, 15, "0", 8},
        {x8, 0, 15, nullptr, 8},
        {x8, 0, 7, nullptr, 8},
        {x8, 4, 15, "x[7:4]", 4},
        {x8, 2, 5, "x[5:2]", 4},
        {x_11_4, 2, 5, "x[9:6]", 4},
        {x_11_4, 2, 9, "x[11:6]", 6},
        {plus, 0, 7, "x[i+:8]", 8},
        {plus, 4, 7, "x[i + 4+:4]", 4},
    };
    for (const Case& c : cases) {
        const IR::Expression* result = IR::Slice::make(c.e, c.lo, c.hi);
        if (c.printed == nullptr) {
            // When the whole value is selected, the same node must come back, not an equal copy.
            EXPECT_EQ(result, c.e);
            continue;
        }
        EXPECT_EQ(text(result), c.printed);
        // Comparing types by pointer works because get() returns one shared node per width and
        // sign.
        EXPECT_EQ(result->type, IR::Type_Bits::get(c.width, false)) << c.printed;
    }
    // Bits 11 to 4 are 8 bits, but the type claims 16. make() must refuse such a node, as its
    // width cannot be relied on for cutting the range.
    auto* wrong = new IR::Slice(IR::Type_Bits::get(16, false), x16, num(11), num(4));
    EXPECT_THROW(IR::Slice::make(wrong, 2, 9), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
