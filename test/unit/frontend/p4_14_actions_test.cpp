// P4_14 actions in P4_16: parameters, the dispatch of primitive calls, and
// the assignment helpers the primitive converters build on.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "test/unit/frontend/p4_14_converted.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {
namespace {

using P4V1::ProgramStructure;

// The type is handed to the constructor, so the helpers under test can read it without a
// type-checking pass. The name is declared nowhere; only the expression's own type counts.
const IR::PathExpression *named(const char *name, const IR::Type *type) {
    return new IR::PathExpression(type, new IR::Path(IR::ID(name)));
}

// The casts around the right side, outermost first, as "T1 T2 ...".
std::string casts(const IR::Expression *expression) {
    std::string out;
    // Each round records one cast and steps inside it; the loop ends at the first node that is no
    // cast. So (bit<16>)(int<16>)r gives "bit<16> int<16>", and an expression without casts gives
    // an empty string.
    while (const auto *cast = expression->to<IR::Cast>()) {
        if (!out.empty()) out += " ";
        out += cast->destType->toString().string();
        expression = cast->expr;
    }
    return out;
}

// A change of both width and signedness takes two casts, width first: int<8> to bit<16> widens to
// int<16> with its sign kept, and only then turns into bit<16>. A change of one property takes a
// single cast, and equal types take none.
TEST(P4_14Assign, CastsOnlyWhereWidthOrSignednessChange) {
    const auto *bit8 = IR::Type_Bits::get(8);
    const auto *int8 = IR::Type_Bits::get(8, true);
    const auto *bit16 = IR::Type_Bits::get(16);
    const auto *int16 = IR::Type_Bits::get(16, true);
    struct Case {
        const IR::Type *from;
        // Null means that the caller asks for no type; the right side must then stay as it is.
        const IR::Type *to;
        const char *casts;
    };
    const Case cases[] = {
        {bit16, nullptr, ""},
        {bit16, bit16, ""},
        {bit8, bit16, "bit<16>"},
        {int16, bit16, "bit<16>"},
        {int8, bit16, "bit<16> int<16>"},
        {bit8, int16, "int<16> bit<16>"},
    };
    for (const auto &c : cases) {
        // The left side needs some type even where none is asked for, so bit<16> fills in for a
        // null target there, while the null itself is still passed as the last argument.
        const auto *statement =
            ProgramStructure::assign(Util::SourceInfo(), named("l", c.to ? c.to : bit16),
                                     named("r", c.from), c.to);
        EXPECT_EQ(casts(statement->right), c.casts)
            << c.from->toString() << " to " << (c.to ? c.to->toString() : cstring("none"));
    }
}

// 0xff00 has its ones in bits 8 to 15 without a gap, which makes the slice [15:8]. 0x0f0f (3855)
// has two runs and 0 has none, so neither can be written as one slice; the masked form keeps the
// bits of l outside the mask and takes those inside it from r.
TEST(P4_14SliceAssign, OneRunOfOnesIsASliceOtherMasksKeepTheMaskedForm) {
    const auto *bit16 = IR::Type_Bits::get(16);
    struct Case {
        const IR::Expression *mask;
        const char *text;
    };
    const Case cases[] = {
        {new IR::Constant(bit16, 0xff00), "l[15:8] = r[15:8];"},
        {new IR::Constant(bit16, 1), "l[0:0] = r[0:0];"},
        {new IR::Constant(bit16, 0), "l = l & ~16w0 | r & 16w0;"},
        {new IR::Constant(bit16, 0x0f0f), "l = l & ~16w3855 | r & 16w3855;"},
        // Another width: the mask is cast to the destination's type.
        {named("m", IR::Type_Bits::get(8)),
         "l = l & ~(bit<16>)m | r & (bit<16>)m;"},
    };
    for (const auto &c : cases) {
        // A new context for each case starts the error count at zero, so one case cannot hide or
        // cause a failure in the next. The guard makes it the current one, which has to happen
        // before the structure is built and used.
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        ProgramStructure structure;
        // The primitive has no operands because sliceAssign receives destination, source and mask
        // as separate arguments.
        auto *primitive = new IR::Primitive("modify_field"_cs, new IR::Vector<IR::Expression>());
        const auto *statement =
            structure.sliceAssign(primitive, named("l", bit16), named("r", bit16), c.mask);
        ASSERT_NE(statement, nullptr);
        // Printed statements can end in line breaks or blanks, which the loop strips so that the
        // comparison can be exact.
        std::string text = toP4(statement);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
    }
}

// One context serves the whole test, so the counts add up: the negative mask brings the first
// error, the pair of booleans the second, and the three calls after that must add none.
TEST(P4_14SliceAssign, NegativeMasksAndNonBitOperandsAreErrors) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    auto *primitive = new IR::Primitive("modify_field"_cs, new IR::Vector<IR::Expression>());
    const auto *bit8 = IR::Type_Bits::get(8);
    // The constant is built from a bare -1, without a type that would wrap it to a bit pattern, so
    // the mask really is negative. The result is null, which callers must expect.
    EXPECT_EQ(structure.sliceAssign(primitive, named("l", bit8), named("r", bit8),
                                    new IR::Constant(-1)),
              nullptr);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
    // Two booleans are of one kind but no bit type: an error, and no cast.
    EXPECT_TRUE(ProgramStructure::sameBitsType(primitive, IR::Type_Boolean::get(),
                                               IR::Type_Boolean::get()));
    EXPECT_EQ(context.errorReporter().getErrorCount(), 2u);
    // Operands of different kinds give false and no message. The next line shows that equal width
    // is not enough: bit<8> and int<8> differ in signedness.
    EXPECT_FALSE(ProgramStructure::sameBitsType(primitive, bit8, IR::Type_Boolean::get()));
    EXPECT_FALSE(ProgramStructure::sameBitsType(primitive, bit8, IR::Type_Bits::get(8, true)));
    EXPECT_TRUE(ProgramStructure::sameBitsType(primitive, bit8, IR::Type_Bits::get(8)));
    EXPECT_EQ(context.errorReporter().getErrorCount(), 2u);
}

