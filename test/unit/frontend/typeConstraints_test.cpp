/*
 * Checks the constraint records and the solver that unifies types with them. Constraints are put
 * into a set, solving works them off and breaks them into sub-goals, and the outcome is a
 * substitution, possibly empty, or null after a reported failure. The tests share one fixture,
 * which provides the set, the bindings known from earlier solvings, the origin node for new
 * constraints and the captured diagnostics. A type variable must be registered as unifiable before
 * a constraint can bind it. Several tests solve more than once on the same set, so what one step
 * leaves behind is part of the next step's input.
 */
#include "frontends/p4/typeChecking/typeConstraints.h"

#include <gtest/gtest.h>

#include <sstream>

#include "lib/exceptions.h"
#include "lib/log.h"
#include "test/unit/frontend/unification_fixture.h"

namespace P4::Test {
namespace {

std::string print(const IHasDbPrint* object) {
    std::ostringstream out;
    object->dbprint(out);
    return out.str();
}

using TypeConstraintRecords = Unification;

TEST_F(TypeConstraintRecords, PrintBothKindsWithoutBlanksAfterTheColon) {
    const auto* b8 = bits(8);
    const auto* b = IR::Type_Boolean::get();
    auto* eq = new EqualityConstraint(b8, b, origin);
    auto* cast = new CanBeImplicitlyCastConstraint(b8, b, origin);
    // The operand texts are obtained from `dbp` instead of being written out, so the test fixes
    // just the prefix and the operator between them.
    std::string l = IR::dbp(b8).string(), r = IR::dbp(b).string();
    EXPECT_EQ(print(eq), "Constraint:" + l + " == " + r);
    EXPECT_EQ(print(cast), "Constraint:" + l + " := " + r);
}

TEST_F(TypeConstraintRecords, CreateKeepsTheChainAndCountsConstructions) {
    auto* root = new EqualityConstraint(bits(8), bits(8), origin);
    const BinaryConstraint* child = root->create(bits(4), bits(4));
    const BinaryConstraint* grandchild = child->create(bits(2), bits(2));
    // All constraints draw from one counter, so nothing else may be constructed in between: with
    // the root at n, the child is n+1, the grandchild n+2 and the next free id n+3.
    EXPECT_EQ(child->id, root->id + 1);
    EXPECT_EQ(grandchild->id, root->id + 2);
    EXPECT_EQ(TypeConstraint::nextId(), grandchild->id + 1);
    EXPECT_EQ(root->origin, origin);
    EXPECT_EQ(root->parentConstraint, nullptr);
    EXPECT_EQ(child->parentConstraint, root);
    EXPECT_EQ(grandchild->parentConstraint, child);
    // The origin stays with the root. A sub-goal reaches it by following its parents, so breaking
    // the chain would leave a failure with no place to report it.
    EXPECT_EQ(child->origin, nullptr);
    EXPECT_EQ(grandchild->origin, nullptr);
    EXPECT_TRUE(grandchild->is<EqualityConstraint>());
    EXPECT_TRUE(grandchild->messageFormat.isNullOrEmpty());
    EXPECT_TRUE(grandchild->messageArguments.empty());

    auto* castRoot = new CanBeImplicitlyCastConstraint(bits(8), bits(8), origin);
    // The new constraint takes its kind from the object `create` is called on, so sub-goals of a
    // cast constraint remain cast constraints.
    EXPECT_TRUE(castRoot->create(bits(1), bits(1))->is<CanBeImplicitlyCastConstraint>());
}

TEST_F(TypeConstraintRecords, OwnTypeIdentityThroughTheCastableBase) {
    const TypeConstraint* eq = new EqualityConstraint(bits(8), bits(8), origin);
    const TypeConstraint* cast = new CanBeImplicitlyCastConstraint(bits(8), bits(8), origin);
    EXPECT_TRUE(eq->is<EqualityConstraint>());
    EXPECT_TRUE(eq->is<BinaryConstraint>());
    EXPECT_TRUE(eq->is<TypeConstraint>());
    EXPECT_FALSE(eq->is<CanBeImplicitlyCastConstraint>());
    // The expected pointer goes through static casts because a base need not start at the address
    // of the whole object; the RTTI conversion must arrive at the same adjusted address.
    EXPECT_EQ(cast->to<BinaryConstraint>(),
              static_cast<const BinaryConstraint*>(
                  static_cast<const CanBeImplicitlyCastConstraint*>(cast)));
    EXPECT_EQ(cast->to<EqualityConstraint>(), nullptr);
    RTTI::TypeId ids[] = {TypeConstraint::static_typeId(), BinaryConstraint::static_typeId(),
                          EqualityConstraint::static_typeId(),
                          CanBeImplicitlyCastConstraint::static_typeId()};
    for (auto id : ids) EXPECT_EQ(id >> 56, 0xffu);
    // The inner index starts after the outer one, so each of the six pairs is compared once. Two
    // equal ids would make `is` and `to` confuse the classes.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(ids[i], ids[j]);
}

TEST_F(TypeConstraintRecords, ConstructionRejectsMissingTypesAndTypeNames) {
    const auto* name = new IR::Type_Name(IR::ID("T"));
    const IR::Type* none = nullptr;
    struct Case {
        const IR::Type* left;
        const IR::Type* right;
        const char* text;
    } cases[] = {
        {none, bits(8), "Null left"},
        {bits(8), none, "Null right"},
        {name, bits(8), "type names should not appear in unification"},
        {bits(8), name, "type names should not appear in unification"},
    };
    for (const auto& c : cases) {
        try {
            new EqualityConstraint(c.left, c.right, origin);
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const Util::CompilerBug& bug) {
            EXPECT_NE(std::string(bug.what()).find(c.text), std::string::npos) << bug.what();
        }
    }
    // Sub-goals pass the same checks as roots, so a type name hidden inside a larger type is
    // caught when its component becomes a constraint.
    auto* root = new CanBeImplicitlyCastConstraint(bits(8), bits(8), origin);
    EXPECT_THROW(root->create(bits(8), name), Util::CompilerBug);
}

TEST_F(TypeConstraintRecords, MoreThanFourMessageArgumentsIsABug) {
    auto* c = new EqualityConstraint(bits(8), bool_(), origin);
    // Setting five arguments is accepted here. bit<8> against bool cannot be unified, so solving
    // has to build the report, and that is where the limit of four is enforced.
    c->setError("%1%%2%%3%%4%%5%", {bits(1), bits(2), bits(3), bits(4), bits(5)});
    constraints->add(c);
    EXPECT_THROW(constraints->solve(), Util::CompilerBug);
}

// ---- the solver

TEST_F(Unification, ConstraintsAreSolvedLastAddedFirst) {
    auto* ok = new EqualityConstraint(bits(8), bits(8), origin);
    constraints->add(ok);
    constraints->addEqualityConstraint(origin, bits(8), IR::Type_Boolean::get());
    EXPECT_EQ(constraints->solve(), nullptr);
    // The bool constraint was added last and is taken first. Its failure ends the solving at once,
    // so the one added before it is still pending.
    ASSERT_EQ(constraints->pendingCount(), 1u);
    EXPECT_EQ(constraints->pending().front(), ok);
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says("Cannot unify type 'bool' with type 'bit<8>'"));
}

TEST_F(Unification, VariableBindings) {
    const auto* t = var("T");
    const auto* u = var("U");
    constraints->addUnifiableTypeVariable(t);
    constraints->addUnifiableTypeVariable(u);
    // Against itself: nothing to bind.
    constraints->addEqualityConstraint(origin, t, t);
    auto* s = constraints->solve();
    ASSERT_NE(s, nullptr);
    // Success with nothing to bind gives an empty substitution; null is kept for failure, so
    // callers have to tell the two apart.
    EXPECT_TRUE(s->isEmpty());

    // Two unifiable variables: the left one is bound.
    constraints->addEqualityConstraint(origin, t, u);
    s = constraints->solve();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBinding(t), u);
    EXPECT_FALSE(s->isBound(u));

