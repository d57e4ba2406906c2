// The small building blocks of the converters and the arithmetic fix-up.

#include "backends/veska/common/helpers.h"

#include <gtest/gtest.h>

#include "backends/veska/common/expression.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/exceptions.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using VESKA::stringRepr;

// A byte count of 0 asks for the fewest digits; otherwise each byte takes two digits. The sign is
// not counted: -5 on one byte is -0x05.
TEST(StringRepr, ShortestAndPadded) {
    struct Case {
        long value;
        unsigned bytes;
        const char *text;
    };
    for (const auto &c : {Case{0, 0, "0x0"}, Case{255, 0, "0xff"}, Case{255, 2, "0x00ff"},
                          Case{-5, 1, "-0x05"}, Case{5, 2, "0x0005"}, Case{0, 1, "0x00"},
                          Case{0x86dd, 2, "0x86dd"}})
        EXPECT_EQ(stringRepr(c.value, c.bytes), c.text) << c.value << " on " << c.bytes;
    // The largest value for eight bytes: 64 one bits fill all sixteen digits, with no room for
    // padding.
    EXPECT_EQ(stringRepr(Util::mask(64), 8), "0xffffffffffffffff");
    try {
        // One byte ends at 255, so 256 has to raise an internal error instead of being cut to 0x00
        // or printed wider than asked.
        stringRepr(256, 1);
        FAIL() << "256 fits no byte";
    } catch (const Util::CompilerBug &bug) {
        // Searches for the message within the text, since the exception adds its own heading
        // around it.
        EXPECT_NE(std::string(bug.what()).find("Cannot represent 256 on 1 bytes"),
                  std::string::npos)
            << bug.what();
    }
}

TEST(JsonHelpers, PrimitivesAndArrays) {
    auto *list = new Util::JsonArray();
    // Given a list, mkPrimitive appends the new object to it and returns the same object, so what
    // is added afterwards shows up in the list. Without one, as at the end of this test, the
    // object stands alone.
    auto *primitive = VESKA::mkPrimitive("exit"_cs, list);
    VESKA::mkParameters(primitive)->append("x"_cs);
    VESKA::mkArrayField(primitive, "more"_cs);
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(list->at(0), primitive);
    EXPECT_EQ(text(list), R"([{"op":"exit","parameters":["x"],"more":[]}])");
    EXPECT_EQ(text(VESKA::mkPrimitive("assign"_cs)), R"({"op":"assign"})");
}

// The fix-up over hand-typed operations on two bit<8> (or int<8>) paths.
class FixupTest : public ::testing::Test {
 protected:
    Diagnostics diagnostics;
    TypeMap typeMap;
    // The tests compare types by pointer, which works because Type_Bits::get returns the same
    // object for the same width and sign.
    const IR::Type_Bits *u8 = IR::Type_Bits::get(8);
    const IR::Type_Bits *s8 = IR::Type_Bits::get(8, true);

    // Makes a new node at each call and enters its type, because the fix-up looks types up in the
    // map.
    const IR::Expression *path(const char *name, const IR::Type *type) {
        auto *p = new IR::PathExpression(type, new IR::Path(name));
        typeMap.setType(p, type);
        return p;
    }
    // result is for comparisons, whose operands stay numbers while the value is a boolean; left
    // out, the operation has the type of its operands.
    template <class Op>
    const IR::Expression *op(const IR::Type *type, const IR::Type *result = nullptr) {
        auto *e = new Op(result ? result : type, path("a", type), path("b", type));
        typeMap.setType(e, result ? result : type);
        return e;
    }
    const IR::Expression *fix(const IR::Expression *e) {
        VESKA::ArithmeticFixup fixup(&typeMap);
        return e->apply(fixup)->to<IR::Expression>();
    }
};

