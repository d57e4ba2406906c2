/*
 * Checks how type variables are bound to types, how those bindings are applied to a type tree, and
 * how a tree is tested for variables. Bindings are collected in a substitution, directly or
 * through compose, which also refines earlier bindings; a visitor built on that substitution then
 * rewrites trees with them. The census behind containsTypeVariables remembers its answers between
 * calls, and substitute can return a tree unwalked when there is nothing to replace. Where a
 * subtree must come back untouched the tests compare pointers, and where a tree is rebuilt they
 * compare printed text.
 */
#include "frontends/p4/typeChecking/typeSubstitution.h"

#include <sstream>

#include <gtest/gtest.h>

#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "lib/exceptions.h"
#include "test/unit/frontend/program_builder.h"
#include "test/unit/ir/diagnostics_capture.h"

#if QZM_GC
#include <gc/gc.h>
#endif

namespace P4::Test {
namespace {

// Each call declares a new variable, so two calls with the same name give two different variables.
// Keep the returned pointer to bind a variable, look it up or place it in a tree.
const IR::Type_Var* typeVar(const char* name) { return new IR::Type_Var(IR::ID(cstring(name))); }

const IR::Type_Tuple* tuple(std::initializer_list<const IR::Type*> components) {
    IR::Vector<IR::Type> vector;
    for (const auto* c : components) vector.push_back(c);
    return new IR::Type_Tuple(vector);
}

TEST(TypeSubstitution, PrintsBindingsInOrder) {
    TypeVariableSubstitution s;
    EXPECT_EQ(printed(s), "Empty substitution");
    const auto* a = typeVar("a");
    const auto* b = typeVar("b");
    // b is bound before a, although a was created first and sorts first by name, so the expected
    // text can only come from the order of binding.
    EXPECT_TRUE(s.setBinding(b, bits(8)));
    EXPECT_TRUE(s.setBinding(a, IR::Type_Boolean::get()));
    EXPECT_EQ(printed(s), std::string(IR::dbp(b).c_str()) + " -> " + IR::dbp(bits(8)).c_str() +
                            "\n" + IR::dbp(a).c_str() + " -> " +
                            IR::dbp(IR::Type_Boolean::get()).c_str());
}

TEST(TypeSubstitution, SetBindingKeepsTheFirstBinding) {
    TypeVariableSubstitution s;
    const auto* a = typeVar("a");
    const auto* t = new IR::Type_Bits(8, false);
    EXPECT_TRUE(s.setBinding(a, t));
    // Repeating a binding with the same node succeeds and changes nothing. A different node is
    // refused with false, and a null on either side throws.
    EXPECT_TRUE(s.setBinding(a, t));
    EXPECT_FALSE(s.setBinding(a, new IR::Type_Bits(8, false)));  // equivalent is not enough
    EXPECT_EQ(s.lookup(a), t);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_THROW(s.setBinding(nullptr, t), Util::CompilerBug);
    EXPECT_THROW(s.setBinding(a, nullptr), Util::CompilerBug);
}

TEST(TypeSubstitution, SetBindingsChecksTheCounts) {
    Diagnostics diag;
    IR::IndexedVector<IR::Type_Var> vars;
    vars.push_back(typeVar("T"));
    vars.push_back(typeVar("U"));
    const auto* params = new IR::TypeParameters(vars);
    const auto* node = ref("f", 3);
    TypeVariableSubstitution s;
    auto* one = new IR::Vector<IR::Type>();
    one->push_back(bits(8));
    // Two parameters against one argument is an error reported to the user, not an exception.
    // Nothing is bound, not even T, for which there was an argument.
    EXPECT_FALSE(s.setBindings(node, params, one));
    EXPECT_TRUE(diag.says("f has 2 type parameters, invoked with 1")) << diag.text();
    EXPECT_TRUE(s.isEmpty());

    auto* two = new IR::Vector<IR::Type>(*one);
    two->push_back(IR::Type_Boolean::get());
    EXPECT_TRUE(s.setBindings(node, params, two));
    // Arguments pair with parameters by position, so U at index 1 gets bool.
    EXPECT_EQ(s.lookup(vars.at(1)), IR::Type_Boolean::get());
    EXPECT_THROW(s.setBindings(node, nullptr, two), Util::CompilerBug);
}

TEST(TypeSubstitution, ComposeCases) {
    const auto* serEnum = new IR::Type_SerEnum(at(1), id("E", 1), bits(8),
                                               IR::IndexedVector<IR::SerEnumMember>());
    {
        TypeVariableSubstitution s;
        // compose returns an empty message on success and an unformatted message template on
        // failure. A don't-care type matches everything and leaves no binding behind.
        EXPECT_TRUE(s.compose(typeVar("a"), IR::Type_Dontcare::get()).isNullOrEmpty());
        EXPECT_TRUE(s.isEmpty());
    }
    {
        TypeVariableSubstitution s;
        const auto* literal = IR::Type_InfInt::get();
        EXPECT_TRUE(s.compose(literal, serEnum).isNullOrEmpty());
        // An integer literal type unified with a serializable enum is bound to the enum's
        // underlying bit<8>, not to the enum.
        EXPECT_EQ(s.lookup(literal), bits(8));
        EXPECT_EQ(s.compose(IR::Type_InfInt::get(), IR::Type_Boolean::get()),
                  "'%1%' type can only be unified with 'int', 'bit<>', or 'signed<>' types, "
                  "not with '%2%'"_cs);
    }
    {
        TypeVariableSubstitution s;
        const auto* t = typeVar("T");
        // Replacing T by a tuple that holds T would never come to an end, so the binding is
        // refused.
        EXPECT_EQ(s.compose(t, tuple({t, bits(8)})),
                  "'%1%' cannot be replaced with '%2%' which already contains it"_cs);
    }
    {
        // With a -> tuple<b>, adding b -> bit<8> refines a.
        TypeVariableSubstitution s;
        const auto* a = typeVar("a");
        const auto* b = typeVar("b");
        ASSERT_TRUE(s.compose(a, tuple({b})).isNullOrEmpty());
        ASSERT_TRUE(s.compose(b, bits(8)).isNullOrEmpty());
        // The binding of a was tuple<b> after the first compose. The second one rewrote it to
        // tuple<bit<8>>, so a lookup needs no further step.
        const auto* refined = s.lookup(a)->to<IR::Type_Tuple>();
        ASSERT_NE(refined, nullptr);
        EXPECT_EQ(refined->components.at(0), bits(8));
        // Refining a binding keeps its place in the order: a still comes first.
        EXPECT_EQ(s.getBindings().begin()->first, a);
        EXPECT_EQ(s.lookup(b), bits(8));
        // b is bound by now, and composing a bound variable again throws where a plain mismatch
        // would return a message.
        EXPECT_THROW(s.compose(b, IR::Type_Boolean::get()), Util::CompilerBug);
    }
    {
        // With a -> b, adding b -> a is implied and binds nothing.
        TypeVariableSubstitution s;
        const auto* a = typeVar("a");
        const auto* b = typeVar("b");
        ASSERT_TRUE(s.compose(a, b).isNullOrEmpty());
        // A second binding would close the loop a -> b -> a, which a visitor that follows chains
        // could not leave.
        EXPECT_TRUE(s.compose(b, a).isNullOrEmpty());
        EXPECT_EQ(s.size(), 1u);
        EXPECT_EQ(s.lookup(a), b);
    }
}

TEST(TypeSubstitution, SimpleComposeRefusesToRebind) {
    const auto* a = typeVar("a");
    TypeVariableSubstitution s, other;
    other.setBinding(a, bits(8));
    s.simpleCompose(&other);
    EXPECT_EQ(s.lookup(a), bits(8));
    // The second call meets a already bound and throws, even though the type is the same;
    // setBinding would accept that repetition.
    EXPECT_THROW(s.simpleCompose(&other), Util::CompilerBug);
    EXPECT_THROW(s.simpleCompose(nullptr), Util::CompilerBug);
}

TEST(TypeSubstitutionVisitor, FollowsChainsOfVariables) {
    const auto* a = typeVar("a");
    const auto* b = typeVar("b");
    const auto* c = typeVar("c");
    const auto* unbound = typeVar("d");
    {
        TypeVariableSubstitution s;
        s.setBinding(a, b);
        s.setBinding(b, c);
        TypeVariableSubstitutionVisitor v(&s);
        // One application follows the chain to its end: a gives b, b gives c, and c has no
        // binding. An unbound variable comes back as the same node.
        EXPECT_EQ(a->apply(v), c);
        EXPECT_EQ(unbound->apply(v), unbound);
    }
    {
        TypeVariableSubstitution s;
        s.setBinding(a, b);
        s.setBinding(b, bits(8));
        TypeVariableSubstitutionVisitor v(&s);
        EXPECT_EQ(a->apply(v), bits(8));
        // Only the bound component changes: tuple<a, d> becomes tuple<bit<8>, d>, with the node
        // for d kept.
        const auto* replaced = tuple({a, unbound})->apply(v)->to<IR::Type_Tuple>();
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(replaced->components.at(0), bits(8));
        EXPECT_EQ(replaced->components.at(1), unbound);
    }
}

TEST(TypeSubstitutionVisitor, TypeParametersAreRemovedOrRenamed) {
    const auto* t = typeVar("T");
    const auto* u = typeVar("U");
    IR::IndexedVector<IR::Type_Var> vars;
    vars.push_back(t);
    vars.push_back(u);
    // A generic function with the type parameters T and U, whose one parameter x has type T. The
    // substitution therefore has to reach both the type parameter list and the parameter's type.
    const auto* f = new IR::Function(
        at(1), id("f", 1),
        methodType(params({param("x", 1, t)}), "f", nullptr, new IR::TypeParameters(vars)),
        block(2, {}));
    {
        TypeVariableSubstitution s;
        s.setBinding(t, bits(8));
        // The second argument decides what becomes of a bound type parameter. With false it leaves
        // the list, so the function keeps only U and x becomes bit<8>.
        TypeVariableSubstitutionVisitor v(&s, false);
        const auto* result = f->apply(v)->to<IR::Function>();
        ASSERT_NE(result, nullptr);
        const auto& left = result->type->typeParameters->parameters;
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.at(0), u);
        // The removal must reach the index by name as well as the sequence, or a lookup would
        // still find T.
        EXPECT_EQ(left.getDeclaration("T"_cs), nullptr);
        EXPECT_EQ(result->type->parameters->parameters.at(0)->type, bits(8));
    }
    {
        const auto* fresh = typeVar("T1");
        TypeVariableSubstitution s;
        s.setBinding(t, fresh);
        // With true the bound parameter is replaced where it stands, so T1 takes the first slot
        // and the list keeps its length of two.
        TypeVariableSubstitutionVisitor v(&s, true);
        const auto* result = f->apply(v)->to<IR::Function>();
        const auto& kept = result->type->typeParameters->parameters;
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept.at(0), fresh);
        TypeVariableSubstitution bad;
        // A type parameter list can hold only variables, so renaming T to bit<8> throws.
        bad.setBinding(t, bits(8));
        TypeVariableSubstitutionVisitor renaming(&bad, true);
        EXPECT_THROW(f->apply(renaming), Util::CompilerBug);
    }
}