    // A don't-care variable on the right is bound to the left side, even
    // when the left side could be bound itself.
    const auto* any = IR::Type_Any::get();
    constraints->addEqualityConstraint(origin, t, any);
    s = constraints->solve();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBinding(any), t);
    // The solving before this one bound T to U. That T is free here shows that each solving
    // returns a substitution of its own, and a binding lasts beyond it only when it is put into
    // `known`.
    EXPECT_FALSE(s->isBound(t));
    EXPECT_EQ(diagnostics.errors(), 0u);
}

TEST_F(Unification, WhatCountsAsUnifiable) {
    const auto* t = var("T");
    const auto* literal = IR::Type_InfInt::get();
    // An ordinary variable counts only after registration, whereas the type of a literal without
    // width and the don't-care type need none, as the next checks show.
    EXPECT_FALSE(constraints->isUnifiableTypeVariable(t));
    EXPECT_FALSE(constraints->isUnifiableTypeVariable(bits(8)));
    EXPECT_TRUE(constraints->isUnifiableTypeVariable(literal));
    EXPECT_TRUE(constraints->isUnifiableTypeVariable(IR::Type_Any::get()));
    constraints->addUnifiableTypeVariable(t);
    EXPECT_TRUE(constraints->isUnifiableTypeVariable(t));
    // Bound by an earlier solving: never rebound.
    known.setBinding(t, bits(8));
    known.setBinding(literal, bits(4));
    EXPECT_FALSE(constraints->isUnifiableTypeVariable(t));
    EXPECT_FALSE(constraints->isUnifiableTypeVariable(literal));
}

