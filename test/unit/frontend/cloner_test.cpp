// Unsharing of expressions, empty blocks and variable declarations.

#include "frontends/p4/cloner.h"

#include <gtest/gtest.h>

#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// These tests build small IR trees by hand, run one pass of the cloner over each, and look at
// which nodes of the result are new. Node identity carries the meaning: EXPECT_NE on two pointers
// says there are two objects, and equiv or a name comparison then shows that the copy still says
// the same thing. The trees given to apply are left as they were, so each result can be compared
// with its own input. The later tests leave expressions for annotations and declarations, and the
// last one checks how far the walks reach into a whole program.
TEST(CloneExpressions, SharedExpressionBecomesTwo) {
    Diagnostics diag;
    // x + 1, used twice; the literal holds no name and stays shared.
    const auto* one = new IR::Constant(1);
    const auto* sum = new IR::Add(new IR::PathExpression(IR::ID("x")), one);
    auto* block = new IR::BlockStatement({
        new IR::AssignmentStatement(new IR::PathExpression(IR::ID("y")), sum),
        new IR::AssignmentStatement(new IR::PathExpression(IR::ID("z")), sum),
    });
    CloneExpressions clone;
    const auto* result = block->apply(clone)->to<IR::BlockStatement>();
    ASSERT_NE(result, nullptr);
    const auto* first = result->components.at(0)->to<IR::AssignmentStatement>()->right;
    const auto* second = result->components.at(1)->to<IR::AssignmentStatement>()->right;
    EXPECT_NE(first, second);
    // Even the first use is a copy here, so no place in the result still points at the input.
    // CloneSharedExpressions, tested next, keeps the first use instead.
    EXPECT_NE(first, sum);
    const auto* a = first->to<IR::Add>();
    const auto* b = second->to<IR::Add>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The copy is deep. Had only the Add been duplicated, both uses would still meet in one Path,
    // and a change made through one would show in the other.
    EXPECT_NE(a->left->to<IR::PathExpression>()->path, b->left->to<IR::PathExpression>()->path);
    EXPECT_EQ(a->right, one);
    EXPECT_EQ(b->right, one);
    EXPECT_TRUE(first->equiv(*sum));
}

TEST(CloneSharedExpressions, FirstPlaceStaysAndOnlyWhatIsMetAgainIsCopied) {
    Diagnostics diag;
    // x + 1 used twice, and a path shared by two expressions of their own.
    const auto* sum = new IR::Add(new IR::PathExpression(IR::ID("x")), new IR::Constant(1));
    // This sharing sits one level lower than that of sum: the two PathExpressions are separate
    // nodes, and only the Path inside them is the same object.
    const auto* path = new IR::Path(IR::ID("w"));
    const auto* single = new IR::AssignmentStatement(new IR::PathExpression(IR::ID("v")),
                                                     new IR::PathExpression(path));
    auto* block = new IR::BlockStatement({
        new IR::AssignmentStatement(new IR::PathExpression(IR::ID("y")), sum),
        new IR::AssignmentStatement(new IR::PathExpression(IR::ID("z")), sum),
        single,
        new IR::AssignmentStatement(new IR::PathExpression(IR::ID("u")),
                                    new IR::PathExpression(path)),
    });
    CloneSharedExpressions clone;
    const auto* result = block->apply(clone)->to<IR::BlockStatement>();
    ASSERT_NE(result, nullptr);
    // Returns the right-hand side of the i-th statement of the result; the index follows the order
    // in which the block lists its statements, which is also the order of the walk.
    auto right = [&](size_t i) {
        return result->components.at(i)->to<IR::AssignmentStatement>()->right;
    };
    // Statement 0 meets sum for the first time and keeps it; statement 1 meets it again and gets
    // the copy.
    EXPECT_EQ(right(0), sum);
    EXPECT_NE(right(1), sum);
    EXPECT_TRUE(right(1)->equiv(*sum));
    EXPECT_NE(right(1)->to<IR::Add>()->left->to<IR::PathExpression>()->path,
              sum->left->to<IR::PathExpression>()->path);
    // A statement that shares nothing is the same node.
    EXPECT_EQ(result->components.at(2), single);
    // The same rule one level down: statement 2 reaches path first and keeps it, so statement 3
    // has to receive a new Path.
    EXPECT_EQ(right(2)->to<IR::PathExpression>()->path, path);
    EXPECT_NE(right(3)->to<IR::PathExpression>()->path, path);
    // A second walk starts afresh: nothing is shared any more.
    EXPECT_EQ(result->apply(clone), result);
}

TEST(CloneExpressions, TypeQualifiedMemberIsRebuilt) {
    Diagnostics diag;
    // No PathExpression occurs in this tree, only a type name, so it covers a base that the
    // name-based tests above do not touch.
    const auto* base = new IR::TypeNameExpression(new IR::Type_Name(IR::ID("error")));
    const auto* member = new IR::Member(base, IR::ID("NoError"));
    CloneExpressions clone;
    const auto* result = member->apply(clone)->to<IR::Member>();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, member);
    // A new Member over the old base would still share a node, so the base is compared as well.
    EXPECT_NE(result->expr, base);
    EXPECT_EQ(result->member.name, member->member.name);
}