TEST_F(FixupTest, UnsignedArithmeticIsMasked) {
    const auto *sum = op<IR::Add>(u8);
    const auto *fixed = fix(sum);
    const auto *band = fixed->to<IR::BAnd>();
    ASSERT_NE(band, nullptr) << fixed;
    // The original sum is kept as the operand, not cloned, as nothing below it changed.
    EXPECT_EQ(band->left, sum);
    const auto *mask = band->right->to<IR::Constant>();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->value, 0xff);
    // Nodes made by the fix-up need entries in the type map as well, or a later lookup of the mask
    // would fail.
    EXPECT_EQ(typeMap.getType(mask), u8);
    EXPECT_EQ(typeMap.getType(band), u8);
}

TEST_F(FixupTest, SignedArithmeticIsReduced) {
    const auto *fixed = fix(op<IR::Add>(s8));
    const auto *mod = fixed->to<IR::IntMod>();
    ASSERT_NE(mod, nullptr) << fixed;
    EXPECT_EQ(mod->width, 8u);
    EXPECT_EQ(typeMap.getType(mod), s8);
}

// These results cannot outgrow eight bits: 0xf0 | 0x0f is 0xff, saturation stops at the limit, and
// comparisons are boolean. The same pointer must come back, so no needless copy is made either.
TEST_F(FixupTest, OperationsThatKeepTheirWidthStay) {
    for (const auto *e : {op<IR::BAnd>(u8), op<IR::BOr>(u8), op<IR::BXor>(u8), op<IR::AddSat>(u8),
                          op<IR::SubSat>(u8), op<IR::Equ>(u8, IR::Type_Boolean::get()),
                          op<IR::Lss>(u8, IR::Type_Boolean::get())})
        EXPECT_EQ(fix(e), e) << e;
    const auto *plain = path("a", u8);
    EXPECT_EQ(fix(plain), plain);
}

TEST_F(FixupTest, NestedUnaryAndCasts) {
    // (a + b) + c: masked at every level.
    auto *inner = op<IR::Add>(u8);
    // Masking the inner sum gives the outer one a new operand, so the outer sum is rebuilt as a
    // new node, one the map has not seen.
    auto *outer = new IR::Add(u8, inner, path("c", u8));
    typeMap.setType(outer, u8);
    const auto *fixed = fix(outer)->to<IR::BAnd>();
    ASSERT_NE(fixed, nullptr);
    const auto *rebuilt = fixed->left->to<IR::Add>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->left->is<IR::BAnd>());
    // The rebuilt sum has its type too.
    EXPECT_EQ(typeMap.getType(rebuilt), u8);

    const auto *u4 = IR::Type_Bits::get(4);
    // Complementing sets the bits above the operand as well: ~5 & 0xf leaves 10, the four-bit
    // answer.
    auto *complement = new IR::Cmpl(u4, path("a", u4));
    typeMap.setType(complement, u4);
    const auto *masked = fix(complement)->to<IR::BAnd>();
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->right->to<IR::Constant>()->value, 0xf);

    // Negation can leave the range too: -(-32768) is 32768, which int<16> has to bring back to
    // -32768.
    auto *negation = new IR::Neg(IR::Type_Bits::get(16, true), path("a", IR::Type_Bits::get(16, true)));
    typeMap.setType(negation, IR::Type_Bits::get(16, true));
    const auto *reduced = fix(negation)->to<IR::IntMod>();
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->width, 16u);

    // The mask follows the cast's target and not its operand: 0x1234 & 0xff is 0x34.
    auto *cast = new IR::Cast(u8, path("w", IR::Type_Bits::get(16)));
    typeMap.setType(cast, u8);
    const auto *narrowed = fix(cast)->to<IR::BAnd>();
    ASSERT_NE(narrowed, nullptr);
    EXPECT_EQ(narrowed->right->to<IR::Constant>()->value, 0xff);
}

TEST(Fixup, NeedsATypeMap) {
    EXPECT_THROW(VESKA::ArithmeticFixup(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