TEST_F(Unification, KnownBindingsGoToTheUnificationRules) {
    const auto* t = var("T");
    known.setBinding(t, bits(8));
    constraints->addUnifiableTypeVariable(t);
    // T is registered but also bound already, so its binding is used: bit<8> meets bit<8> and
    // nothing new is bound.
    auto* s = solveEquality(t, bits(8));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(solveEquality(t, bits(16)), nullptr);
    // The comparison was made with bit<8>, the binding of T, yet the message names the variable as
    // it stands in the constraint.
    EXPECT_TRUE(diagnostics.says("Cannot unify type 'bit<16>' with type 'T'"));
}

TEST_F(Unification, DebugPrintOfTheSet) {
    EXPECT_EQ(print(constraints), "");
    const auto* t = var("T");
    const auto* u = var("U");
    constraints->addUnifiableTypeVariable(t);
    constraints->addUnifiableTypeVariable(u);
    EXPECT_EQ(print(constraints), "Variables: " + IR::dbp(t).string() + ", " + IR::dbp(u).string());
    auto* c = new EqualityConstraint(t, u, origin);
    constraints->add(c);
    // The heading for constraints appears only once there is one, as the output before this step
    // shows.
    EXPECT_EQ(print(constraints), "Variables: " + IR::dbp(t).string() + ", " + IR::dbp(u).string() +
                                      "\nConstraints: \n" + print(c));
}

// ---- error reports

TEST_F(Unification, ReportOfAFailedSubGoal) {
    EXPECT_EQ(solveEquality(bits(8), bits(16)), nullptr);
    // The quoted x is the text of the origin node. The root has no message of its own, so the
    // section about the originating constraint is left out.
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot unify type 'bit<16>' with type 'bit<8>'\n");
}

TEST_F(Unification, ReportExplainsTheOriginatingConstraintAndItsVariables) {
    const auto* t = var("T");
    const auto* both = tuple({t, t});
    constraints->addUnifiableTypeVariable(t);
    // The components become sub-goals that are solved from the last one back. The second binds T
    // to bit<16>; the first then compares that binding with bit<8> and fails, which is why the
    // report names bit<16> as the binding.
    auto* root = new EqualityConstraint(both, tuple({bits(8), bits(16)}), origin);
    // T appears in both arguments; it is explained once.
    root->setError("Mismatch in '%1%' over '%2%'", {both, t});
    constraints->add(root);
    EXPECT_EQ(constraints->solve(), nullptr);
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot unify type 'bit<8>' with type 'bit<16>'\n"
              "  ---- Originating from:\n"
              "  Mismatch in 'tuple<T, T>' over 'T'\n"
              "  Where 'T' is bound to 'bit<16>'\n");
}

TEST_F(Unification, ReportShowsBindingsAsRefinedByLaterOnes) {
    const auto* t = var("T");
    const auto* u = var("U");
    constraints->addUnifiableTypeVariable(t);
    constraints->addUnifiableTypeVariable(u);
    // Solved from the last component back: T is bound to tuple<U>, then U to bool, which turns the
    // binding of T into tuple<bool>. The first component then sets U, now bool, against bit<8> and
    // fails.
    auto* root =
        new EqualityConstraint(tuple({u, u, t}), tuple({bits(8), bool_(), tuple({u})}), origin);
    root->setError("While checking '%1%'", {t});
    constraints->add(root);
    EXPECT_EQ(constraints->solve(), nullptr);
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot unify type 'bit<8>' with type 'bool'\n"
              "  ---- Originating from:\n"
              "  While checking 'T'\n"
              "  Where 'T' is bound to 'tuple<bool>'\n");
}

TEST_F(Unification, ExplanationFollowsBindingsInsideBindings) {
    const auto* t = var("T");
    const auto* u = var("U");
    TypeVariableSubstitution subst;
    subst.setBinding(t, tuple({u}));
    subst.setBinding(u, bool_());
    auto* root = new EqualityConstraint(t, bits(8), origin);
    root->setError("While checking '%1%' and '%2%'", {t, u});
    // The substitution is built by hand, so T still maps to tuple<U>. U is explained twice: once
    // because it occurs in the binding of T, and once as a message argument of its own.
    EXPECT_FALSE(root->reportError(&subst, "Sub-goal %1% failed", bits(3)));
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Sub-goal bit<3> failed\n"
              "  ---- Originating from:\n"
              "  While checking 'T' and 'U'\n"
              "  Where 'T' is bound to 'tuple<U>'\n"
              "  Where 'U' is bound to 'bool'\n"
              "  Where 'U' is bound to 'bool'\n");
}