TEST(TypeSubstitutionVisitor, FreshIntTypes) {
    const auto* literal = IR::Type_InfInt::get();
    TypeVariableSubstitution s;
    // The third argument asks for fresh integer literal types. Without it the literal comes back
    // as the same node; with it the replacement carries a declid of its own.
    TypeVariableSubstitutionVisitor keep(&s, false, false);
    EXPECT_EQ(literal->apply(keep), literal);
    TypeVariableSubstitutionVisitor fresh(&s, false, true);
    const auto* replaced = literal->apply(fresh)->to<IR::Type_InfInt>();
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced->declid, literal->declid);
}

TEST(TypeOccurs, FindsTheVariableByNameAndId) {
    const auto* t = typeVar("T");
    // The visitor leaves its answer in the occurs field, so the two searches use separate
    // visitors.
    TypeOccursVisitor inTuple(t);
    tuple({bits(8), t})->apply(inTuple);
    EXPECT_TRUE(inTuple.occurs);
    TypeOccursVisitor absent(t);
    tuple({bits(8), typeVar("T")})->apply(absent);  // same name, another declaration
    EXPECT_FALSE(absent.occurs);
}

TEST(TypeVariableCensus, FindsEveryKindOfVariable) {
    const auto* shared = tuple({bits(8), IR::Type_Boolean::get()});
    // This subtree turns up at two depths in one of the cases, so a remembered "yes" has to count
    // as much as one found by walking. The integer literal type and the any type count as
    // variables too.
    const auto* sharedVariable = tuple({typeVar("S")});
    struct Case {
        const char* what;
        const IR::Type* type;
        bool holds;
    } cases[] = {
        {"bits", bits(8), false},
        {"tuple of plain types", shared, false},
        {"shared plain subtree twice", tuple({shared, shared}), false},
        {"shared variable subtree, met again below", tuple({sharedVariable, tuple({sharedVariable})}),
         true},
        {"type variable", typeVar("T"), true},
        {"variable deep down", tuple({shared, tuple({bits(4), typeVar("U")})}), true},
        {"integer literal type", tuple({IR::Type_InfInt::get()}), true},
        {"any", tuple({new IR::Type_Any()}), true},
        {"variable after a shared subtree", tuple({shared, shared, typeVar("V")}), true},
    };
    // Each answer twice: the second comes from what the first remembered.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) EXPECT_EQ(containsTypeVariables(c.type), c.holds) << c.what;
    // A null type holds no variables and must not be dereferenced.
    EXPECT_FALSE(containsTypeVariables(nullptr));
}

