// Constant folding: expressions of parsed programs folded without types, and
// the rules that need types on small hand-typed trees.

#include "frontends/common/constantFolding.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/p4/enumInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "test/unit/frontend/final_states.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// P4 text is parsed, or a tree is built by hand, then the folder is applied and the result is
// compared as text or by node. The tests go from single expressions through whole programs without
// types to trees whose types the test itself puts into a TypeMap, and end with a program typed by
// real inference. Table-driven tests make a new Diagnostics for each case, so a message from one
// case cannot satisfy the next. Folding replaces nodes instead of changing them, which is why an
// unchanged pointer can stand for "nothing was folded".
const IR::P4Program* parse(const std::string& text) {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

/// The text a folded expression stands for; "=" when nothing changed.
std::string describe(const IR::Node* before, const IR::Node* after) {
    // Identity is tested before text, so "=" and an equal-looking text mean different things. In
    // "1 << -1" the shift is refused but its operand -1 still folds to a constant, so the parent
    // is a new node and the table expects its text, not "=".
    if (after == before) return "=";
    if (after == nullptr) return "<null>";
    return after->toString().string();
}

/// The initializer of the first constant named `name`.
const IR::Declaration_Constant* constantNamed(const IR::P4Program* program, const char* name) {
    // Yields the declaration, so callers read its initializer themselves. Only top-level objects
    // are searched, and a name that is not there gives null.
    for (const auto* object : program->objects)
        if (const auto* d = object->to<IR::Declaration_Constant>())
            if (d->name.name == name) return d;
    return nullptr;
}

// Results wrap or saturate at the width of the operands: 8w200 + 8w100 is 300, less 256 gives
// 8w44, while 8w250 |+| 8w10 stops at 8w255. Signed values wrap into their own range, so 4s7 * 4s2
// is 14, less 16 gives -4s2. An operand without a width takes the width of the other: in 300 + 8w1
// the 300 first becomes 44, and the sum is 8w45.
struct FoldCase {
    const char* expression;
    // Independent of the message: 8w255 << 1 is 510, folds to 8w254 and is reported too. Right
    // shifts of negative numbers round down, so -5 >> 1 is -3, and shifting out all bits of a
    // negative int<8> leaves -8s1.
    const char* result;   // the folded text, or "=" for unchanged
    const char* message;  // a part of the diagnostics, or "" for none
};

// Each expression is the initializer of `const int r = ...;`, folded alone.
const FoldCase foldCases[] = {
    // arithmetic, width and signedness
    {"8w250 + 8w10", "8w4", ""},
    {"8w200 + 8w100", "8w44", ""},
    {"8w250 |+| 8w10", "8w255", ""},
    {"(int<8>)-100 |-| (int<8>)100", "-8s128", ""},
    {"8w5 |-| 8w7", "8w0", ""},
    {"5 |+| 3", "8", "saturating operation on untyped values"},
    {"3 + 8w1", "8w4", ""},
    {"300 + 8w1", "8w45", "value does not fit in 8 bits"},
    {"8w1 + 16w1", "=", "operands have different types: bit<8> and bit<16>"},
    {"8w3 - 8w5", "8w254", ""},
    {"4s7 * 4s2", "-4s2", ""},
    {"7 * 6", "42", ""},
    {"7 / 2", "3", ""},
    {"7 % 2", "1", ""},
    {"7 / 0", "0", "Division by zero"},
    {"7 % 0", "0", "Modulo by zero"},
    {"-7 / 2", "0", "Division is not defined for negative numbers"},
    {"-7 % 0", "0", "Modulo is not defined for negative numbers"},
    {"0xF0 & 0x3C", "0x30", ""},
    {"8w0xF0 | 8w0x0F", "8w0xff", ""},
    {"8w0xFF ^ 8w0x0F", "8w0xf0", ""},
    {"-1 & 255", "255", ""},
    {"-6 ^ 3", "-7", ""},
    {"123456789012345678901234567890 * 10", "1234567890123456789012345678900", ""},
    // unary
    {"-8w1", "8w255", ""},
    {"-(-5)", "5", ""},
    {"~8w0", "8w255", ""},
    {"~8w5", "8w250", ""},
    {"~(int<8>)5", "-8s6", ""},
    {"~5", "=", "Operation cannot be applied to values with unknown width"},
    {"+8w3", "8w3", ""},
    {"!true", "false", ""},
    {"!8w1", "=", "Expected a boolean value"},
    {"-true", "=", "expected an integer value"},
    // shifts
    {"1 << 0", "1", ""},
    {"8w1 << 3", "8w8", ""},
    {"8w255 << 1", "8w254", "value does not fit in 8 bits"},
    {"8w1 << 8", "8w0", "Shifting 8-bit value with 8"},
    {"(int<8>)-4 >> 9", "-8s1", "Shifting 8-bit value with 9"},
    {"-5 >> 1", "-3", ""},
    {"-123456789012345678901234567890 >> 70", "-104571968", ""},
    {"1 << 100", "1267650600228229401496703205376", ""},
    {"1 << -1", "1 << -1", "Shifts with negative amounts are not permitted"},
    {"1 << 3000", "=", "Compiler only supports widths up to 2048"},
    {"true << 1", "=", "expected an integer value"},
    // comparisons and logic
    {"8w1 == 8w1", "true", ""},
    {"3 != 3", "false", ""},
    {"8w2 < 8w3", "true", ""},
    {"(int<8>)-1 < (int<8>)1", "true", ""},
    {"5 >= 6", "false", ""},
    {"3 <= 3", "true", ""},
    {"4 > 8w3", "true", ""},
    {"true == false", "false", ""},
    {"true != false", "true", ""},
    {"true == 1", "=", "both operands must be Boolean"},
    {"\"a\" == \"a\"", "true", ""},
    {"\"a\" == 1", "=", "both operands must be String"},
    {"true && false", "false", ""},
    {"false || true", "true", ""},
    {"8w1 && true", "=", "Expected a boolean value"},
    {"true ? 8w1 : 8w2", "8w1", ""},
    {"false ? 8w1 : 8w2", "8w2", ""},
    {"8w1 ? 2 : 3", "=", "expected a Boolean"},
    // slices
    {"8w0xAB[7:4]", "4w0xa", ""},
    {"8w0xAB[3:0]", "4w0xb", ""},
    {"((int<8>)-2)[7:0]", "8w254", ""},
    {"((int<8>)-1)[7:4]", "4w15", ""},
    {"8w5[2:3]", "=", "bit slicing should be specified as [msb:lsb]"},
    {"8w5[1:-1]", "8w5[1:-1]", "expected slice indexes to be non-negative"},
    {"true[1:0]", "=", "expected an integer value"},
    {"8w0xAB[4 +: 4]", "4w0xa", ""},
    {"8w1[0 +: 3000]", "=", "Compiler only supports widths up to 2048"},
    {"8w1[3000:0]", "=", "Compiler only supports widths up to 2048"},
    // concatenation
    {"4w0xA ++ 4w0xB", "8w0xab", ""},
    {"(int<4>)-1 ++ 4w0", "-8s16", ""},
    {"4w1 ++ 5", "=", "both operand widths must be known"},
    {"\"ab\" ++ \"cd\"", "\"abcd\"", ""},
    {"8w1 ++ 4w0 ++ 4w1", "16w257", ""},
    {"8w0x1 ++ 8w0x1", "16w0x101", ""},
    // casts
    {"(bit<8>)300", "8w44", ""},
    {"(bit<1>)true", "1w1", ""},
    {"(bit<8>)true", "8w1", "Cannot cast true directly to bit<8> (use bit<1>)"},
    {"(bool)1w1", "true", ""},
    {"(bool)1w0", "false", ""},
    {"(bool)8w1", "=", "Only bit<1> values can be cast to bool"},
    {"(bool)(int<1>)0", "(bool)1s0", "Cannot cast signed value to boolean"},
    {"(bool)2", "=", "Only 0 and 1 can be cast to booleans"},
    {"(bool)(-1)", "(bool)-1", "Only 0 and 1 can be cast to booleans"},
    {"(bool)true", "true", ""},
    {"(int)8w200", "200", ""},
    {"(int<8>)8w255", "-8s1", ""},
    {"(bit<4>)(int<8>)-1", "4w15", ""},
};

TEST(ConstantFoldingExpressions, FoldsWithoutTypes) {
    for (const auto& c : foldCases) {
        SCOPED_TRACE(c.expression);
        Diagnostics diagnostics;
        // The expression needs a declaration around it to parse; the type int given here plays no
        // part in the result.
        const auto* program = parse(std::string("const int r = ") + c.expression + ";\n");
        ASSERT_NE(program, nullptr) << diagnostics.text();
        const auto* init = constantNamed(program, "r")->initializer;
        // Nothing is passed for names or types, so what folds here follows from the literals and
        // operators alone.
        DoConstantFolding folder(nullptr, nullptr, true, nullptr);
        // Only the initializer is visited, never its declaration. The sum 8w250 + 8w10 therefore
        // stays 8w4, whereas folding a whole program also fits the value to the declared type.
        const IR::Node* folded = init->apply(folder);
        // A cast of a constant that does not fold stays a cast.
        EXPECT_EQ(describe(init, folded), c.result) << diagnostics.text();
        // An empty message demands complete silence, so an unexpected warning fails the case even
        // if the folded value is right.
        if (*c.message == 0)
            EXPECT_EQ(diagnostics.text(), "");
        else
            EXPECT_TRUE(diagnostics.says(c.message)) << diagnostics.text();
    }
}

TEST(ConstantFoldingExpressions, ResultsKeepPositionsAndRadix) {
    Diagnostics diagnostics;
    const auto* program = parse("const int r = 0x10 + 1;\nconst int s = -8w1;\n");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, nullptr, true, nullptr);
    const auto* sum = constantNamed(program, "r")->initializer;
    const auto* folded = sum->apply(folder)->to<IR::Constant>();
    ASSERT_NE(folded, nullptr);
    // The sum takes its base from 0x10, the left operand, although the 1 beside it is decimal.
    EXPECT_EQ(folded->base, 16u);
    // A binary result covers the whole expression, so a later message about it points at both
    // operands.
    EXPECT_EQ(folded->srcInfo.toString(), sum->srcInfo.toString());
    const auto* neg = constantNamed(program, "s")->initializer->to<IR::Neg>();
    const auto* negFolded = neg->apply(folder)->to<IR::Constant>();
    ASSERT_NE(negFolded, nullptr);
    // A unary result sits where its operand is.
    EXPECT_EQ(negFolded->srcInfo.toString(), neg->expr->srcInfo.toString());
}

