// The P4_14 primitives that modify fields, compute values, decide the
// packet's fate and work on headers and stacks, each converted on its own.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "test/unit/frontend/squeezed_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// The widths and annotations here reappear in the expected strings: h.a and m.x are 8 bits (8w1),
// h.b and m.y are 16 (16w3), h.s is saturating, h.i is signed and stk holds four elements.
// Changing a field or the stack size changes what the tests below must expect.
const char *prelude = R"(
header_type h_t {
    fields { a : 8; b : 16; c : 32; s : 8 (saturating); i : 8 (signed); }
}
header_type m_t { fields { x : 8; y : 16; flag : 1; len : 32; } }
header h_t h;
header h_t g;
header h_t stk[4];
metadata m_t m;
parser start { extract(h); return ingress; }
)";

// The body is pasted unchanged between the braces, so it may hold several primitives, each with
// its own semicolon. The action has to be called `act`, since the tests look it up under that name
// after discovery.
std::string programWith(const std::string &body) {
    return std::string(prelude) + "action act() { " + body +
           " }\ntable t { actions { act; } }\ncontrol ingress { apply(t); }\n";
}

/// One action `act` with `body`, checked and discovered as by the
/// converter, its primitives converted one by one as inside a control.
struct Converted {
    // Declared ahead of `structure`, so it is constructed first and destroyed last; what parsing,
    // checking and conversion report while the constructor runs is counted here.
    Diagnostics diagnostics;
    P4V1::ProgramStructure structure;
    std::string text;
    unsigned errors() { return diagnostics.errors(); }

    // Parses the program, runs the checks, points the conversion context at fixed names and
    // appends one line of text per primitive. An early return leaves `text` incomplete, so a
    // comparison with expected output fails as well. A constructor cannot hold gtest's ASSERT
    // macros, hence each EXPECT followed by a plain return.
    explicit Converted(const std::string &body) {
        std::istringstream in(programWith(body));
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        // Folding first, as the converter does: -1 is then one constant.
        PassManager checks({new DoConstantFolding(nullptr, nullptr, true, nullptr),
                            new CheckHeaderTypes(), new TypeCheck(),
                            new P4V1::DiscoverStructure(&structure)});
        // A pass that reports an error ends the run, so discovery does not fill the structure from
        // a program that failed its type check.
        checks.setStopOnError(true);
        program->apply(checks);
        EXPECT_EQ(errors(), 0u) << diagnostics.text();
        if (errors() != 0) return;
        // The context must be in place before a primitive is converted, because field references
        // are rewritten through it. The names set here are the ones that show in the expected
        // text: h.b prints as hdr.h.b, m.y as meta.m.y, and drop passes standard_metadata.
        auto *context = new P4V1::ConversionContext();
        context->headersRef = new IR::PathExpression(IR::ID("hdr"));
        context->metadataRef = new IR::PathExpression(IR::ID("meta"));
        context->standardMetadataRef = new IR::PathExpression(IR::ID("standard_metadata"));
        structure.conversionContext = context;
        const auto *action = structure.actions.get("act"_cs);
        EXPECT_NE(action, nullptr);
        if (action == nullptr) return;
        for (const auto *primitive : action->action) {
            const auto *statement = P4V1::PrimitiveConverter::cvtPrimitive(&structure, primitive);
            text += statement ? squeezed(toP4(statement)) : std::string("<none>");
            text += "\n";
        }
    }
};

struct Case {
    const char *body;
    // Each line ends in a newline, the last included, because the constructor of Converted appends
    // one after each statement.
    const char *expected;  // one line per primitive
};

// Each case gets a Converted of its own, so temporaries start again at `tmp` and an error in one
// case does not count against the next. The cases must convert without any error; tests that
// expect errors need their own loop.
void expectConversions(const Case *begin, const Case *end) {
    for (const auto *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->body);
        Converted converted(c->body);
        EXPECT_EQ(converted.text, c->expected);
        EXPECT_EQ(converted.errors(), 0u) << converted.diagnostics.text();
    }
}