TEST(TypeVariableCensus, SubtreeAnswersAreRememberedAlone) {
    const auto* inner = tuple({typeVar("T")});
    const auto* plain = tuple({bits(8)});
    EXPECT_TRUE(containsTypeVariables(tuple({plain, inner})));
    // Both subtrees were answered while walking their parent.
    EXPECT_TRUE(containsTypeVariables(inner));
    // The parent's answer was "yes" because of its other child, and that must not be recorded for
    // this one.
    EXPECT_FALSE(containsTypeVariables(plain));
}

#if QZM_GC
// Counts finalizer calls. It is global so that the plain callback can reach it, and the test
// resets it before building any trees.
int censusReclaimed = 0;
void noteCensusReclaimed(void*, void*) { ++censusReclaimed; }

/// Asks about fresh trees and forgets them; only the census knows them then.
__attribute__((noinline)) void askAboutFreshTrees(int count) {
    // Running in a frame of its own, the loop leaves fewer stale pointers in the caller's frame,
    // where a conservative collector would take them for live references.
    for (int i = 0; i < count; ++i) {
        const auto* type = tuple({bits(8), tuple({IR::Type_Boolean::get()})});
        EXPECT_FALSE(containsTypeVariables(type));
        // The collector attaches finalizers to the start of an allocation, and GC_base finds that
        // start from the node's pointer. Only the outer tuple is registered, so each tree counts
        // once.
        GC_register_finalizer(GC_base(const_cast<IR::Type_Tuple*>(type)), noteCensusReclaimed,
                              nullptr, nullptr, nullptr);
    }
}
#endif