TEST(P4_14Saturating, OnlyAnnotatedFieldsAreSaturated) {
    IR::IndexedVector<IR::StructField> fields;
    IR::Vector<IR::Annotation> saturating;
    saturating.push_back(new IR::Annotation(IR::ID("saturating"), {}, false));
    fields.push_back(new IR::StructField(IR::ID("s"), saturating, IR::Type_Bits::get(8)));
    fields.push_back(new IR::StructField(IR::ID("p"), IR::Type_Bits::get(8)));
    const auto *type = new IR::Type_Header(IR::ID("h_t"), fields);
    // The base expression carries the header type, because the annotation sits on the field's
    // declaration and has to be found through the type of the expression before the dot.
    const auto *base = named("h", type);
    EXPECT_TRUE(ProgramStructure::isSaturatedField(new IR::Member(base, IR::ID("s"))));
    EXPECT_FALSE(ProgramStructure::isSaturatedField(new IR::Member(base, IR::ID("p"))));
    // The header has no field "q"; the answer is a plain false, not a failure.
    EXPECT_FALSE(ProgramStructure::isSaturatedField(new IR::Member(base, IR::ID("q"))));
    // A bare name is no member access, so it is not saturated even though it is spelled like the
    // annotated field.
    EXPECT_FALSE(ProgramStructure::isSaturatedField(named("s", IR::Type_Bits::get(8))));
}

// A converted P4_14 program, its structure ready to convert actions.
struct Converted : ConvertedP4_14 {
    // Stays null when the source did not parse, so tests assert on it before they use it.
    ProgramStructure *structure = nullptr;

    // The fatal gtest assertions cannot be used in a constructor. It records a failure and returns
    // early instead, and leaves the test to stop.
    explicit Converted(const std::string &source) : ConvertedP4_14(source) {
        EXPECT_EQ(errors(), 0u);
        if (!parsed) return;
        structure = converter.structure;
        // The result is dropped, as the call is made for its effect on the structure. It comes
        // before any action or primitive is converted.
        structure->controlType(IR::ID("ingress"));
    }
    // Converts the action anew at each call and returns its printed text. An unknown name is
    // recorded as a failure and gives an empty string, so the caller goes on without a null
    // pointer.
    std::string action(const char *name) {
        const auto *action = structure->actions.get(cstring(name));
        EXPECT_NE(action, nullptr) << name;
        if (action == nullptr) return {};
        // Looking up by the action object gives its output name, whereas the lookup above goes
        // from name to object. Null and the empty cstring stand for no meter and no counter.
        return toP4(structure->convertAction(action, structure->actions.get(action), nullptr,
                                             cstring()));
    }
};