TEST(ConstantFoldingExpressions, ShiftByZeroKeepsTheOperand) {
    Diagnostics diagnostics;
    const auto* program = parse("control c(inout bit<8> x) { apply { x = x << 0; } }\n");
    ASSERT_NE(program, nullptr);
    const auto* control = program->objects.at(0)->to<IR::P4Control>();
    const auto* assign = control->body->components.at(0)->to<IR::AssignmentStatement>();
    DoConstantFolding folder(nullptr, nullptr, true, nullptr);
    const auto* folded = assign->right->apply(folder);
    // The operand itself must come back, not a copy. The value of x is unknown, and only the
    // constant 0 on the right allows the shift to go.
    EXPECT_EQ(folded, assign->right->to<IR::Shl>()->left);
}

TEST(ConstantFoldingExpressions, OnlyTheLeftOperandOfLogicNeedsToBeKnown) {
    Diagnostics diagnostics;
    const auto* program = parse(
        "control c(inout bool x, in bool b) { apply { x = true && b; x = false && b; "
        "x = false || b; x = true ? b : false; } }\n");
    ASSERT_NE(program, nullptr);
    const auto* control = program->objects.at(0)->to<IR::P4Control>();
    DoConstantFolding folder(nullptr, nullptr, true, nullptr);
    // The left side decides alone: true && b and false || b reduce to b, false && b is false
    // whatever b holds, and true ? b : false picks b without looking at the other branch.
    const char* expected[] = {"b", "false", "b", "b"};
    for (size_t i = 0; i < 4; ++i) {
        const auto* right =
            control->body->components.at(i)->to<IR::AssignmentStatement>()->right;
        EXPECT_EQ(right->apply(folder)->toString(), expected[i]) << i;
    }
    EXPECT_EQ(diagnostics.text(), "");
}

