// Bounds of types, literal values, flattening of initializers and default
// values.

#include "ir/ir_utils.h"

#include <gtest/gtest.h>

#include <climits>

#include "ir/dbprint.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4 {
namespace {

using Test::Diagnostics;

// The shift is done on a big_int, so exponents of 64 and 70 give exact values where a built-in
// integer would run out of bits.
big_int pow2(unsigned n) { return big_int(1) << n; }

// The literal is typed as an arbitrary-precision integer, so a value outside the range of int
// still arrives whole at the function being tested.
IR::Constant* num(const big_int& v) { return new IR::Constant(IR::Type_InfInt::get(), v, 10); }

// Expected values are compared as exact strings, so the print flags are set on this stream before
// the node is written to it.
std::string text(const IR::Node* n) {
    std::ostringstream out;
    DBPrint::dbsetflags(out, 1, 0xf);
    out << n;
    return out.str();
}

// The expected width is the number of binary digits in the value: 255 is eight ones and fits 8
// bits, while 256 needs a ninth. Zero gets width 0, not 1.
TEST(IrUtils, BitTypeToFit) {
    struct Case {
        int value;
        int width;
    };
    // The cases sit on both sides of a power of two, where the width changes: 3 takes 2 bits and 7
    // takes 3, but 8 takes 4. The last three check that values up to INT_MAX stay at 31.
    const Case cases[] = {{0, 0},       {1, 1},   {2, 2},   {3, 2},          {7, 3},
                          {8, 4},       {255, 8}, {256, 9}, {(1 << 30), 31}, {INT_MAX - 1, 31},
                          {INT_MAX, 31}};
    for (const Case& c : cases) EXPECT_EQ(IR::getBitTypeToFit(c.value)->size, c.width) << c.value;
    // This compares pointers, so the result has to be the very instance that Type_Bits::get
    // returns, not just an equal type.
    EXPECT_EQ(IR::getBitTypeToFit(255), IR::Type_Bits::get(8, false));
    for (int v : {-1, INT_MIN}) EXPECT_THROW(IR::getBitTypeToFit(v), Util::CompilerBug) << v;
}

TEST(IrUtils, Bounds) {
    struct Case {
        const IR::Type* type;
        big_int min, max;
    };
    // A signed type of width n runs from -2^(n-1) to 2^(n-1)-1, so width 8 gives -128 to 127 and
    // width 1 gives -1 to 0. Width 0 holds only 0, signed or not. A boolean is bounded like one
    // unsigned bit.
    const Case cases[] = {
        {IR::Type_Bits::get(8, false), 0, 255}, {IR::Type_Bits::get(8, true), -128, 127},
        {IR::Type_Bits::get(1, true), -1, 0},   {IR::Type_Bits::get(0, false), 0, 0},
        {IR::Type_Bits::get(0, true), 0, 0},    {IR::Type_Bits::get(64, false), 0, pow2(64) - 1},
        {IR::Type_Boolean::get(), 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IR::getMinBvVal(c.type), c.min) << c.type;
        EXPECT_EQ(IR::getMaxBvVal(c.type), c.max) << c.type;
    }
    // These calls pass a bare width instead of a type and expect the unsigned maximum, 2^width -
    // 1, which is 0 for width 0.
    EXPECT_EQ(IR::getMaxBvVal(0), 0);
    EXPECT_EQ(IR::getMaxBvVal(64), pow2(64) - 1);
    EXPECT_THROW(IR::getMaxBvVal(-1), Util::CompilerBug);
    EXPECT_THROW(IR::getMaxBvVal(IR::Type_Bits::get(-1, false)), Util::CompilerBug);
    EXPECT_THROW(IR::getMinBvVal(IR::Type_String::get()), Util::CompilerUnimplemented);
    EXPECT_THROW(IR::getMaxValueConstant(IR::Type_InfInt::get()), Util::CompilerUnimplemented);

    // The maximum of a boolean comes back as a number of type bit<1>, not as a boolean literal.
    const IR::Constant* one = IR::getMaxValueConstant(IR::Type_Boolean::get());
    EXPECT_EQ(one->value, 1);
    EXPECT_EQ(one->type, IR::Type_Bits::get(1, false));
    EXPECT_EQ(IR::getMaxValueConstant(IR::Type_Bits::get(8, true))->value, 127);
    EXPECT_EQ(IR::convertBoolLiteral(IR::BoolLiteral::get(true))->value, 1);
}

TEST(IrUtils, IntFromLiteral) {
    // INT_MIN is the lowest value that still fits an int. The next check goes one past INT_MAX and
    // must throw instead of wrapping round.
    EXPECT_EQ(IR::getIntFromLiteral(num(INT_MIN)), INT_MIN);
    EXPECT_THROW(IR::getIntFromLiteral(num(big_int(INT_MAX) + 1)), Util::CompilerBug);
    EXPECT_EQ(IR::getIntFromLiteral(IR::BoolLiteral::get(true)), 1);
    // 2^70 fits no 64-bit integer, so this shows that the big_int getter does not narrow the value
    // on the way.
    EXPECT_EQ(IR::getBigIntFromLiteral(num(pow2(70))), pow2(70));
    auto* s = new IR::StringLiteral(Util::SourceInfo(), "s"_cs);
    EXPECT_THROW(IR::getBigIntFromLiteral(s), Util::CompilerUnimplemented);
    EXPECT_THROW(IR::getIntFromLiteral(s), Util::CompilerUnimplemented);
}

const IR::StructField* field(const char* name, const IR::Type* type) {
    return new IR::StructField(IR::ID(name), type);
}

const IR::Type_Struct* structType(const char* name,
                                  std::initializer_list<const IR::StructField*> fields) {
    return new IR::Type_Struct(IR::ID(name), IR::IndexedVector<IR::StructField>(fields));
}

// Each leaf is a relative path that prints as its bare name, so a flattened result can be read off
// as a string of names.
const IR::Expression* leaf(const char* name) {
    return new IR::PathExpression(Util::SourceInfo(), new IR::Path(IR::ID(name), false));
}

// A struct expression names its struct type.
const IR::Type_Name* named(const char* name) {
    return new IR::Type_Name(new IR::Path(IR::ID(name), false));
}

// Flattening follows the order of the fields in the struct type, not the order in which the
// expression lists its components, and it descends into nested lists and structs.
TEST(IrUtils, FlattenInFieldOrder) {
    const IR::Type* b8 = IR::Type_Bits::get(8, false);
    const auto* inner = structType("I", {field("p", b8), field("q", b8)});
    const auto* outer =
        structType("O", {field("a", b8), field("s", inner), field("l", b8), field("z", b8)});
    // The components are given as q, p while the type declares p, q, so the expected output has p
    // first. The same node is used twice below, as field s and inside the list, and its leaves
    // must appear both times.
    auto* innerValue = new IR::StructExpression(Util::SourceInfo(), inner, named("I"),
                                                {new IR::NamedExpression(IR::ID("q"), leaf("q")),
                                                 new IR::NamedExpression(IR::ID("p"), leaf("p"))});
    auto* list = new IR::ListExpression(
        Util::SourceInfo(),
        IR::Vector<IR::Expression>(
            {leaf("l1"),
             new IR::ListExpression(Util::SourceInfo(),
                                    IR::Vector<IR::Expression>({leaf("l2"), innerValue}))}));
    // Components in another order than the fields.
    auto* value = new IR::StructExpression(Util::SourceInfo(), outer, named("O"),
                                           {new IR::NamedExpression(IR::ID("z"), leaf("z")),
                                            new IR::NamedExpression(IR::ID("l"), list),
                                            new IR::NamedExpression(IR::ID("s"), innerValue),
                                            new IR::NamedExpression(IR::ID("a"), leaf("a"))});
    std::string flat;
    for (const IR::Expression* e : IR::flattenListOrStructExpression(value)) flat += text(e) + " ";
    // Traced by the fields of O: a gives "a", s gives "p q", l gives "l1 l2" and then the struct
    // nested in the list, "p q" again, and z comes last although it was written first.
    EXPECT_EQ(flat, "a p q l1 l2 p q z ");
    // The list alone yields l1, l2, p and q.
    EXPECT_EQ(IR::flattenListOrStructExpression(list).size(), 4u);
    EXPECT_THROW(IR::flattenListOrStructExpression(leaf("x")), Util::CompilerUnimplemented);

    // The expression's type is bit<8>, which has no fields to take an order from, so flattening
    // must throw.
    auto* untyped = new IR::StructExpression(Util::SourceInfo(), b8, named("B"),
                                             IR::IndexedVector<IR::NamedExpression>());
    EXPECT_THROW(IR::flattenStructExpression(untyped), Util::CompilerBug);
    auto* missing = new IR::StructExpression(Util::SourceInfo(), inner, named("I"),
                                             {new IR::NamedExpression(IR::ID("p"), leaf("p"))});
    EXPECT_THROW(IR::flattenStructExpression(missing), Util::CompilerBug);
}

TEST(IrUtils, DefaultValues) {
    const IR::Type* b8 = IR::Type_Bits::get(8, false);
    const IR::Type* boolean = IR::Type_Boolean::get();
    auto* header =
        new IR::Type_Header(IR::ID("H"), IR::IndexedVector<IR::StructField>({field("f", b8)}));
    IR::IndexedVector<IR::Declaration_ID> members(
        {new IR::Declaration_ID(Util::SourceInfo(), IR::ID("Red")),
         new IR::Declaration_ID(Util::SourceInfo(), IR::ID("Green"))});
    // Red is declared first, and the table below expects it as the default, so the order of the
    // members matters here.
    auto* color = new IR::Type_Enum(IR::ID("Color"), members);
    auto* serEnum = new IR::Type_SerEnum(IR::ID("S"), b8, IR::IndexedVector<IR::SerEnumMember>());
    // The type is built with no members, yet its expected default is still error.NoError.
    auto* errorType = new IR::Type_Error(IR::ID("error"), IR::IndexedVector<IR::Declaration_ID>());
    auto* stack = new IR::Type_Array(header, num(3));
    auto* tuple = new IR::Type_Tuple(Util::SourceInfo(), IR::Vector<IR::Type>({b8, boolean}));
    auto* s = structType("St", {field("x", b8), field("b", boolean)});
    auto* headerUnion = new IR::Type_HeaderUnion(
        IR::ID("U"), IR::IndexedVector<IR::StructField>({field("h", header)}));
    struct Case {
        const IR::Type* type;
        const char* nodeType;
        // Null means that only the node's class is checked, not its text.
        const char* printed;
    };
    const Case cases[] = {
        {b8, "Constant", "0"},
        {IR::Type_Bits::get(8, true), "Constant", "0"},
        {boolean, "BoolLiteral", "false"},
        {IR::Type_InfInt::get(), "Constant", "0"},
        {color, "Member", "Color.Red"},
        {serEnum, "Cast", "(S)0"},
        {errorType, "Member", "error.NoError"},
        {IR::Type_String::get(), "StringLiteral", "\"\""},
        {header, "InvalidHeader", nullptr},
        {headerUnion, "InvalidHeaderUnion", nullptr},
        {stack, "HeaderStackExpression", nullptr},
        {tuple, "ListExpression", "{0, false}"},
        {s, "StructExpression", nullptr},
        {new IR::Type_Fragment(Util::SourceInfo(), b8), "Constant", "0"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the error count from carrying over between types.
        Diagnostics d;
        const IR::Expression* value = IR::getDefaultValue(c.type, Util::SourceInfo(), true);
        // A fatal check, because the next line dereferences the value.
        ASSERT_NE(value, nullptr) << c.nodeType;
        EXPECT_EQ(value->node_type_name(), cstring(c.nodeType));
        if (c.printed) {
            EXPECT_EQ(text(value), c.printed) << c.nodeType;
        }
        EXPECT_EQ(d.errors(), 0u);
    }
    EXPECT_EQ(IR::getDefaultValue(b8), IR::Constant::get(b8, 0));
    auto* invalid = IR::getDefaultValue(header)->to<IR::InvalidHeader>();
    ASSERT_NE(invalid, nullptr);
    // The invalid header's own type is left unknown; the header it stands for is recorded in
    // headerType.
    EXPECT_TRUE(invalid->type->is<IR::Type_Unknown>());
    EXPECT_EQ(text(invalid->headerType), "H");
    EXPECT_EQ(IR::getDefaultValue(boolean), IR::BoolLiteral::get(false));
    auto* stackValue = IR::getDefaultValue(stack)->to<IR::HeaderStackExpression>();
    ASSERT_NE(stackValue, nullptr);
    // The count comes from the stack's declared size of 3, with one invalid header for each
    // element.
    EXPECT_EQ(stackValue->components.size(), 3u);
    for (const IR::Expression* e : stackValue->components) EXPECT_TRUE(e->is<IR::InvalidHeader>());
    auto* structValue = IR::getDefaultValue(s)->to<IR::StructExpression>();
    ASSERT_NE(structValue, nullptr);
    EXPECT_EQ(structValue->components.size(), 2u);
    // The struct value refers to its type by name instead of holding the Type_Struct itself.
    EXPECT_TRUE(structValue->type->is<IR::Type_Name>());
}

// Each type is asked for twice. Without the last argument the result is null plus one reported
// error. With it set to true, a type that itself has no default throws, while a failure inside a
// struct or tuple is still reported as an error with a null result.
TEST(IrUtils, TypesWithoutDefault) {
    const IR::Type* b8 = IR::Type_Bits::get(8, false);
    auto* emptyEnum = new IR::Type_Enum(IR::ID("E"), IR::IndexedVector<IR::Declaration_ID>());
    auto* name = new IR::Type_Name(Util::SourceInfo(), new IR::Path(IR::ID("T"), false));
    struct Case {
        const IR::Type* type;
        const char* message;
        bool unimplementedWhenRequired;
    };
    // In the struct and the tuple the first part, bit<8>, does have a default, so the failure
    // comes from the second part and must make the whole result null.
    const Case cases[] = {
        {IR::Type_Varbits::get(8), "default values for varbit types", true},
        {name, "No default value for type T (Type_Name)", true},
        {emptyEnum, "No default value for type E (Type_Enum)", true},
        {IR::Type_Void::get(), "No default value for type void (Type_Void)", true},
        // A nested type without a default is an error, whatever was asked.
        {structType("V", {field("a", b8), field("v", IR::Type_Varbits::get(8))}),
         "default values for varbit types", false},
        {new IR::Type_Tuple(Util::SourceInfo(), IR::Vector<IR::Type>({b8, name})),
         "No default value for type T", false},
    };
    for (const Case& c : cases) {
        {
            Diagnostics d;
            EXPECT_EQ(IR::getDefaultValue(c.type), nullptr) << c.message;
            // Exactly one error: a failure in a nested type must not be reported again by the type
            // around it.
            EXPECT_EQ(d.errors(), 1u) << c.message;
            EXPECT_TRUE(d.says(c.message)) << d.text();
        }
        // The first capture ended with its block, so the count checked below covers the second
        // call alone.
        Diagnostics d;
        if (c.unimplementedWhenRequired) {
            EXPECT_THROW(IR::getDefaultValue(c.type, Util::SourceInfo(), true),
                         Util::CompilerUnimplemented);
        } else {
            EXPECT_EQ(IR::getDefaultValue(c.type, Util::SourceInfo(), true), nullptr);
            EXPECT_EQ(d.errors(), 1u);
        }
    }
}

}  // namespace
}  // namespace P4