TEST(TypeVariableCensus, RememberedAnswersKeepNoTreeAlive) {
#if !QZM_GC
    GTEST_SKIP() << "nothing is collected without the collector";
#else
    censusReclaimed = 0;
    askAboutFreshTrees(100);
    // Each round collects and then runs the finalizers that have become ready, so the counter is
    // up to date when it is read. Further rounds pick up what an earlier one left behind.
    for (int i = 0; i < 3; ++i) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    // A stray word on the stack may keep one or two alive; the census would
    // keep them all.
    EXPECT_GE(censusReclaimed, 90);
#endif
}

TEST(TypeSubstitutionVisitor, SubstituteSkipsOnlyTreesWithoutVariables) {
    const auto* t = typeVar("T");
    TypeVariableSubstitution s;
    s.setBinding(t, bits(8));
    TypeVariableSubstitutionVisitor plain(&s);
    const auto* without = tuple({bits(4), IR::Type_Boolean::get()});
    // Without variables the same node comes back. The tree that holds T is rebuilt, so there only
    // the printed form can be compared.
    EXPECT_EQ(plain.substitute(without), without);
    EXPECT_EQ(printed(*plain.substitute(tuple({bits(4), t}))), printed(*tuple({bits(4), bits(8)})));

    // A subclass may replace more than variables: its walk is not skipped.
    struct WidenBits : public TypeVariableSubstitutionVisitor {
        using TypeVariableSubstitutionVisitor::preorder;
        using TypeVariableSubstitutionVisitor::TypeVariableSubstitutionVisitor;
        // Turns bit<4> into bit<16>, a change that shows in the result only if the tree was
        // walked.
        const IR::Node* preorder(IR::Type_Bits*) override { return bits(16); }
    } widen(&s);
    EXPECT_EQ(printed(*widen.substitute(without)),
              printed(*tuple({bits(16), IR::Type_Boolean::get()})));
}