// ---- whole programs without types ----

struct ProgramCase {
    // Shown through SCOPED_TRACE when a case fails.
    const char* what;
    const char* program;
    // Need not name every constant of the program; those left out are not checked.
    std::vector<std::pair<const char*, const char*>> constants;  // name, folded text
    // Each entry must occur somewhere in the diagnostics. An empty list means that none may be
    // reported at all.
    std::vector<const char*> messages;
};

// In the first program c is 300 cut to eight bits, 300 - 256 = 44, then d is 8w45, and e loses the
// width because it is declared int. The constant named wrong keeps 16w1, since a value of another
// width is reported and not converted. In the second, W is 8, so the types of x and y are bit<8>
// and bit<16>.
const ProgramCase programCases[] = {
    {"constant names and fitting to the declared type",
     "const bit<8> c = 300;\nconst bit<8> d = c + 1;\nconst int e = d;\nconst bit<16> w = 16w1;\n"
     "const bit<8> wrong = 16w1;\n",
     {{"c", "8w44"}, {"d", "8w45"}, {"e", "45"}, {"wrong", "16w1"}},
     {"value does not fit in 8 bits", "initializer has wrong type bit<16>"}},
    {"type widths from constants",
     "const int W = 4 + 4;\nconst bit<(W)> x = 8w3;\nconst bit<(W * 2)> y = 16w3;\n",
     {{"x", "8w3"}, {"y", "16w3"}},
     {}},
    {"invalid type sizes", "const int<(1 - 1)> z = 0;\n", {}, {"invalid type size"}},
};

TEST(ConstantFoldingPrograms, FoldsConstantsWithoutTypes) {
    for (const auto& c : programCases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        const auto* program = parse(c.program);
        ASSERT_NE(program, nullptr) << diagnostics.text();
        // Unlike the four-argument form used above, this folder finds declarations by itself,
        // which is what lets d = c + 1 use the value of c.
        DoConstantFolding folder(nullptr, true, nullptr);
        const auto* result = program->apply(folder)->to<IR::P4Program>();
        ASSERT_NE(result, nullptr);
        for (const auto& [name, text] : c.constants) {
            const auto* d = constantNamed(result, name);
            // Checked before the dereference, so a misspelt name in the table ends the test with
            // that name and not with a crash.
            ASSERT_NE(d, nullptr) << name;
            EXPECT_EQ(d->initializer->toString(), text) << name;
        }
        for (const char* m : c.messages) {
            EXPECT_TRUE(diagnostics.says(m)) << m << "\n" << diagnostics.text();
        }
        if (c.messages.empty()) {
            EXPECT_EQ(diagnostics.text(), "");
        }
    }
}

