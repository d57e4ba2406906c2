// The operand table of P4_14 primitives: operand counts, written operands
// and the types operands must have.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ir/ir.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Builds calls of P4_14 primitives from a name and a list of operands, then asks the node itself
// about them. Typechecking shows which operand counts are accepted, isOutput which positions are
// written, and inferOperandType what type a position should take from the others. No type pass
// runs here, so the helpers set operand types by hand, with the unknown type standing for an
// operand not typed yet. A name the table does not know is accepted with seven operands and has no
// written ones.
const IR::Primitive* call(const char* name, std::vector<const IR::Expression*> operands) {
    auto* vec = new IR::Vector<IR::Expression>();
    for (const auto* e : operands) vec->push_back(e);
    return new IR::Primitive(position(2), cstring(name), vec);
}

const IR::Expression* typed(const IR::Type* type) {
    auto* e = new IR::PathExpression(new IR::Path(IR::ID("x")));
    e->type = type;
    return e;
}

const IR::Expression* untyped() { return typed(IR::Type_Unknown::get()); }

// Type_Bits::get returns one shared node per width and sign, so the tests can compare types by
// pointer.
const IR::Type* bits(int width) { return IR::Type_Bits::get(width, false); }

TEST(PrimitiveOperands, CountsOperands) {
    struct Case {
        const char* name;
        int operands;
        const char* message;  // empty: no error
    };
    // Limits are tried from both sides: modify_field takes 2 or 3 operands, so 1 and 4 each give
    // an error.
    const Case cases[] = {
        {"modify_field", 2, ""},
        {"modify_field", 3, ""},
        {"modify_field", 1, "not enough operands for primitive modify_field"},
        {"modify_field", 4, "too many operands for primitive modify_field"},
        {"resubmit", 0, ""},
        {"drop", 1, "too many operands for primitive drop"},
        {"no_such_primitive", 7, ""},
        // The short clone names are checked like the long ones.
        {"clone_i2e", 3, "too many operands for primitive clone_i2e"},
        {"clone_e2e", 0, "not enough operands for primitive clone_e2e"},
        {"clone_i2e", 2, ""},
        {"modify_field_with_shift", 4, ""},
        {"modify_field_with_shift", 3, "not enough operands for primitive modify_field_with_shift"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, because the expected count is exactly 0 or 1 and must not
        // include an earlier error.
        Diagnostics diagnostics;
        // All positions share one untyped node, since only the number of operands matters.
        std::vector<const IR::Expression*> operands(c.operands, untyped());
        call(c.name, operands)->typecheck();
        std::string message(c.message);
        EXPECT_EQ(diagnostics.errors(), message.empty() ? 0u : 1u) << c.name << " " << c.operands;
        if (!message.empty()) {
            EXPECT_TRUE(diagnostics.says(message)) << diagnostics.text();
        }
    }
}

TEST(PrimitiveOperands, KnowsWrittenOperands) {
    struct Case {
        const char* name;
        std::vector<int> written;
        int operands;
    };
    const Case cases[] = {
        {"modify_field", {0}, 3},
        {"execute_meter", {0, 2}, 4},
        {"count", {0}, 2},
        {"register_read", {0}, 3},
        {"register_write", {}, 3},
        {"modify_field_with_shift", {0}, 4},
        {"no_such_primitive", {}, 3},
    };
    for (const auto& c : cases) {
        const auto* p = call(c.name, std::vector<const IR::Expression*>(c.operands, untyped()));
        // Asks about each position, so an operand wrongly reported as written fails just like a
        // missing one.
        for (int i = 0; i < c.operands; ++i) {
            bool expected = std::find(c.written.begin(), c.written.end(), i) != c.written.end();
            EXPECT_EQ(p->isOutput(i), expected) << c.name << " operand " << i;
        }
    }
    EXPECT_EQ(call("add", {})->inferOperandTypes(), 7u);
    EXPECT_EQ(call("modify_field_conditionally", {})->inferOperandTypes(), 5u);
    EXPECT_EQ(call("no_such_primitive", {})->inferOperandTypes(), 0u);
}

TEST(PrimitiveOperands, InfersOperandTypes) {
    const auto* unknown = IR::Type_Unknown::get();
    // The only typed operand decides; when none has a type, the answer is the unknown type and not
    // null.
    EXPECT_EQ(call("add", {untyped(), typed(bits(8)), untyped()})->inferOperandType(0), bits(8));
    EXPECT_EQ(call("add", {untyped(), untyped(), untyped()})->inferOperandType(0), unknown);
    // The condition is one bit wide whatever the other operands are.
    EXPECT_EQ(
        call("modify_field_conditionally", {untyped(), untyped(), untyped()})->inferOperandType(1),
        bits(1));

    auto* counter = new IR::Counter(IR::Vector<IR::Annotation>());
    counter->name = IR::ID("c");
    counter->instance_count = 1024;
    auto* single = new IR::Counter(IR::Vector<IR::Annotation>());
    single->name = IR::ID("d");
    single->instance_count = 1;
    // The index is as wide as the instance count needs: 1024 entries end at index 1023, which
    // takes 10 bits. A single instance, or an operand that refers to no counter, gives 32 bits.
    EXPECT_EQ(call("count", {new IR::GlobalRef(counter), untyped()})->inferOperandType(1), bits(10));
    EXPECT_EQ(call("count", {new IR::GlobalRef(single), untyped()})->inferOperandType(1), bits(32));
    EXPECT_EQ(call("count", {untyped(), untyped()})->inferOperandType(1), bits(32));
    auto* reg = new IR::Register(IR::Vector<IR::Annotation>());
    reg->name = IR::ID("r");
    reg->instance_count = 5;
    // Five registers have indices 0 to 4, which takes 3 bits. The read has the register at
    // position 1 and the index at 2; the write below has them at 0 and 1.
    EXPECT_EQ(call("register_read", {untyped(), new IR::GlobalRef(reg), untyped()})
                  ->inferOperandType(2),
              bits(3));
    EXPECT_EQ(call("register_write", {new IR::GlobalRef(reg), untyped(), untyped()})
                  ->inferOperandType(1),
              bits(3));
    for (const char* clone : {"clone_i2e", "clone_e2e", "clone_ingress_pkt_to_egress"})
        EXPECT_EQ(call(clone, {untyped()})->inferOperandType(0), bits(32)) << clone;

    // Shifts: the value takes the destination's type only when that is wider.
    const auto* literal = typed(IR::Type_InfInt::get());
    EXPECT_EQ(call("shift_left", {typed(bits(16)), typed(bits(8)), untyped()})->inferOperandType(1),
              bits(16));
    EXPECT_EQ(call("shift_left", {typed(bits(8)), typed(bits(16)), untyped()})->inferOperandType(1),
              unknown);
    // A literal of unbounded integer type has no width of its own, so it takes the destination's 8
    // bits.
    EXPECT_EQ(call("shift_right", {typed(bits(8)), literal, untyped()})->inferOperandType(1),
              bits(8));
    // Neither side typed yet: no width to compare, and no internal error.
    EXPECT_EQ(call("shift_left", {untyped(), untyped(), untyped()})->inferOperandType(1), unknown);
    // An untyped value takes the destination's type as well, as there is no width that could be
    // larger.
    EXPECT_EQ(call("shift_left", {typed(bits(8)), untyped(), untyped()})->inferOperandType(1),
              bits(8));
}

}  // namespace
}  // namespace P4::Test