// Mask 0xff00 has its ones in bits 8 to 15 and gives the slice [15:8]; 0x0ff0 gives [11:4]. With
// the shift, the source moves right by 4 before it is sliced, so bits 8 to 15 of m.y land in bits
// 4 to 11 of h.b. The conditional form has the destination itself as its false arm, so the field
// keeps its value when the flag is 0.
TEST(P4_14BasicPrimitives, FieldModification) {
    const Case cases[] = {
        // The type check casts every read whose type is another node.
        {"modify_field(m.y, h.b);", "meta.m.y = (bit<16>)hdr.h.b;\n"},
        {"modify_field(m.y, h.a);", "meta.m.y = (bit<16>)hdr.h.a;\n"},
        // One run of ones is a slice; two runs and no bits keep the mask.
        {"modify_field(h.b, m.y, 0xff00);", "hdr.h.b[15:8] = ((bit<16>)meta.m.y)[15:8];\n"},
        {"modify_field(h.b, m.y, 0x0f0f);",
         "hdr.h.b = hdr.h.b & ~16w0xf0f | (bit<16>)meta.m.y & 16w0xf0f;\n"},
        {"modify_field(h.b, m.y, 0);", "hdr.h.b = hdr.h.b & ~16w0 | (bit<16>)meta.m.y & 16w0;\n"},
        {"modify_field_with_shift(h.b, m.y, 4, 0x0ff0);",
         "hdr.h.b[11:4] = (meta.m.y >> 4)[11:4];\n"},
        {"modify_field_conditionally(m.x, m.flag, h.a);",
         "meta.m.x = ((bit<1>)meta.m.flag != 0 ? (bit<8>)hdr.h.a : meta.m.x);\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

// Sign and saturation are decided separately and can combine: h.s with -1 is both a subtraction
// and saturating, hence |-| with 8w1. For the signed h.i the amount stays negative and the
// operator stays a plus.
TEST(P4_14BasicPrimitives, AdditionsToFields) {
    const Case cases[] = {
        // A negative amount for an unsigned field subtracts its magnitude.
        {"add_to_field(h.a, -1);", "hdr.h.a = hdr.h.a - 8w1;\n"},
        {"add_to_field(h.i, -1);", "hdr.h.i = hdr.h.i + -8s1;\n"},
        {"add_to_field(h.a, 2);", "hdr.h.a = hdr.h.a + 8w2;\n"},
        // A saturating destination or value field saturates the operation.
        {"add_to_field(h.s, 1);", "hdr.h.s = hdr.h.s |+| 8w1;\n"},
        {"add_to_field(h.a, h.s);", "hdr.h.a = hdr.h.a |+| (bit<8>)hdr.h.s;\n"},
        {"add_to_field(h.s, -1);", "hdr.h.s = hdr.h.s |-| 8w1;\n"},
        {"subtract_from_field(h.a, h.s);", "hdr.h.a = hdr.h.a |-| (bit<8>)hdr.h.s;\n"},
        {"subtract_from_field(m.y, 3);", "meta.m.y = meta.m.y - 16w3;\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

// The width operand becomes an inclusive upper bound: 8 gives (1 << 8) - 1 = 255, and 2 gives 3.
// Without a mask the destination is passed to random directly. With one, the result is sliced into
// the field: 0xff00 selects [15:8] and 0xf selects [3:0].
TEST(P4_14BasicPrimitives, RandomValues) {
    const Case cases[] = {
        {"modify_field_rng_uniform(m.y, 0, 100);", "random(meta.m.y, (bit<16>)0, 16w100);\n"},
        {"modify_field_from_rng(m.y, 8);",
         "{ random(meta.m.y, 16w0, (bit<16>)((1 << 8) - 1)); }\n"},
        // Through a temporary, of which only the masked bits are kept; a
        // second one takes another name.
        {"modify_field_from_rng(m.y, 8, 0xff00); modify_field_from_rng(m.x, 2, 0xf);",
         "{ bit<16> tmp; random(tmp, 16w0, (bit<16>)((1 << 8) - 1)); meta.m.y[15:8] = tmp[15:8]; "
         "}\n"
         "{ bit<8> tmp_0; random(tmp_0, 8w0, (bit<8>)((1 << 2) - 1)); meta.m.x[3:0] = tmp_0[3:0]; "
         "}\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

TEST(P4_14BasicPrimitives, PacketFate) {
    const Case cases[] = {
        {"drop(); mark_for_drop();",
         "mark_to_drop(standard_metadata);\nmark_to_drop(standard_metadata);\n"},
        {"no_op();", ";\n"},
        {"exit();", "exit;\n"},
        {"truncate(m.len);", "truncate((bit<32>)(bit<32>)meta.m.len);\n"},
        {"truncate(64);", "truncate((bit<32>)32w64);\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

// Nodes are compared by address here. Two drops must not share the node for their argument, nor
// use the one held by the conversion context, although all of them print as the same
// standard_metadata.
TEST(P4_14BasicPrimitives, DropsPassTheirOwnCopies) {
    Converted converted("drop(); mark_for_drop();");
    // Conversion must have succeeded before the action is looked up again, since the lines below
    // use the lookup's result without a null check.
    ASSERT_EQ(converted.errors(), 0u);
    auto *structure = &converted.structure;
    const auto *action = structure->actions.get("act"_cs);
    const auto *first = P4V1::PrimitiveConverter::cvtPrimitive(structure, action->action.at(0));
    const auto *second = P4V1::PrimitiveConverter::cvtPrimitive(structure, action->action.at(1));
    // Digs out the first argument of a call statement. It relies on the statement being a method
    // call, because `to` gives null for a node of another type.
    auto argument = [](const IR::Statement *statement) {
        return statement->to<IR::MethodCallStatement>()->methodCall->arguments->at(0)->expression;
    };
    EXPECT_NE(argument(first), argument(second));
    EXPECT_NE(argument(first), structure->conversionContext->standardMetadataRef);
}

// In the names ending in ca the first source is complemented, in those ending in cb the second.
// The funnel shift joins two 8-bit values to 16 bits, shifts, and keeps the low 8: with h.a = 0x12
// and m.x = 0x34, 0x1234 >> 4 is 0x0123 and the field becomes 0x23. Shift results are cast as a
// whole, outside the shift.
TEST(P4_14BasicPrimitives, Arithmetic) {
    const Case cases[] = {
        {"add(m.y, m.y, m.y);", "meta.m.y = meta.m.y + meta.m.y;\n"},
        {"subtract(m.y, m.y, 1);", "meta.m.y = meta.m.y - 16w1;\n"},
        {"add(h.s, h.s, 1);", "hdr.h.s = hdr.h.s |+| 8w1;\n"},
        {"subtract(h.a, h.a, h.s);", "hdr.h.a = hdr.h.a |-| (bit<8>)hdr.h.s;\n"},
        {"bit_and(m.y, m.y, h.b);", "meta.m.y = meta.m.y & (bit<16>)hdr.h.b;\n"},
        {"bit_or(m.y, m.y, h.b);", "meta.m.y = meta.m.y | (bit<16>)hdr.h.b;\n"},
        {"bit_xor(m.y, m.y, h.b);", "meta.m.y = meta.m.y ^ (bit<16>)hdr.h.b;\n"},
        {"bit_nand(m.y, m.y, h.b);", "meta.m.y = ~(meta.m.y & (bit<16>)hdr.h.b);\n"},
        {"bit_nor(m.y, m.y, h.b);", "meta.m.y = ~(meta.m.y | (bit<16>)hdr.h.b);\n"},
        {"bit_xnor(m.y, m.y, h.b);", "meta.m.y = ~(meta.m.y ^ (bit<16>)hdr.h.b);\n"},
        {"bit_andca(m.y, m.y, h.b);", "meta.m.y = ~meta.m.y & (bit<16>)hdr.h.b;\n"},
        {"bit_andcb(m.y, m.y, h.b);", "meta.m.y = meta.m.y & ~(bit<16>)hdr.h.b;\n"},
        {"bit_orca(m.y, m.y, h.b);", "meta.m.y = ~meta.m.y | (bit<16>)hdr.h.b;\n"},
        {"bit_orcb(m.y, m.y, h.b);", "meta.m.y = meta.m.y | ~(bit<16>)hdr.h.b;\n"},
        {"min(m.y, m.y, h.b);",
         "meta.m.y = (meta.m.y <= (bit<16>)hdr.h.b ? meta.m.y : (bit<16>)hdr.h.b);\n"},
        {"max(m.y, m.y, h.b);",
         "meta.m.y = (meta.m.y >= (bit<16>)hdr.h.b ? meta.m.y : (bit<16>)hdr.h.b);\n"},
        {"bit_not(m.y, h.b);", "meta.m.y = ~(bit<16>)hdr.h.b;\n"},
        // The amount keeps its own type.
        {"shift_left(m.y, h.b, 3);", "meta.m.y = (bit<16>)(hdr.h.b << 3);\n"},
        {"shift_right(m.y, h.b, h.a);", "meta.m.y = (bit<16>)(hdr.h.b >> hdr.h.a);\n"},
        {"funnel_shift_right(m.x, h.a, m.x, 4);",
         "meta.m.x = (bit<8>)(hdr.h.a ++ meta.m.x >> 4);\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

// A push without a count moves the stack by one. The count goes to push_front unchanged, even when
// it exceeds the stack size, while the setValid calls stop at the last element: push(stk, 10)
// still validates indexes 0 to 3. A pop needs no validity calls and so stays a single statement
// without a block.
TEST(P4_14BasicPrimitives, HeadersAndStacks) {
    const Case cases[] = {
        {"add_header(g); remove_header(h);", "hdr.g.setValid();\nhdr.h.setInvalid();\n"},
        {"copy_header(g, h);", "hdr.g = hdr.h;\n"},
        {"push(stk);", "{ hdr.stk.push_front(1); hdr.stk[0].setValid(); }\n"},
        {"push(stk, 3);",
         "{ hdr.stk.push_front(3); hdr.stk[0].setValid(); hdr.stk[1].setValid(); "
         "hdr.stk[2].setValid(); }\n"},
        // Only the four elements the stack has become valid.
        {"push(stk, 10);",
         "{ hdr.stk.push_front(10); hdr.stk[0].setValid(); hdr.stk[1].setValid(); "
         "hdr.stk[2].setValid(); hdr.stk[3].setValid(); }\n"},
        {"pop(stk); pop(stk, 2);", "hdr.stk.pop_front(1);\nhdr.stk.pop_front(2);\n"},
    };
    expectConversions(std::begin(cases), std::end(cases));
}

// These counts pass the type check, since Converted itself expects no errors up to that point; the
// errors come from converting the primitive. After the error the count is taken as 1, so a
// statement still comes out.
TEST(P4_14BasicPrimitives, BadCountsAreErrorsAndCountOne) {
    struct Bad {
        const char *body;
        const char *expected;
        const char *message;
        // The exact number of errors. 4294967296 is 2^32 and does not fit an int, which yields two
        // errors, while 65536 fits an int but is refused as an amount with one.
        unsigned errors;
    };
    const Bad cases[] = {
        {"push(stk, h.a);", "{ hdr.stk.push_front(1); hdr.stk[0].setValid(); }\n",
         "Only push with a constant value is supported", 1},
        {"pop(stk, 0);", "hdr.stk.pop_front(1);\n", "pop requires a positive amount", 1},
        {"push(stk, 65536);", "{ hdr.stk.push_front(1); hdr.stk[0].setValid(); }\n",
         "push amount is too large", 1},
        {"pop(stk, 4294967296);", "hdr.stk.pop_front(1);\n", "Value too large for int", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        Converted converted(c.body);
        EXPECT_EQ(converted.text, c.expected);
        EXPECT_EQ(converted.errors(), c.errors);
        std::string messages = converted.diagnostics.text();
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// A second converter registered for one of these names, or a name lost from the registry, fails
// here. The list is kept by hand, so a new primitive is covered once its name is added.
TEST(P4_14BasicPrimitives, EachNameHasOneConverter) {
    const char *names[] = {"modify_field",
                           "modify_field_with_shift",
                           "modify_field_conditionally",
                           "add_to_field",
                           "subtract_from_field",
                           "modify_field_rng_uniform",
                           "modify_field_from_rng",
                           "no_op",
                           "drop",
                           "mark_for_drop",
                           "exit",
                           "truncate",
                           "add",
                           "subtract",
                           "min",
                           "max",
                           "bit_and",
                           "bit_or",
                           "bit_xor",
                           "bit_xnor",
                           "bit_nand",
                           "bit_nor",
                           "bit_orca",
                           "bit_orcb",
                           "bit_andca",
                           "bit_andcb",
                           "bit_not",
                           "shift_left",
                           "shift_right",
                           "funnel_shift_right",
                           "add_header",
                           "remove_header",
                           "copy_header",
                           "push",
                           "pop"};
    const auto &registry = P4V1::PrimitiveConverter::registry();
    for (const char *name : names) {
        SCOPED_TRACE(name);
        auto it = registry.find(cstring(name));
        // Has to be fatal, because the next line dereferences the iterator.
        ASSERT_NE(it, registry.end());
        EXPECT_EQ(it->second.size(), 1u);
    }
}

/// Primitives over the fields of `v`, typed by hand as the type check
/// would leave them: every field of a canonical type, so that only the
/// converters' own casts show.
class ByHand {
    Diagnostics diagnostics;
    // Set at the end of the constructor body from the fields gathered there. Field references take
    // both their base type and their own type from it.
    const IR::Type_Header *type;

   public:
    P4V1::ProgramStructure structure;

    // Nothing is parsed or checked here. The fields x and y are unsigned with 8 and 16 bits, i is
    // int<16>, p and q are boolean. The field s has the same bit<16> type as y and differs just by
    // its annotation, so mixing y and s shows saturation without any cast.
    ByHand() {
        IR::IndexedVector<IR::StructField> fields;
        auto field = [&fields](const char *name, const IR::Type *fieldType, bool saturating) {
            IR::Vector<IR::Annotation> annotations;
            if (saturating)
                annotations.push_back(new IR::Annotation(IR::ID("saturating"), {}, false));
            fields.push_back(new IR::StructField(IR::ID(name), annotations, fieldType));
        };
        field("x", IR::Type_Bits::get(8), false);
        field("y", IR::Type_Bits::get(16), false);
        field("i", IR::Type_Bits::get(16, true), false);
        field("s", IR::Type_Bits::get(16), true);
        field("p", IR::Type_Boolean::get(), false);
        field("q", IR::Type_Boolean::get(), false);
        type = new IR::Type_Header(IR::ID("v_t"), fields);
    }
    unsigned errors() { return diagnostics.errors(); }
    std::string messages() { return diagnostics.text(); }

    // Builds a new Member on each call, so two uses of v("y") are different nodes with equal text.
    // The name must be one of the six fields above, since the lookup's result is used at once.
    const IR::Expression *operator()(const char *name) const {
        const auto *base = new IR::PathExpression(type, new IR::Path(IR::ID("v")));
        const auto *field = type->fields.getDeclaration<IR::StructField>(name);
        return new IR::Member(field->type, base, IR::ID(name));
    }
    // Passes the operands straight to the converter, whatever their number or type, which lets
    // tests reach cases the type check would have stopped. The structure is shared by all calls on
    // one ByHand, and so is the error count.
    const IR::Statement *convert(const char *name,
                                 std::initializer_list<const IR::Expression *> operands) {
        auto *primitive =
            new IR::Primitive(cstring(name), new IR::Vector<IR::Expression>(operands));
        return P4V1::PrimitiveConverter::cvtPrimitive(&structure, primitive);
    }
    std::string text(const char *name, std::initializer_list<const IR::Expression *> operands) {
        const auto *statement = convert(name, operands);
        return statement ? squeezed(toP4(statement)) : std::string("<none>");
    }
};

// The operation is done in the width of its first source, so a wide third operand is narrowed
// first and the result widened afterwards. For bit_not with v.x = 0x0f the complement is 0xf0 in 8
// bits, and v.y becomes 0x00f0, not 0xfff0.
TEST(P4_14BasicPrimitives, SourcesTakeTheSecondOperandsType) {
    ByHand v;
    // The third operand is cast to the second's type, the result to the
    // destination's.
    EXPECT_EQ(v.text("bit_and", {v("y"), v("x"), v("y")}), "v.y = (bit<16>)(v.x & (bit<8>)v.y);");
    EXPECT_EQ(v.text("bit_and", {v("y"), v("y"), v("i")}), "v.y = v.y & (bit<16>)v.i;");
    EXPECT_EQ(v.text("bit_andcb", {v("y"), v("x"), v("y")}),
              "v.y = (bit<16>)(v.x & ~(bit<8>)v.y);");
    EXPECT_EQ(v.text("add", {v("y"), v("y"), v("y")}), "v.y = v.y + v.y;");
    EXPECT_EQ(v.text("bit_not", {v("y"), v("x")}), "v.y = (bit<16>)~v.x;");
    // Neither the amount of a shift nor the operands of a funnel shift are cast.
    EXPECT_EQ(v.text("shift_left", {v("x"), v("x"), v("y")}), "v.x = v.x << v.y;");
    EXPECT_EQ(v.text("funnel_shift_right", {v("x"), v("x"), v("x"), v("y")}),
              "v.x = (bit<8>)(v.x ++ v.x >> v.y);");
    EXPECT_EQ(v.errors(), 0u);
}

// The comparison and the two arms must hold the same nodes, not equal copies, which is why
// pointers are compared. As the test is >= for max and <= for min, the true arm is the left
// operand. A saturating source makes no difference to either.
TEST(P4_14BasicPrimitives, MinAndMaxShareTheirOperands) {
    ByHand v;
    const auto *statement = v.convert("max", {v("y"), v("y"), v("s")});
    const auto *mux = statement->to<IR::AssignmentStatement>()->right->to<IR::Mux>();
    ASSERT_NE(mux, nullptr);
    const auto *comparison = mux->e0->to<IR::Geq>();
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->left, mux->e1);
    EXPECT_EQ(comparison->right, mux->e2);
    EXPECT_EQ(v.text("min", {v("y"), v("y"), v("s")}), "v.y = (v.y <= v.s ? v.y : v.s);");
}

// Each call has exactly one saturating operand, in a different role: destination, second source,
// first source, then the value of the two-operand forms. One is enough to change the operator.
TEST(P4_14BasicPrimitives, SaturationFromAnyOperand) {
    ByHand v;
    EXPECT_EQ(v.text("add", {v("s"), v("y"), v("y")}), "v.s = v.y |+| v.y;");
    EXPECT_EQ(v.text("add", {v("y"), v("y"), v("s")}), "v.y = v.y |+| v.s;");
    EXPECT_EQ(v.text("subtract", {v("y"), v("s"), v("y")}), "v.y = v.s |-| v.y;");
    EXPECT_EQ(v.text("subtract_from_field", {v("y"), v("s")}), "v.y = v.y |-| v.s;");
    EXPECT_EQ(v.text("add_to_field", {v("y"), v("s")}), "v.y = v.y |+| v.s;");
}

TEST(P4_14BasicPrimitives, NegativeAmounts) {
    ByHand v;
    // Only an unsigned bit type turns the addition into a subtraction.
    auto *unsignedOne = new IR::Constant(IR::Type_Bits::get(16), -1);
    // Assigned directly so that the amount is -1 whatever the constructor made of a negative value
    // in an unsigned type. The sign of the stored value is what selects the subtraction.
    unsignedOne->value = -1;  // as the type check leaves a literal it types
    EXPECT_EQ(v.text("add_to_field", {v("y"), unsignedOne}), "v.y = v.y - 16w1;");
    auto *signedOne = new IR::Constant(IR::Type_Bits::get(16, true), -1);
    EXPECT_EQ(v.text("add_to_field", {v("i"), signedOne}), "v.i = v.i + -16s1;");
    // An untyped constant has no bit type, so the addition stays and the sum is cast to the
    // destination's 16 bits.
    EXPECT_EQ(v.text("add_to_field", {v("y"), new IR::Constant(-1)}), "v.y = (bit<16>)(v.y + -1);");
    EXPECT_EQ(v.errors(), 0u);
}

// Both sources are boolean, yet one error is reported for the primitive, and the statement is
// still produced.
TEST(P4_14BasicPrimitives, BooleanSourcesAreAnErrorButStillConverted) {
    ByHand v;
    EXPECT_EQ(v.text("bit_or", {v("p"), v("p"), v("q")}), "v.p = v.p | v.q;");
    EXPECT_EQ(v.errors(), 1u);
    EXPECT_NE(v.messages().find("operation only defined for bit/int types"), std::string::npos)
        << v.messages();
}

TEST(P4_14BasicPrimitives, NegativeMasksGiveNoStatement) {
    ByHand v;
    // A typed mask is fitted to its type on conversion; only an untyped one
    // stays negative.
    auto *mask = new IR::Constant(-1);
    // The same untyped mask serves both calls. Each reports its own error and returns null, hence
    // the count of two below.
    EXPECT_EQ(v.text("modify_field", {v("y"), v("y"), mask}), "<none>");
    EXPECT_EQ(v.text("modify_field_with_shift", {v("y"), v("y"), new IR::Constant(2), mask}),
              "<none>");
    EXPECT_EQ(v.errors(), 2u);
    EXPECT_NE(v.messages().find("Negative mask not supported"), std::string::npos);
    // Any other count of operands is left to the caller.
    EXPECT_EQ(v.text("modify_field", {v("y")}), "<none>");
}

// The same default applies wherever the unknown type appears: as a source it sets the type for the
// other source, as a destination it sets the type of the bounds. A width of 4 gives the bound (1
// << 4) - 1 = 15.
TEST(P4_14BasicPrimitives, UntypedParametersAreCastToTheirBit8) {
    ByHand v;
    // An action parameter the type check could not type: the action
    // declares it bit<8>, so casts and temporaries take that type.
    const auto *x = new IR::PathExpression(IR::Type_Unknown::get(), new IR::Path(IR::ID("x")));
    EXPECT_EQ(v.text("bit_and", {v("x"), x, new IR::Constant(1)}),
              "v.x = (bit<8>)(x & (bit<8>)1);");
    EXPECT_EQ(v.text("modify_field_from_rng", {x, new IR::Constant(4)}),
              "{ random(x, 8w0, (bit<8>)((1 << 4) - 1)); }");
    EXPECT_EQ(v.text("modify_field_rng_uniform", {x, new IR::Constant(0), v("x")}),
              "random(x, (bit<8>)0, (bit<8>)v.x);");
    EXPECT_EQ(v.errors(), 0u);
}

// Each count lies outside what its primitive accepts: push takes one or two operands and gets
// three, modify_field_from_rng takes two or three and gets one.
TEST(P4_14BasicPrimitives, OperandCountsTheTypeCheckRejectsAreInternalErrors) {
    ByHand v;
    struct Count {
        const char *name;
        size_t operands;
        const char *message;
    };
    const Count cases[] = {
        {"add", 2, "Expected 3 operands for"},
        {"bit_not", 3, "Expected 2 operands for"},
        {"funnel_shift_right", 3, "Expected 4 operands for"},
        {"modify_field_with_shift", 3, "Expected 4 operands for"},
        {"add_to_field", 3, "Expected 2 operands for"},
        {"modify_field_from_rng", 1, "Expected 2 or 3 operands for"},
        {"truncate", 0, "Expected 1 operands for"},
        {"exit", 1, "Expected 0 operands for"},
        {"push", 3, "Expected 1 or 2 operands for"},
        {"copy_header", 1, "Expected 2 operands for"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *operands = new IR::Vector<IR::Expression>();
        // The filler is v.y whatever the primitive wants, even for push, which needs a stack. The
        // count therefore has to be checked before any operand is examined, or another failure
        // would come first.
        for (size_t i = 0; i < c.operands; ++i) operands->push_back(v("y"));
        auto *primitive = new IR::Primitive(cstring(c.name), operands);
        // Caught by hand because the message is examined too. If nothing is thrown the failure is
        // recorded and the loop goes on to the next case.
        try {
            P4V1::PrimitiveConverter::cvtPrimitive(&v.structure, primitive);
            ADD_FAILURE() << "no internal error";
        } catch (const Util::CompilerBug &bug) {
            EXPECT_NE(std::string(bug.what()).find(c.message), std::string::npos) << bug.what();
        }
    }
}

}  // namespace
}  // namespace P4::Test