TEST(TypeSubstitutionVisitor, NothingBoundGivesTheTreeBackUnwalked) {
    const auto* t = typeVar("T");
    const auto* literal = IR::Type_InfInt::get();
    const auto* withVariable = tuple({bits(4), tuple({t})});
    const auto* withLiteral = tuple({bits(4), literal});
    TypeVariableSubstitution none;
    // Such a walk would make working copies, each a new node.
    for (bool freshInts : {false, true}) {
        TypeVariableSubstitutionVisitor v(&none, true, freshInts);
        // Every new node advances this counter, so an unchanged value proves that none was made.
        // It is read after the visitor is built, which leaves only substitute between the two
        // readings. Asking for fresh ints makes no difference here, as the tree holds no integer
        // literal type.
        int before = IR::Node::currentId;
        EXPECT_EQ(v.substitute(withVariable), withVariable);
        EXPECT_EQ(IR::Node::currentId, before) << "fresh ints " << freshInts;
    }
    TypeVariableSubstitutionVisitor keep(&none, true, false);
    EXPECT_EQ(keep.substitute(withLiteral), withLiteral);
    // A fresh `int` for each literal is still made.
    TypeVariableSubstitutionVisitor fresh(&none, true, true);
    const auto* renewed = fresh.substitute(withLiteral)->to<IR::Type_Tuple>();
    ASSERT_NE(renewed, nullptr);
    const auto* replaced = renewed->components.at(1)->to<IR::Type_InfInt>();
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced->declid, literal->declid);
}

TEST(TypeSubstitutionVisitor, WalkKeepsPlainSubtreesAndReachesEveryVariable) {
    const auto* t = typeVar("T");
    const auto* u = typeVar("U");
    const auto* plain = tuple({bits(4), tuple({IR::Type_Boolean::get()})});
    TypeVariableSubstitution s;
    // The binding of T holds a plain part and a variable of its own.
    s.setBinding(t, tuple({plain, u}));
    // U is bound after T and setBinding leaves T's binding as it was, so the visitor itself has to
    // replace the U inside it. The innermost T thus becomes tuple<plain, bit<8>>.
    s.setBinding(u, bits(8));
    TypeVariableSubstitutionVisitor v(&s);
    const auto* result = v.substitute(tuple({plain, tuple({plain, t})}))->to<IR::Type_Tuple>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(printed(*result),
              printed(*tuple({plain, tuple({plain, tuple({plain, bits(8)})})})));
    // The same plain node must survive at all three levels: at the top, in the nested tuple, and
    // in the tuple that came from the binding of T.
    EXPECT_EQ(result->components.at(0), plain);
    const auto* inner = result->components.at(1)->to<IR::Type_Tuple>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->components.at(0), plain);
    const auto* bound = inner->components.at(1)->to<IR::Type_Tuple>();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->components.at(0), plain);
}

TEST(TypeSubstitution, ComposeRefinesOnlyBindingsWithVariables) {
    TypeVariableSubstitution s;
    const auto* a = typeVar("a");
    const auto* b = typeVar("b");
    const auto* c = typeVar("c");
    const auto* plain = tuple({bits(8)});
    ASSERT_TRUE(s.compose(a, plain).isNullOrEmpty());
    ASSERT_TRUE(s.compose(b, tuple({c})).isNullOrEmpty());
    // Binding c to bit<4> rewrites b from tuple<c> to tuple<bit<4>>. The binding of a holds no
    // variable and is passed over.
    ASSERT_TRUE(s.compose(c, bits(4)).isNullOrEmpty());
    EXPECT_EQ(s.lookup(a), plain);  // the very node: nothing to replace in it
    EXPECT_EQ(printed(*s.lookup(b)), printed(*tuple({bits(4)})));
    // A tuple is not unpacked for an integer literal type, even when its only component is bit<8>.
    EXPECT_EQ(s.compose(IR::Type_InfInt::get(), tuple({bits(8)})),
              "'%1%' type can only be unified with 'int', 'bit<>', or 'signed<>' types, "
              "not with '%2%'");
}

}  // namespace
}  // namespace P4::Test