TEST(ConstantFoldingPrograms, WidthExpressionsBecomeSizes) {
    Diagnostics diagnostics;
    const auto* program = parse(
        "const int W = 3 + 5;\nheader h_t { bit<(W)> a; int<(W*2)> b; varbit<(W)> v; }\n"
        "header g_t { varbit<0> v; }\n");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, true, nullptr);
    const auto* result = program->apply(folder)->to<IR::P4Program>();
    const IR::Type_Header* h = nullptr;
    // The header is looked up again in the result, because the folded program holds new nodes in
    // place of those that changed.
    for (const auto* o : result->objects)
        if (o->is<IR::Type_Header>() && o->to<IR::Type_Header>()->name.name == "h_t")
            h = o->to<IR::Type_Header>();
    ASSERT_NE(h, nullptr);
    const auto* a = h->fields.at(0)->type->to<IR::Type_Bits>();
    const auto* b = h->fields.at(1)->type->to<IR::Type_Bits>();
    const auto* v = h->fields.at(2)->type->to<IR::Type_Varbits>();
    ASSERT_TRUE(a && b && v);
    EXPECT_EQ(a->size, 8);
    // Once the width is known it lives in size alone; an expression left behind would mean that
    // the width still waits to be evaluated.
    EXPECT_EQ(a->expression, nullptr);
    // W is 3 + 5 = 8, so W*2 gives 16, and the signedness of int<> has to survive the rebuilding
    // of the type.
    EXPECT_EQ(b->size, 16);
    EXPECT_TRUE(b->isSigned);
    EXPECT_EQ(v->size, 8);
    // This also covers g_t: a varbit of width 0 draws no message, while int<(1 - 1)> in the table
    // above is an invalid size.
    EXPECT_EQ(diagnostics.text(), "");
}

TEST(ConstantFoldingPrograms, StatementsAndAssignments) {
    Diagnostics diagnostics;
    const auto* program = parse(R"(const bit<8> c = 1;
control k(inout bit<8> x, inout bit<8> y) {
    apply {
        if (true) { x = c + 1; } else { y = 2; }
        if (false) { x = 3; }
        if (1 == 2) { x = 4; } else @likely { y = c; }
        @disable_optimization { x = 1 + 1; }
    }
}
)");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, true, nullptr);
    const auto* result = program->apply(folder)->to<IR::P4Program>();
    const auto* control = result->objects.at(1)->to<IR::P4Control>();
    ASSERT_NE(control, nullptr);
    const auto& body = control->body->components;
    // Four statements went in and four come out. Each `if` is replaced by exactly one statement,
    // so the indexes below still follow the source.
    ASSERT_EQ(body.size(), 4u);
    // if (true): the then-block, its sum folded.
    const auto* first = body.at(0)->to<IR::BlockStatement>();
    ASSERT_NE(first, nullptr);
    const auto* assign = first->components.at(0)->to<IR::AssignmentStatement>();
    // Both steps show in this value: c is replaced by 8w1, then 8w1 + 1 takes the width of c and
    // gives 8w2.
    EXPECT_EQ(assign->right->toString(), "8w2");
    // A false condition without an else leaves nothing to run, and an empty statement holds the
    // place.
    EXPECT_TRUE(body.at(1)->is<IR::EmptyStatement>());
    // The else-branch kept loses its hint silently.
    const auto* third = body.at(2)->to<IR::BlockStatement>();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->annotations.empty());
    // The condition 1 == 2 has to fold to false first; only then is the else-branch chosen, and
    // the c inside it becomes 8w1.
    EXPECT_EQ(third->components.at(0)->to<IR::AssignmentStatement>()->right->toString(), "8w1");
    const auto* kept = body.at(3)->to<IR::BlockStatement>();
    // The annotation on the block stops folding inside it, so 1 + 1 is still an Add.
    EXPECT_TRUE(kept->components.at(0)->to<IR::AssignmentStatement>()->right->is<IR::Add>());
    EXPECT_EQ(diagnostics.text(), "");
}

TEST(ConstantFoldingPrograms, AssignmentTargetsStayNames) {
    Diagnostics diagnostics;
    const auto* program = parse(R"(const bit<8> c = 1;
control k(inout bit<8> x) {
    apply { c = x; x = c; }
}
)");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, true, nullptr);
    const auto* result = program->apply(folder)->to<IR::P4Program>();
    const auto* control = result->objects.at(1)->to<IR::P4Control>();
    const auto* a0 = control->body->components.at(0)->to<IR::AssignmentStatement>();
    const auto* a1 = control->body->components.at(1)->to<IR::AssignmentStatement>();
    // The target c is a constant with a known value, yet it must not turn into a literal, since
    // the left side names a place to write to. The same name on a right-hand side, in the next
    // statement, is replaced.
    EXPECT_TRUE(a0->left->is<IR::PathExpression>());
    EXPECT_EQ(a1->right->toString(), "8w1");
}

TEST(ConstantFoldingPrograms, BranchHintsOnDroppedAndKeptBranches) {
    Diagnostics diagnostics;
    // Branch hints are silent unless asked for.
    BaseCompileContext::get().errorReporter().setDiagnosticAction("branch"_cs,
                                                                  DiagnosticAction::Warn);
    const auto* program = parse(R"(control k(inout bit<8> x) {
    apply {
        if (true) @unlikely { x = 1; } else @likely { x = 2; }
    }
}
)");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, true, nullptr);
    program->apply(folder);
    // Concerns the else-branch: it is marked @likely, but with the condition true it is never run.
    EXPECT_TRUE(diagnostics.says("on never taken statement"))
        << diagnostics.text();
    // Concerns the then-branch: it is marked @unlikely, but it is the one that stays.
    EXPECT_TRUE(diagnostics.says("on always taken statement")) << diagnostics.text();
}