// The actions "inner" and "loner" have the same body and differ only in that "outer" calls the
// first, with h.a as an argument that can be written.
const char *program = R"(
header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
action inner(x, y) { modify_field(x, y); }
action outer() { inner(h.a, 3); }
action loner(x, y) { modify_field(x, y); }
action empty() { }
action unused(u) { no_op(); }
parser start { extract(h); return ingress; }
table t { actions { outer; loner; empty; unused; } }
control ingress { apply(t); }
)";

TEST(P4_14ConvertAction, ParametersAreInoutOnlyWhereACallerSeesTheWrite) {
    Converted c(program);
    ASSERT_NE(c.structure, nullptr);
    // Called and written: inout; only read: no direction.
    EXPECT_EQ(squeezed(c.action("inner")).find("@name(\".inner\") action inner(inout bit<8> x, "
                                              "bit<8> y)"),
              0u)
        << c.action("inner");
    EXPECT_EQ(squeezed(c.action("loner")).find("@name(\".loner\") action loner(bit<8> x, "
                                              "bit<8> y)"),
              0u)
        << c.action("loner");
    EXPECT_EQ(squeezed(c.action("empty")), "@name(\".empty\") action empty() { }");
}

TEST(P4_14ConvertAction, AnArgumentOfUnknownTypeBecomesBit8WithAWarning) {
    Converted c(program);
    ASSERT_NE(c.structure, nullptr);
    // Converting the rest of the program may already have warned, so only the difference made by
    // this one action is checked.
    unsigned before = c.warnings();
    EXPECT_EQ(squeezed(c.action("unused")).find("@name(\".unused\") action unused(bit<8> u)"),
              0u)
        << c.action("unused");
    EXPECT_EQ(c.warnings(), before + 1);
}

TEST(P4_14ConvertPrimitive, ACallOfAnActionCallsItByItsOutputName) {
    Converted c(program);
    ASSERT_NE(c.structure, nullptr);
    const auto *outer = c.structure->actions.get("outer"_cs);
    ASSERT_NE(outer, nullptr);
    // Takes the single call in "outer" by itself, without converting the action around it. On the
    // way h.a becomes hdr.h.a and the untyped 3 becomes 8w3, the width of the parameter.
    const auto *statement = c.structure->convertPrimitive(outer->action.at(0));
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(squeezed(toP4(statement)), "inner(hdr.h.a, 8w3);");
}

TEST(P4_14ConvertPrimitive, AnUnknownPrimitiveIsUnsupported) {
    Converted c(program);
    ASSERT_NE(c.structure, nullptr);
    // The name belongs to no converter and to no action of the program. The constructor has
    // already checked for zero errors, so the one counted below comes from this call.
    auto *primitive = new IR::Primitive("qzm_no_such_primitive"_cs,
                                        new IR::Vector<IR::Expression>());
    EXPECT_EQ(c.structure->convertPrimitive(primitive), nullptr);
    EXPECT_EQ(c.errors(), 1u);
}

TEST(P4_14FieldListHelpers, NamesThatAreNoFieldListsAreErrors) {
    Converted c(R"(
header_type h_t { fields { a : 8; } }
header h_t h;
field_list fl { h.a; }
parser start { extract(h); return ingress; }
action a() { resubmit(fl); }
table t { actions { a; } }
control ingress { apply(t); }
)");
    ASSERT_NE(c.structure, nullptr);
    c.structure->createTypes();
    auto *flName = new IR::PathExpression(IR::ID("fl"));
    EXPECT_EQ(toP4(c.structure->listIndex(flName)), "(bit<8>)FieldLists.fl");
    EXPECT_EQ(toP4(c.structure->convertFieldList(flName)), "{ hdr.h.a }");
    EXPECT_EQ(c.errors(), 0u);
    auto *other = new IR::PathExpression(IR::ID("nothing"));
    // On failure convertFieldList hands back the very node it was given, so its callers still hold
    // an expression and not null; listIndex returns null instead.
    EXPECT_EQ(c.structure->convertFieldList(other), other);
    auto *constant = new IR::Constant(3);
    EXPECT_EQ(c.structure->convertFieldList(constant), constant);
    EXPECT_EQ(c.structure->listIndex(constant), nullptr);
    // One error for the unknown name and one for each of the two calls on the constant.
    EXPECT_EQ(c.errors(), 3u);
}

}  // namespace
}  // namespace P4::Test
