// Conversion of P4_14 expressions and header types into their P4_16 forms.

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {
namespace {

using P4V1::ExpressionConverter;
using P4V1::ProgramStructure;

// Each test builds a small IR tree by hand, runs one converter or fixup pass over it, then checks
// the shape of the result and the number of diagnostics. The passes need a ProgramStructure, which
// is left empty because the trees are complete in themselves. Nodes carry their types from the
// start, since no type check runs before the conversion. The helpers below make the recurring
// inputs: typed names, a header with a varbit field, and an extern that takes calculations.
const IR::PathExpression *named(const char *name, const IR::Type *type) {
    return new IR::PathExpression(type, new IR::Path(IR::ID(name)));
}

// A mask for an 8-bit field and the form expected of it. Any text other than the three fixed words
// is compared as a slice with its high and low bit.
struct MaskCase {
    int mask;
    const char *result;  // "field", "slice H L", "and", "zero"
};

// A mask of one unbroken run of ones becomes a slice: 0xF0 sets bits 7 to 4, hence "slice 7 4".
// 0xFF covers the whole field, so nothing is left to cut, while 0x0A is binary 1010, whose gap no
// single slice can express.
TEST(P4_14ExpressionConverter, MasksBecomeTheFieldASliceOrAnAnd) {
    const MaskCase cases[] = {
        {0xFF, "field"}, {0x0F, "slice 3 0"}, {0xF0, "slice 7 4"}, {0x0A, "and"}, {0, "zero"}};
    for (const auto &c : cases) {
        // Each case has its own context so that the warning and error counts start at zero. The
        // guard is declared after the context and so is destroyed before it.
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        ProgramStructure structure;
        const auto *field = named("f", IR::Type_Bits::get(8));
        auto *mask = new IR::Mask(field, new IR::Constant(IR::Type_Bits::get(8), c.mask));
        const auto *result = ExpressionConverter(&structure).convert(mask);
        ASSERT_NE(result, nullptr);
        std::string expected = c.result;
        SCOPED_TRACE(c.mask);
        if (expected == "field") {
            EXPECT_TRUE(result->is<IR::PathExpression>());
        } else if (expected == "and") {
            EXPECT_TRUE(result->is<IR::BAnd>());
        } else if (expected == "zero") {
            // An all-zero mask selects nothing, so the field vanishes from the result. That is
            // legal but suspicious, hence a warning and no error.
            ASSERT_TRUE(result->is<IR::Constant>());
            EXPECT_EQ(result->to<IR::Constant>()->value, 0);
            EXPECT_EQ(context.errorReporter().getWarningCount(), 1u);
        } else {
            ASSERT_TRUE(result->is<IR::Slice>());
            const auto *slice = result->to<IR::Slice>();
            EXPECT_EQ("slice " + std::to_string(slice->getH()) + " " +
                          std::to_string(slice->getL()),
                      expected);
            // The slice's type must agree with its bounds: bits 3 to 0 give 3 - 0 + 1 = 4 bits.
            EXPECT_EQ(slice->type->width_bits(), static_cast<int>(slice->getH() - slice->getL() + 1));
        }
        EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
    }
}

// The second operand is another field, so no bit positions are known at conversion time. Just the
// error is checked; the returned expression is not part of the expectation.
TEST(P4_14ExpressionConverter, AMaskThatIsNoConstantIsAnError) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    auto *mask = new IR::Mask(named("f", IR::Type_Bits::get(8)), named("g", IR::Type_Bits::get(8)));
    ExpressionConverter(&structure).convert(mask);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 1u);
}

// P4_14 lets a boolean be compared with a number, which has to become boolean logic. Equality with
// 1 and inequality with 0 keep the operand, the opposite pairs negate it, and 2 matches neither
// boolean value, so == folds to false and != to true.
TEST(P4_14ExpressionConverter, BooleansComparedWithConstants) {
    struct Case {
        bool equal;
        bool constantFirst;
        int value;
        const char *result;  // "same", "not", "true", "false"
    };
    const Case cases[] = {{true, false, 1, "same"},  {true, false, 0, "not"},
                          {false, false, 0, "same"}, {false, false, 1, "not"},
                          {true, false, 2, "false"}, {false, false, 2, "true"},
                          {true, true, 0, "not"}};
    for (const auto &c : cases) {
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        ProgramStructure structure;
        const auto *boolean = named("b", IR::Type_Boolean::get());
        const auto *constant = new IR::Constant(c.value);
        // Both operands are held as plain expressions so that the conditionals below, which swap
        // them, have one common type.
        const IR::Expression *first = constant;
        const IR::Expression *second = boolean;
        const IR::Expression *left = c.constantFirst ? first : second;
        const IR::Expression *right = c.constantFirst ? second : first;
        // Equ and Neq are sibling types, so one arm is cast to the base class to give the
        // conditional a type.
        const IR::Expression *comparison = c.equal
                                               ? static_cast<const IR::Expression *>(
                                                     new IR::Equ(left, right))
                                               : new IR::Neq(left, right);
        const auto *result = ExpressionConverter(&structure).convert(comparison);
        std::string expected = c.result;
        SCOPED_TRACE(expected + " " + std::to_string(c.value));
        if (expected == "same") {
            EXPECT_TRUE(result->is<IR::PathExpression>());
        } else if (expected == "not") {
            ASSERT_TRUE(result->is<IR::LNot>());
            // The negation must apply to the boolean itself, with no comparison left inside it.
            EXPECT_TRUE(result->to<IR::LNot>()->expr->is<IR::PathExpression>());
        } else {
            ASSERT_TRUE(result->is<IR::BoolLiteral>());
            EXPECT_EQ(result->to<IR::BoolLiteral>()->value, expected == "true");
        }
    }
    // Two bit values compare as they are.
    ProgramStructure structure;
    auto *bits = new IR::Equ(named("x", IR::Type_Bits::get(8)), new IR::Constant(1));
    EXPECT_TRUE(ExpressionConverter(&structure).convert(bits)->is<IR::Equ>());
}