TEST(ConstantFoldingPrograms, SwitchOnActionKeepsLabels) {
    Diagnostics diagnostics;
    // The name a stands for both a constant and an action. In the first switch the label means the
    // action, so putting 8w1 in its place would break the link to the table's action list.
    const auto* program = parse(R"(const bit<8> a = 1;
control k(inout bit<8> x) {
    action a() {}
    table t { actions = { a; } }
    apply {
        switch (t.apply().action_run) { a: { x = 1 + 1; } }
        switch (x) { a: { x = 2; } }
    }
}
)");
    ASSERT_NE(program, nullptr);
    DoConstantFolding folder(nullptr, true, nullptr);
    const auto* result = program->apply(folder)->to<IR::P4Program>();
    const auto* control = result->objects.at(1)->to<IR::P4Control>();
    const auto* sw = control->body->components.at(0)->to<IR::SwitchStatement>();
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->cases.at(0)->label->is<IR::PathExpression>());
    const auto* block = sw->cases.at(0)->statement->to<IR::BlockStatement>();
    // The statements under a label are folded even though the label is not. Both literals are
    // untyped, and without types the sum does not take the width of x, so the text is "2" and not
    // "8w2".
    EXPECT_EQ(block->components.at(0)->to<IR::AssignmentStatement>()->right->toString(),
              "2");
}

TEST(ConstantFoldingPass, HoldsTheWorkerAloneWithoutTypes) {
    // The null type map selects the short form of the pass; with a map it also checks types and
    // clears the map, as the last test of this file shows.
    ConstantFolding pass(nullptr, true, nullptr, nullptr);
    std::ostringstream names;
    pass.listPasses(names, ","_cs);
    EXPECT_EQ(names.str(), "DoConstantFolding");
    EXPECT_STREQ(pass.name(), "ConstantFolding");
}

/// A policy that keeps every name unfolded.
class KeepNames : public ConstantFoldingPolicy {
 public:
    // Returning the node itself is a decision, not a refusal: the folder takes the answer and does
    // not look up the constant.
    const IR::Node* hook(Visitor&, IR::PathExpression* e) override { return e; }
};

TEST(ConstantFoldingPass, PolicyHookDecidesForNames) {
    Diagnostics diagnostics;
    const auto* program = parse("const bit<8> c = 1;\nconst bit<8> d = c;\n");
    ConstantFolding pass(nullptr, true, nullptr, new KeepNames());
    const auto* result = program->apply(pass)->to<IR::P4Program>();
    // Without the policy d would be 8w1, as the program table above shows for names of constants.
    EXPECT_TRUE(constantNamed(result, "d")->initializer->is<IR::PathExpression>());
}

// ---- cloning ----

TEST(CloneConstants, EveryConstantGetsItsOwnNodes) {
    // One type object serves the first constant and the comparison below, so a copy that merely
    // pointed at it would be noticed.
    const auto* bits = IR::Type_Bits::get(8);
    const auto* one = new IR::Constant(bits, 1);
    const auto* two = new IR::Constant(2);
    const auto* list = new IR::ListExpression({one, two});
    const auto* copy = CloneConstants::clone(list, nullptr)->to<IR::ListExpression>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, list);
    const auto* c1 = copy->components.at(0)->to<IR::Constant>();
    const auto* c2 = copy->components.at(1)->to<IR::Constant>();
    EXPECT_NE(c1, one);
    // The type is copied along with the constant. The two are equal by equiv but are separate
    // objects, so giving one constant another type cannot reach the other.
    EXPECT_NE(c1->type, one->type);
    EXPECT_TRUE(c1->type->equiv(*one->type));
    EXPECT_NE(c2->type, two->type);
    EXPECT_TRUE(c2->type->is<IR::Type_InfInt>());
    const auto* path = new IR::PathExpression(IR::ID("x"));
    // With no constant inside there is nothing to copy, and the tree comes back as the same node.
    EXPECT_EQ(CloneConstants::clone(path, nullptr), path);
}

// ---- rules that need types, on hand-typed trees ----

/// A select over constants: the cases that cannot match are dropped.
struct SelectCase {
    const char* what;
    // The selected value, always given as 8 bits wide.
    int key;
    std::vector<int> keys;  // -1: default, -2: a value set, -3: range 0..9
    // Target states are named by position, s0 for the first case, so "s1" means that the second
    // case was chosen. "kept:" with nothing after it is a select whose cases are all gone.
    const char* result;     // the next state when certain, else the kept labels
    const char* message;
    bool compilerMade = false;  // cases without a source position
};

// Negative numbers are codes and not keys, so a case in the table can only use real keys from 0
// up.
const IR::Expression* keyset(int k) {
    const auto* bits = IR::Type_Bits::get(8);
    if (k == -1) return new IR::DefaultExpression(IR::Type_Dontcare::get());
    // The name vs is declared nowhere, so no value can be found for it and the folder has to treat
    // the match as unknown.
    if (k == -2) return new IR::PathExpression(IR::ID("vs"));
    if (k == -3) return new IR::Range(new IR::Constant(bits, 0), new IR::Constant(bits, 9));
    return new IR::Constant(bits, k);
}