TEST(RemoveHidden, OnlyTheLoneMarkerGoes) {
    Diagnostics diag;
    auto hidden = []() {
        return new IR::Annotation(IR::ID(IR::Annotation::hiddenAnnotation), {}, false);
    };
    IR::Vector<IR::Annotation> marker;
    marker.push_back(hidden());
    IR::Vector<IR::Annotation> two;
    two.push_back(hidden());
    two.push_back(new IR::Annotation(IR::ID("other"), {}, false));
    auto* outer = new IR::BlockStatement({
        new IR::BlockStatement(Util::SourceInfo(), marker),
        new IR::BlockStatement(Util::SourceInfo(), two),
    });
    RemoveHidden remove;
    const auto* result = outer->apply(remove)->to<IR::BlockStatement>();
    ASSERT_NE(result, nullptr);
    // The first block carries the marker and nothing else, so its list goes from one entry to
    // none. The second has another annotation beside the marker and keeps both entries.
    EXPECT_TRUE(result->components.at(0)->to<IR::BlockStatement>()->annotations.empty());
    EXPECT_EQ(result->components.at(1)->to<IR::BlockStatement>()->annotations.size(), 2u);
}

TEST(CloneVariableDeclarations, NewIdSameName) {
    Diagnostics diag;
    const auto* decl = new IR::Declaration_Variable(Util::SourceInfo(), IR::ID("v"),
                                                    IR::Vector<IR::Annotation>(),
                                                    IR::Type_Bits::get(8), nullptr);
    // One declaration object stands at two places, so a pass that handed out a single new id per
    // input node would fail the comparison of the two ids below.
    auto* block = new IR::BlockStatement({decl, decl});
    CloneVariableDeclarations clone;
    const auto* result = block->apply(clone)->to<IR::BlockStatement>();
    ASSERT_NE(result, nullptr);
    const auto* a = result->components.at(0)->to<IR::Declaration_Variable>();
    const auto* b = result->components.at(1)->to<IR::Declaration_Variable>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->declid, decl->declid);
    EXPECT_NE(a->declid, b->declid);
    EXPECT_EQ(a->name.name, b->name.name);
}

// Wraps one statement in a further block, so that what a test looks for lies two levels below the
// control and is found only by a walk that descends.
const IR::BlockStatement* nested(const IR::StatOrDecl* inner) {
    IR::IndexedVector<IR::StatOrDecl> components;
    components.push_back(inner);
    return new IR::BlockStatement(components);
}

// Controls are types too, and their code is rewritten; other types are left
// as they are, not walked.
TEST(CloneVariableDeclarations, ReachesControlBodiesNotOtherTypes) {
    Diagnostics diag;
    const auto* decl =
        new IR::Declaration_Variable(Util::SourceInfo(), IR::ID("v"), IR::Vector<IR::Annotation>(),
                                     IR::Type_Bits::get(8), nullptr);
    auto* header = new IR::Type_Header(IR::ID("h_t"),
                                       {new IR::StructField(IR::ID("f"), IR::Type_Bits::get(8))});
    auto* control =
        new IR::P4Control(IR::ID("c"), new IR::Type_Control(IR::ID("c"), new IR::ParameterList()),
                          nested(new IR::BlockStatement({decl})));
    auto* program = new IR::P4Program(Util::SourceInfo(), {header, control});
    CloneVariableDeclarations clone;
    const auto* result = program->apply(clone);
    ASSERT_NE(result, nullptr);
    // The header must be the very same object, not an equal copy: later users of a type may hold
    // on to its node.
    EXPECT_EQ(result->objects.at(0), header);
    const auto* body = result->objects.at(1)->to<IR::P4Control>()->body;
    const auto* inner = body->components.at(0)->to<IR::BlockStatement>();
    ASSERT_NE(inner, nullptr);
    const auto* copy = inner->components.at(0)->to<IR::Declaration_Variable>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->declid, decl->declid);

    RemoveHidden remove;
    // The marker is on the inner block and the control's own body has none, so the removal is seen
    // only if the pass goes through the control into nested statements.
    const auto* marked = new IR::P4Control(
        IR::ID("c"), new IR::Type_Control(IR::ID("c"), new IR::ParameterList()),
        nested(new IR::BlockStatement(
            Util::SourceInfo(),
            {new IR::Annotation(IR::ID(IR::Annotation::hiddenAnnotation), {}, false)})));
    const auto* cleaned = marked->apply(remove)->to<IR::P4Control>();
    ASSERT_NE(cleaned, nullptr);
    EXPECT_TRUE(cleaned->body->components.at(0)->to<IR::BlockStatement>()->annotations.empty());
}

}  // namespace
}  // namespace P4::Test