// h { a: 8; b: 8; c: * } with length `lengthField` * 4 and max_length 40.
const IR::Type_Header *varbitHeader(const char *lengthField, const IR::Expression *maxLength) {
    // The two fixed fields take 16 bits. The converter subtracts these from the header's total to
    // find what remains for c.
    IR::IndexedVector<IR::StructField> fields;
    fields.push_back(new IR::StructField(IR::ID("a"), IR::Type_Bits::get(8)));
    fields.push_back(new IR::StructField(IR::ID("b"), IR::Type_Bits::get(8)));
    // The size starts at 0 as a placeholder; the converter works it out from the maximum length
    // annotation.
    fields.push_back(new IR::StructField(IR::ID("c"), new IR::Type_Varbits(0)));
    IR::Vector<IR::Annotation> annotations;
    // The length is a P4_14 expression in bytes over a field of the same header. Passing "c" makes
    // the varbit field depend on itself, which the error test uses.
    annotations.push_back(new IR::Annotation(
        Util::SourceInfo(), IR::ID(IR::Annotation::lengthAnnotation),
        {new IR::Mul(named(lengthField, IR::Type_Bits::get(8)), new IR::Constant(4))}, false));
    annotations.push_back(new IR::Annotation(Util::SourceInfo(),
                                             IR::ID(IR::Annotation::maxLengthAnnotation),
                                             {maxLength}, false));
    // An annotation unrelated to lengths, there to show that the converter takes away just the
    // ones it consumes.
    annotations.push_back(new IR::Annotation(IR::ID("other"), {}, false));
    auto *header = new IR::Type_Header(IR::ID("h"), fields);
    header->annotations = annotations;
    return header;
}

// The maximum of 40 bytes gives 40 * 8 = 320 bits, less 16 for a and b, so c can hold 304 bits.
// The length expression goes through the same arithmetic but stays symbolic, as its value depends
// on the packet.
TEST(P4_14TypeConverter, VarbitFieldTakesTheMaximumAndTheLength) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    P4V1::AdjustLengths adjust;
    // AdjustLengths goes first, as it does before structure discovery in structureFillingPasses.
    // It puts the 32-bit cast around b, so that the multiplications are not done in 8 bits.
    const auto *adjusted = varbitHeader("b", new IR::Constant(40))->apply(adjust);
    P4V1::TypeConverter converter(&structure);
    const auto *result = adjusted->apply(converter)->to<IR::Type_Header>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
    const auto *c = result->fields.at(2);
    ASSERT_TRUE(c->type->is<IR::Type_Varbits>());
    EXPECT_EQ(c->type->to<IR::Type_Varbits>()->size, 40 * 8 - 16);
    // The maximum is now part of the field's type, so the length is the one annotation the field
    // needs.
    ASSERT_EQ(c->annotations.size(), 1u);
    EXPECT_EQ(c->annotations.at(0)->name.name, IR::Annotation::lengthAnnotation);
    const auto &exprs = std::get<IR::Vector<IR::Expression>>(c->annotations.at(0)->body);
    ASSERT_EQ(exprs.size(), 1u);
    // ((bit<32>)b * 4) * 8 - 16
    const auto *sub = exprs.at(0)->to<IR::Sub>();
    // The expression is taken apart from the outside in: the subtraction of the fixed bits, the
    // conversion of bytes to bits, then the program's own factor.
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->right->to<IR::Constant>()->value, 16);
    const auto *times8 = sub->left->to<IR::Mul>();
    ASSERT_NE(times8, nullptr);
    const auto *times4 = times8->left->to<IR::Mul>();
    ASSERT_NE(times4, nullptr);
    EXPECT_TRUE(times4->left->is<IR::Cast>());
    // Only the other annotation stays on the type.
    ASSERT_EQ(result->annotations.size(), 1u);
    EXPECT_EQ(result->annotations.at(0)->name.name, "other");
    // No "length" annotation survives the removal.
    RemoveLengthAnnotations remove;
    // The field's length annotation is needed until its value has been used for extraction; this
    // later pass then strips it.
    const auto *removed = result->apply(remove)->to<IR::Type_Header>();
    EXPECT_TRUE(removed->fields.at(2)->annotations.empty());
}