TEST(ConstantFoldingTyped, SelectWithConstantKeys) {
    // With key 5 the labels 1, 5, default drop 1 and settle on s1, leaving default unreachable. In
    // the undecided case vs may or may not match and must stay; the range 0..9 surely holds 5, so
    // it becomes default, and the 7 behind it can never be reached. That is why the kept labels
    // read "vs,default" although no default was written.
    const SelectCase cases[] = {
        {"a certain match", 5, {1, 5, -1}, "s1", "unreachable case"},
        {"no match", 5, {1, 2}, "kept:", "no case matches"},
        {"undecided first", 5, {-2, -3, 7}, "kept:vs,default", "unreachable case"},
        {"default only", 5, {-1}, "s0", ""},
        // The branches of a parser's `if`: nothing the user wrote to remove.
        {"a certain match, compiler-made", 5, {1, 5, -1}, "s1", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        TypeMap typeMap;
        IR::Vector<IR::SelectCase> selectCases;
        int i = 0;
        for (int k : c.keys) {
            // The counter moves on here, so the first case is s0 but gets source position 1 below.
            auto name = cstring("s" + std::to_string(i++));
            auto* selectCase =
                new IR::SelectCase(keyset(k), new IR::PathExpression(IR::ID(name)));
            // The position tells the folder that a user wrote the case. Without it the same cases
            // are dropped with no warning.
            if (!c.compilerMade) selectCase->srcInfo = position(i);
            selectCases.push_back(selectCase);
        }
        auto* key = new IR::ListExpression({new IR::Constant(IR::Type_Bits::get(8), c.key)});
        const auto* select = new IR::SelectExpression(key, selectCases);
        // The folder resolves no names here: the value set stays undecided.
        DoConstantFolding folder(nullptr, &typeMap, true, nullptr);
        const IR::Node* result = select->apply(folder);
        std::string text;
        // A bare path in place of the select means that the next state is certain.
        if (const auto* path = result->to<IR::PathExpression>()) {
            text = path->path->name.name.string();
        } else {
            const auto* s = result->to<IR::SelectExpression>();
            ASSERT_NE(s, nullptr);
            text = "kept:";
            bool first = true;
            for (const auto* sc : s->selectCases) {
                if (!first) text += ",";
                first = false;
                // Default labels are written out by hand so that the expected text does not depend
                // on how such a node prints itself.
                if (sc->keyset->is<IR::DefaultExpression>())
                    text += "default";
                else
                    text += sc->keyset->toString().string();
            }
        }
        EXPECT_EQ(text, c.result);
        if (*c.message)
            EXPECT_TRUE(diagnostics.says(c.message)) << diagnostics.text();
        else
            EXPECT_EQ(diagnostics.text(), "");
    }
}

TEST(ConstantFoldingTyped, TupleElementsAndStackSizes) {
    Diagnostics diagnostics;
    TypeMap typeMap;
    const auto* bits = IR::Type_Bits::get(8);
    auto* tuple = new IR::ListExpression({new IR::Constant(bits, 1), new IR::Constant(bits, 2)});
    // The folder reads the type from the map under this very node, so the tuple must be registered
    // before it is indexed. Building an equal list again would not find the entry.
    typeMap.setType(tuple, new IR::Type_Tuple({bits, bits}));
    DoConstantFolding folder(nullptr, &typeMap, true, nullptr);
    struct {
        // Valid indexes for this tuple are 0 and 1, so 2 is the first one out of range.
        int index;
        const char* result;
        const char* message;
    } cases[] = {{1, "8w2", ""},
                 {2, "=", "Tuple index 2 out of bounds"},
                 {-1, "=", "must be constant"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Captures the messages of this case alone, separately from the outer object.
        Diagnostics local;
        const auto* index = new IR::ArrayIndex(tuple, new IR::Constant(c.index));
        const IR::Node* result = index->apply(folder);
        EXPECT_EQ(describe(index, result), c.result);
        if (*c.message) {
            EXPECT_TRUE(local.says(c.message)) << local.text();
        }
    }

    const auto* stackType = new IR::Type_Array(bits, new IR::Constant(4));
    const auto* stack = new IR::PathExpression(IR::ID("s"));
    // The stack is a plain name without any value; its size can be folded only because the type in
    // the map says 4.
    typeMap.setType(stack, stackType);
    const auto* size = new IR::Member(stack, IR::ID("size"));
    // The constant takes the type recorded for the member, so the 4 comes out 32 bits wide as
    // 32w4.
    typeMap.setType(size, IR::Type_Bits::get(32));
    const auto* folded = size->apply(folder)->to<IR::Constant>();
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->toString(), "32w4");
}

TEST(ConstantFoldingTyped, StructMembersAndEnumComparisons) {
    Diagnostics diagnostics;
    TypeMap typeMap;
    const auto* bits = IR::Type_Bits::get(8);
    IR::IndexedVector<IR::StructField> fields;
    fields.push_back(new IR::StructField(IR::ID("f"), bits));
    fields.push_back(new IR::StructField(IR::ID("g"), bits));
    const auto* st = new IR::Type_Struct(IR::ID("S"), fields);
    IR::IndexedVector<IR::NamedExpression> comps;
    // Given in the opposite order to the struct, g before f, so the lookup has to go by name.
    // Taking the first component for the first field would give 8w7 instead of 8w3.
    comps.push_back(new IR::NamedExpression(IR::ID("g"), new IR::Constant(bits, 7)));
    comps.push_back(new IR::NamedExpression(IR::ID("f"), new IR::Constant(bits, 3)));
    auto* value = new IR::StructExpression(IR::Type_Unknown::get(), nullptr, comps);
    typeMap.setType(value, st);
    const auto* member = new IR::Member(value, IR::ID("f"));
    DoConstantFolding folder(nullptr, &typeMap, true, nullptr);
    EXPECT_EQ(member->apply(folder)->toString(), "8w3");

    // Two members of one enum compare by name.
    IR::IndexedVector<IR::Declaration_ID> members;
    members.push_back(new IR::Declaration_ID(IR::ID("A")));
    members.push_back(new IR::Declaration_ID(IR::ID("B")));
    const auto* en = new IR::Type_Enum(IR::ID("E"), members);
    // Builds new nodes on each call, so two uses of E.A are different objects and can be found
    // equal only by type and name. The type name is registered as a Type_Type around the enum, the
    // member as the enum itself.
    auto memberOf = [&](const char* name) {
        const auto* tn = new IR::TypeNameExpression(new IR::Type_Name(IR::ID("E")));
        typeMap.setType(tn, new IR::Type_Type(en));
        const auto* m = new IR::Member(tn, IR::ID(name));
        typeMap.setType(m, en);
        return m;
    };
    const auto* same = new IR::Equ(IR::Type_Boolean::get(), memberOf("A"), memberOf("A"));
    const auto* differ = new IR::Neq(IR::Type_Boolean::get(), memberOf("A"), memberOf("B"));
    EXPECT_EQ(same->apply(folder)->toString(), "true");
    EXPECT_EQ(differ->apply(folder)->toString(), "true");

    // Lists compare element by element.
    auto* l1 = new IR::ListExpression({new IR::Constant(1), new IR::Constant(2)});
    auto* l2 = new IR::ListExpression({new IR::Constant(1), new IR::Constant(3)});
    auto* l3 = new IR::ListExpression({new IR::Constant(1)});
    // The first elements agree and the second differ, 2 against 3, so a comparison that stopped
    // after one element would say true.
    EXPECT_EQ((new IR::Equ(IR::Type_Boolean::get(), l1, l2))->apply(folder)->toString(), "false");
    EXPECT_EQ((new IR::Neq(IR::Type_Boolean::get(), l1, l1))->apply(folder)->toString(), "false");
    // Two empty lists have no differing element and so are equal.
    EXPECT_EQ((new IR::Equ(IR::Type_Boolean::get(), new IR::ListExpression(IR::Vector<IR::Expression>()), new IR::ListExpression(IR::Vector<IR::Expression>())))
                  ->apply(folder)
                  ->toString(),
              "true");
    const auto* mismatch = new IR::Equ(IR::Type_Boolean::get(), l1, l3);
    // Two elements against one is an error and not "false": the comparison stays as the same node
    // and the message is reported.
    EXPECT_EQ(mismatch->apply(folder), mismatch);
    EXPECT_TRUE(diagnostics.says("comparing lists of different size"));
}

TEST(EnumInstance, ResolvesMembersWrittenOnTypeNames) {
    Diagnostics diagnostics;
    TypeMap typeMap;
    const auto* bits = IR::Type_Bits::get(8);
    IR::IndexedVector<IR::Declaration_ID> members;
    members.push_back(new IR::Declaration_ID(IR::ID("A")));
    const auto* en = new IR::Type_Enum(IR::ID("E"), members);
    IR::IndexedVector<IR::SerEnumMember> serMembers;
    // Kept in a variable because the checks below ask for this node itself, not for an equal
    // constant.
    const auto* three = new IR::Constant(bits, 3);
    serMembers.push_back(new IR::SerEnumMember(IR::ID("B"), three));
    const auto* se = new IR::Type_SerEnum(IR::ID("S"), bits, serMembers);
    // The type map must hold both the name's type, wrapped in Type_Type, and the member's own type
    // before resolve is called. The same helper serves the plain enum, the serializable one and
    // the error type.
    auto memberOf = [&](const char* typeName, const IR::Type* type, const char* name) {
        const auto* tn = new IR::TypeNameExpression(new IR::Type_Name(IR::ID(typeName)));
        typeMap.setType(tn, new IR::Type_Type(type));
        const auto* m = new IR::Member(P4::Test::position(2), tn, IR::ID(P4::Test::position(2), name));
        typeMap.setType(m, type);
        return m;
    };
    const auto* a = EnumInstance::resolve(memberOf("E", en, "A"), &typeMap);
    ASSERT_NE(a, nullptr);
    // An enum without declared values gives a SimpleEnumInstance; the one with an underlying type
    // gives a SerEnumInstance, which also carries the value.
    EXPECT_TRUE(a->template is<SimpleEnumInstance>());
    EXPECT_EQ(a->type, en);
    EXPECT_EQ(a->name.name, "A");
    const auto* b = EnumInstance::resolve(memberOf("S", se, "B"), &typeMap);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->template is<SerEnumInstance>());
    EXPECT_TRUE(b->template is<EnumInstance>());
    // The instance points at the expression from the declaration and does not evaluate or copy it.
    EXPECT_EQ(b->template to<SerEnumInstance>()->value, three);
    // Neither a member of another type nor a non-member.
    EXPECT_EQ(EnumInstance::resolve(memberOf("error", new IR::Type_Error(IR::ID("error"), {}),
                                             "NoError"),
                                    &typeMap),
              nullptr);
    EXPECT_EQ(EnumInstance::resolve(three, &typeMap), nullptr);
    // Written like an enum member, but its base is an ordinary name and not a type name, so it is
    // a field access and resolves to null.
    const auto* field = new IR::Member(new IR::PathExpression(IR::ID("h")), IR::ID("f"));
    EXPECT_EQ(EnumInstance::resolve(field, &typeMap), nullptr);

    // A serializable-enum member cast to bits is its declared value.
    const auto* cast = new IR::Cast(bits, memberOf("S", se, "B"));
    typeMap.setType(cast, bits);
    DoConstantFolding folder(nullptr, &typeMap, true, nullptr);
    // The cast goes to bit<8>, which is also the enum's underlying type, so no conversion is
    // needed and the declared node is returned.
    EXPECT_EQ(cast->apply(folder), three);
}