TEST_F(Unification, ReportIsPlacedAtTheRootsOrigin) {
    // The origin has to be replaced before the constraint is made, since the constraint records it
    // at construction.
    origin = new IR::PathExpression(position(3), new IR::Path(IR::ID(position(3), "y")));
    EXPECT_EQ(solveEquality(bits(8), IR::Type_Boolean::get()), nullptr);
    std::string text = report();
    EXPECT_EQ(text.find("(3): [--Werror=type-error] error: 'y'\n"), 0u) << text;
    EXPECT_NE(text.find("\n  ---- Actual error:\n  Cannot unify type 'bool' with type 'bit<8>'\n"),
              std::string::npos)
        << text;
    // A second failure at the same position is not reported again.
    EXPECT_EQ(solveEquality(bits(8), bits(2)), nullptr);
    // The second solving still returned null although it added no message, so failure has to be
    // recognized by the result and not by the error count.
    EXPECT_EQ(diagnostics.errors(), 1u);
}

TEST_F(Unification, RootWithoutOriginIsABug) {
    // The cast marks the null as an origin node. Construction accepts it, and the lack shows only
    // when the failed solving needs a place for its report.
    auto* root = new EqualityConstraint(bits(8), bits(16), static_cast<const IR::Node*>(nullptr));
    constraints->add(root);
    EXPECT_THROW(constraints->solve(), Util::CompilerBug);
}

// ---- cycles among earlier bindings

TEST_F(Unification, CycleInEarlierBindingsIsReportedNotFollowed) {
    const auto* a = var("a");
    const auto* b = var("b");
    // Following these bindings naively would go from a to b and back without end. The solver has
    // to notice the return to a, report the path and fail.
    known.setBinding(a, b);
    known.setBinding(b, a);
    EXPECT_EQ(solveEquality(bits(8), a), nullptr);
    EXPECT_TRUE(diagnostics.says("Type variable 'a' is bound in a cycle: a -> b -> a")) << report();

    const auto* c = var("c");
    // This cycle runs through a component: c is bound to a tuple that contains c. Looking only at
    // variables bound directly to variables would miss it.
    known.setBinding(c, tuple({bits(1), c}));
    constraints->addUnifiableTypeVariable(var("d"));
    origin = new IR::PathExpression(IR::ID("z"));
    EXPECT_EQ(solveEquality(c, bits(8)), nullptr);
    EXPECT_TRUE(diagnostics.says("Type variable 'c' is bound in a cycle: c -> c")) << report();
    EXPECT_EQ(diagnostics.errors(), 2u);
}

TEST_F(Unification, AcyclicEarlierBindingsAreFollowed) {
    const auto* a = var("a");
    const auto* b = var("b");
    const auto* t = var("T");
    known.setBinding(a, b);
    known.setBinding(b, bits(8));
    constraints->addUnifiableTypeVariable(t);
    // Both steps are followed, from a to b to bit<8>. The second a in the tuple is a repetition,
    // not a cycle, so the check must consider just the bindings being followed at that moment.
    auto* s = solveEquality(t, tuple({a, a}));
    ASSERT_NE(s, nullptr);
    const auto* bound = s->getBinding(t);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->toString(), "tuple<bit<8>, bit<8>>");
}

TEST_F(Unification, SolvingLogsUnderItsUnitNames) {
    std::ostringstream log;
    std::streambuf* saved = std::clog.rdbuf(log.rdbuf());
    Log::addDebugSpec("typeConstraints:3,typeUnification:3");
    const auto* t = var("T");
    constraints->addUnifiableTypeVariable(t);
    auto* s = solveEquality(tuple({t}), tuple({bits(8)}));
    // The cleanup comes before the assertion because ASSERT_NE leaves the test on failure;
    // std::clog would then keep writing to a local buffer that no longer exists. The log caches
    // are invalidated along with clearing the specs, so that no level computed from them stays in
    // use.
    Log::Detail::debugSpecs.clear();
    Log::Detail::invalidateCaches(0);
    std::clog.rdbuf(saved);
    ASSERT_NE(s, nullptr);
    // Some fragments stop at the slash, so the test does not depend on what the debug print adds
    // after a type's name.
    for (const char* line : {"Adding unifiable type variable T", "Adding constraint Constraint:",
                             "Solving constraints:\nVariables: ", "Unifying tuple<T/", "Binding T/",
                             "Constraint solution:\n"})
        EXPECT_NE(log.str().find(line), std::string::npos) << line << "\n" << log.str();
}

}  // namespace
}  // namespace P4::Test