// The converter runs here without AdjustLengths, because the checks concern which field is named
// and what the maximum works out to, not the cast.
TEST(P4_14TypeConverter, BadLengthsAndMaximaAreErrors) {
    struct Case {
        const char *lengthField;
        const IR::Expression *maxLength;
        unsigned errors;
    };
    const Case cases[] = {
        {"c", new IR::Constant(40), 1},             // the varbit field itself
        {"b", named("m", IR::Type_Bits::get(8)), 2},  // not a constant: both messages
        {"b", new IR::Constant(2), 1},              // 2 * 8 - 16 = 0 counts as missing
        {"b", new IR::Constant(1), 1},              // 1 * 8 - 16 < 0 too
    };
    for (const auto &c : cases) {
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        ProgramStructure structure;
        P4V1::TypeConverter converter(&structure);
        const auto *result =
            varbitHeader(c.lengthField, c.maxLength)->apply(converter)->to<IR::Type_Header>();
        EXPECT_EQ(context.errorReporter().getErrorCount(), c.errors) << c.lengthField;
        ASSERT_NE(result, nullptr);
        // Even after an error the header comes back, and its varbit size is never negative: the -8
        // computed from a maximum of 1 must not reach the type.
        EXPECT_GE(result->fields.at(2)->type->to<IR::Type_Varbits>()->size, 0);
    }
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// extern e { e(bit<8> x); void m(<calculation> a, <calculation> b); }
const IR::Type_Extern *calculationExtern() {
    // Builds a method whose parameters are named p0, p1 and so on, counted afresh for each method.
    // The return type is null, which suits a constructor and is used for m as well.
    auto method = [](const char *name, std::initializer_list<const IR::Type *> types) {
        auto *params = new IR::ParameterList();
        int n = 0;
        for (const auto *type : types)
            params->parameters.push_back(new IR::Parameter(
                IR::ID(cstring("p" + std::to_string(n++))), IR::Direction::None, type));
        return new IR::Method(IR::ID(name), new IR::Type_Method(new IR::TypeParameters(),
                                                                nullptr, params, cstring(name)));
    };
    IR::Vector<IR::Method> methods;
    // Having the extern's own name is what makes this method a constructor, so renaming the extern
    // means renaming it too.
    methods.push_back(method("e", {IR::Type_Bits::get(8)}));
    // Two parameters of the same kind show whether each gets a type variable of its own or they
    // wrongly share one.
    methods.push_back(method("m", {new IR::Type_FieldListCalculation(),
                                   new IR::Type_FieldListCalculation()}));
    return new IR::Type_Extern(Util::SourceInfo(), IR::ID("e"), new IR::TypeParameters(),
                               methods, IR::Vector<IR::Annotation>());
}

TEST(P4_14FixupExtern, RenamesAddsAConstructorAndMakesCalculationsGeneric) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    // The new name is passed in, so the pass does not search for a free one itself.
    P4V1::FixupExtern fixup(&structure, "e_0"_cs);
    const auto *result = calculationExtern()->apply(fixup)->to<IR::Type_Extern>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name.name, "e_0");
    ASSERT_EQ(result->annotations.size(), 1u);
    // The name annotation keeps the P4_14 name visible after the rename.
    EXPECT_EQ(result->annotations.at(0)->getName(), "e");
    // The old constructor renamed, and one without arguments added.
    ASSERT_EQ(result->methods.size(), 3u);
    // Existing methods keep their places: the constructor at 0 and m at 1. The added constructor
    // comes last, at 2.
    EXPECT_EQ(result->methods.at(0)->name.name, "e_0");
    EXPECT_EQ(result->methods.at(2)->name.name, "e_0");
    EXPECT_TRUE(result->methods.at(2)->type->parameters->parameters.empty());
    // Two calculation parameters: two distinct type variables.
    const auto *m = result->methods.at(1)->type;
    ASSERT_EQ(m->typeParameters->parameters.size(), 2u);
    EXPECT_EQ(m->typeParameters->parameters.at(0)->name.name, "FL");
    // The second variable gets a suffix because "FL" is already taken, so the two arguments may
    // have different tuple types.
    EXPECT_EQ(m->typeParameters->parameters.at(1)->name.name, "FL_0");
    EXPECT_TRUE(m->parameters->parameters.at(0)->type->is<IR::Type_Var>());
    EXPECT_EQ(context.errorReporter().getErrorCount(), 0u);
}

}  // namespace
}  // namespace P4::Test