// ---- a program typed by type inference ----

TEST(ConstantFoldingTyped, ParsedProgramWithTypes) {
    Diagnostics diagnostics;
    auto run = preprocessProgram(R"(#include <core.p4>
header h_t { bit<8> f; }
struct hs_t { h_t[4] stack; }
enum E { A, B }
const bit<8> K = 5;
parser P(packet_in pkt, out hs_t hdr) {
    state start { transition select(K) { 8w1: reject; 8w5: accept; default: reject; } }
}
control C(inout hs_t hdr, out bit<32> n, out bool b, out bool m) {
    apply { n = 32w4; b = E.A == E.B; m = E.A != E.B; }
}
)");
    // Checked before parsing, so a preprocessor failure shows its own error output and not a
    // puzzling parse failure.
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    const IR::P4Program* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr);
    // Has to come before inference: the select goes to accept and reject, which the program text
    // uses but does not declare.
    AddFinalStates builtins;
    program = program->apply(builtins);
    // As the front end does: fold without types, infer, then fold with them.
    ConstantFolding untyped(nullptr, true, nullptr, nullptr);
    program = program->apply(untyped);
    TypeMap typeMap;
    TypeInference infer(&typeMap, false);
    program = program->apply(infer);
    ASSERT_NE(program, nullptr);
    // Stops here if inference has failed, since the second fold relies on a filled type map and
    // its results would mean nothing.
    ASSERT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    // This second fold is the one that can settle E.A == E.B, because comparing enum members needs
    // their types.
    ConstantFolding typed(&typeMap, true, nullptr, nullptr);
    program = program->apply(typed);
    ASSERT_NE(program, nullptr);
    // Counts errors only, as the case behind the matching 8w5 may still draw a warning.
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();

    const IR::P4Parser* parser = nullptr;
    const IR::P4Control* control = nullptr;
    for (const auto* o : program->objects) {
        if (o->is<IR::P4Parser>()) parser = o->to<IR::P4Parser>();
        if (o->is<IR::P4Control>()) control = o->to<IR::P4Control>();
    }
    ASSERT_TRUE(parser && control);
    const auto* next = parser->states.getDeclaration<IR::ParserState>("start"_cs)->selectExpression;
    ASSERT_NE(next, nullptr);
    // K is 5, so 8w1 cannot match and 8w5 surely does. The whole select gives way to its target, a
    // bare path to accept.
    ASSERT_TRUE(next->is<IR::PathExpression>()) << next;
    EXPECT_EQ(next->to<IR::PathExpression>()->path->name.name, "accept");
    const auto& body = control->body->components;
    // Statement 0 assigns n, so the two enum comparisons are at 1 and 2. A and B are different
    // members, which makes == false and != true.
    EXPECT_EQ(body.at(1)->to<IR::AssignmentStatement>()->right->toString(), "false");
    EXPECT_EQ(body.at(2)->to<IR::AssignmentStatement>()->right->toString(), "true");
}

TEST(ConstantFoldingPass, WithTypesItChecksFoldsAndClears) {
    TypeMap typeMap;
    ConstantFolding pass(&typeMap, true, nullptr, nullptr);
    std::ostringstream names;
    pass.listPasses(names, ","_cs);
    // The list is searched by parts because type checking is made of further passes whose names
    // are not the concern here.
    EXPECT_NE(names.str().find("TypeChecking"), std::string::npos) << names.str();
    // The commas on both sides require a pass before the folder and another one after it.
    EXPECT_NE(names.str().find(",DoConstantFolding,"), std::string::npos) << names.str();
    EXPECT_NE(names.str().find("ClearTypeMap"), std::string::npos) << names.str();
}

}  // namespace
}  // namespace P4::Test
