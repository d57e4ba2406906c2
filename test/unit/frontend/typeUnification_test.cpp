/*
 * Checks pair by pair which types the solver can make equal and what it reports when it cannot. A
 * test either hands one constraint to unify and counts the smaller ones left pending, or solves a
 * root constraint to the end and reads the bindings or the error text. Messages of the form
 * "Cannot unify type R with type L" name the right side of the constraint first. Bindings are
 * asked for by node, so a test keeps the pointer to a variable, literal type or dots type it
 * queries later.
 */
#include "frontends/p4/typeChecking/typeUnification.h"

#include <gtest/gtest.h>

#include "test/unit/frontend/unification_fixture.h"

namespace P4::Test {
namespace {

using TypeUnificationRules = Unification;

// Pairs that hold, or fail with the constraint's own message.
TEST_F(TypeUnificationRules, BaseTypesAndDeclaredTypes) {
    const auto* enumA = new IR::Type_Enum(IR::ID("E"));
    // Same name as enumA but one member more, so the pair holds only if enumerations are compared
    // by name and not by their members.
    const auto* enumA2 = new IR::Type_Enum(
        IR::ID("E"), IR::IndexedVector<IR::Declaration_ID>({new IR::Declaration_ID(IR::ID("m"))}));
    const auto* enumB = new IR::Type_Enum(IR::ID("F"));
    const auto* externA =
        new IR::Type_Extern(IR::ID("X"), new IR::TypeParameters(), IR::Vector<IR::Method>());
    const auto* externB =
        new IR::Type_Extern(IR::ID("Y"), new IR::TypeParameters(), IR::Vector<IR::Method>());
    // Sides matter in the text: bits(8) on the left and bits(16) on the right give "'bit<16>' with
    // type 'bit<8>'", whereas the tuple size message counts the left side first, 2 vs 3. An empty
    // struct still differs from an empty tuple.
    struct Case {
        const IR::Type* left;
        const IR::Type* right;
        const char* failure;  // null: holds
    } cases[] = {
        {bits(8), bits(8), nullptr},
        {bits(8), bits(16), "Cannot unify type 'bit<16>' with type 'bit<8>'"},
        {bits(8), bits(8, true), "Cannot unify type 'int<8>' with type 'bit<8>'"},
        {bool_(), bits(1), "Cannot unify type 'bit<1>' with type 'bool'"},
        {enumA, enumA2, nullptr},
        {enumA, enumB, "Cannot unify type 'F' with type 'E'"},
        {externA, externB, "Cannot unify type 'Y' with type 'X'"},
        {bits(8), IR::Type_Dontcare::get(), nullptr},
        {IR::Type_Dontcare::get(), tuple({bool_()}), nullptr},
        {structType("S", {}), tuple({}), "Cannot unify type 'tuple<>' with type 'struct S'"},
        {tuple({bits(8), bool_()}), list({bits(8), bool_(), bool_()}),
         "Tuples with different sizes 2 vs 3"},
        {tuple({bits(8)}), bits(8), "Cannot unify type 'bit<8>' with type 'tuple<bit<8>>'"},
    };
    for (const auto& c : cases) expectOutcome(c.left, c.right, c.failure);
}

TEST_F(TypeUnificationRules, EquivalentTypesPushNothing) {
    // The constraint goes straight to unify without being added to the solver, so the pending
    // count shows just what unify pushed: 0 here, because equivalent types are accepted whole and
    // not split into components.
    auto* c = new EqualityConstraint(tuple({bits(8)}), tuple({bits(8)}), origin);
    TypeUnification unification(constraints, &typeMap);
    EXPECT_TRUE(unification.unify(c));
    EXPECT_EQ(constraints->pendingCount(), 0u);
}

TEST_F(TypeUnificationRules, IntegerLiteralsTakeTheWidth) {
    const auto* literal = IR::Type_InfInt::get();
    // unify does not bind the literal itself: it accepts the pair and leaves one constraint
    // pending, which solve() turns into the binding.
    auto* c = new EqualityConstraint(bits(8), literal, origin);
    TypeUnification unification(constraints, &typeMap);
    EXPECT_TRUE(unification.unify(c));
    EXPECT_EQ(constraints->pendingCount(), 1u);
    auto* s = constraints->solve();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getBinding(literal), nullptr);
    EXPECT_EQ(s->getBinding(literal)->toString(), "bit<8>");

    // Through a tuple, and a literal cannot stand for a bool.
    const auto* other = IR::Type_InfInt::get();
    s = solveEquality(tuple({bits(4, true)}), tuple({other}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBinding(other)->toString(), "int<4>");
    EXPECT_EQ(solveEquality(bool_(), IR::Type_InfInt::get()), nullptr);
    EXPECT_TRUE(
        diagnostics.says("type can only be unified with 'int', 'bit<>', or 'signed<>' "
                         "types, not with 'bool'"))
        << report();
}

TEST_F(TypeUnificationRules, SerializableEnumsCastImplicitlyToTheirType) {
    const auto* underlying = bits(8);
    const auto* serEnum = new IR::Type_SerEnum(IR::ID("E"), underlying);
    // The enum's underlying type node gets its entry in the type map before the cast is solved,
    // wrapped in Type_Type because it is the type of a type expression. The key is the very node
    // serEnum holds.
    typeMap.setType(underlying, new IR::Type_Type(bits(8)));
    EXPECT_NE(solveCast(bits(8), serEnum), nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u);
    // The enum is replaced by its underlying type before the comparison, so the message speaks of
    // bit<8> and not of E. Here the left type is named first, unlike in the equality message.
    EXPECT_EQ(solveCast(bits(16), serEnum), nullptr);
    EXPECT_TRUE(diagnostics.says("Cannot cast implicitly type 'bit<16>' to type 'bit<8>'"))
        << report();
    Diagnostics local;
    EXPECT_EQ(solveEquality(bits(8), serEnum), nullptr);
    EXPECT_TRUE(local.says("Cannot unify type 'E' with type 'bit<8>'")) << local.text();
}

TEST_F(TypeUnificationRules, TuplesAndListsComponentByComponent) {
    const auto* t = var("T");
    // T belongs to no type parameter list here, so it is registered by hand before solving; that
    // marks it as a variable the solver may bind.
    constraints->addUnifiableTypeVariable(t);
    auto* s = solveEquality(tuple({bits(8), t}), list({bits(8), tuple({bool_()})}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBinding(t)->toString(), "tuple<bool>");

    // The first components agree, so the error concerns the second pair alone. The solve above
    // reported nothing, which is why the report can be compared as an exact text.
    EXPECT_EQ(solveEquality(tuple({bits(8), bool_()}), tuple({bits(8), bits(1)})), nullptr);
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot unify type 'bit<1>' with type 'bool'\n");
}

TEST_F(TypeUnificationRules, ListWithDotsBindsTheRemainingComponents) {
    const auto* any = IR::Type_Any::get();
    // bit<8> pairs with the first component and the dots take what is left: 3 components minus 1
    // matched leaves bool and bit<2>, bound as a tuple inside a Type_Fragment.
    auto* s = solveEquality(tuple({bits(8), bool_(), bits(2)}), list({bits(8), any}));
    ASSERT_NE(s, nullptr);
    const auto* bound = s->getBinding(any);
    ASSERT_NE(bound, nullptr);
    ASSERT_TRUE(bound->is<IR::Type_Fragment>());
    EXPECT_EQ(bound->to<IR::Type_Fragment>()->type->toString(), "tuple<bool, bit<2>>");
}

TEST_F(TypeUnificationRules, StructsFromListsWithAndWithoutDots) {
    const auto* s8 = structType("S", {{"a", bits(8)}, {"b", bits(16)}});
    const auto* any = IR::Type_Any::get();
    auto* c = new EqualityConstraint(s8, list({bits(8), any}), origin);
    TypeUnification unification(constraints, &typeMap);
    EXPECT_TRUE(unification.unify(c));
    // One constraint sets field a against bit<8>, paired by position; the other sets the dots
    // against a fragment for the fields left over, here b alone.
    EXPECT_EQ(constraints->pendingCount(), 2u);
    auto* s = constraints->solve();
    ASSERT_NE(s, nullptr);
    const auto* fragment = s->getBinding(any)->to<IR::Type_Fragment>();
    ASSERT_NE(fragment, nullptr);
    const auto* rest = fragment->type->to<IR::Type_UnknownStruct>();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->name.name, "S");
    ASSERT_EQ(rest->fields.size(), 1u);
    EXPECT_EQ(rest->fields.at(0)->name.name, "b");

    EXPECT_NE(solveEquality(s8, list({bits(8), bits(16)})), nullptr);
    EXPECT_EQ(solveEquality(s8, list({bits(8)})), nullptr);
    EXPECT_TRUE(
        diagnostics.says("Number of fields 1 in initializer tuple<bit<8>> is different "
                         "than number of fields 2 in 'struct S'"))
        << report();
}

TEST_F(TypeUnificationRules, StructsFromStructs) {
    const auto* s = structType("S", {{"a", bits(8)}, {"b", bits(16)}});
    // The fields come in the order b, a and the pair still holds, because struct fields are
    // matched by name, while list components are matched by position.
    auto* unknown =
        new IR::Type_UnknownStruct(IR::ID("init"), fields({{"b", bits(16)}, {"a", bits(8)}}));
    EXPECT_NE(solveEquality(s, unknown), nullptr);

    // A field of the wrong type names the field.
    auto* wrong =
        new IR::Type_UnknownStruct(IR::ID("init"), fields({{"a", bool_()}, {"b", bits(16)}}));
    EXPECT_EQ(solveEquality(s, wrong), nullptr);
    // The report runs from the inside out: the failing pair bool and bit<8> comes first, then the
    // field constraint it arose from.
    EXPECT_EQ(report(),
              "[--Werror=type-error] error: 'x'\n"
              "  ---- Actual error:\n"
              "  Cannot unify type 'bool' with type 'bit<8>'\n"
              "  ---- Originating from:\n"
              "  Type of initializer 'bool' does not match type 'bit<8>' of field 'a' in "
              "'struct S'\n");

    // The first row has the right count, 2, and fails when field b is looked up by name. The
    // second also lacks b but reports the count, so sizes are compared before names.
    struct Case {
        const IR::Type* right;
        const char* failure;
    } cases[] = {
        {new IR::Type_UnknownStruct(IR::ID("init"), fields({{"a", bits(8)}, {"c", bits(16)}})),
         "No initializer for field b"},
        {new IR::Type_UnknownStruct(IR::ID("init"), fields({{"a", bits(8)}})),
         "Number of fields 1 in initializer different than number of fields in structure 2: "
         "init to struct S"},
    };
    for (const auto& c : cases) expectOutcome(s, c.right, c.failure);
}

TEST_F(TypeUnificationRules, StructInitializerWithDots) {
    const auto* s = structType("S", {{"a", bits(8)}, {"b", bits(16)}, {"c", bool_()}});
    const auto* any = IR::Type_Any::get();
    auto* init =
        new IR::Type_UnknownStruct(IR::ID("init"), fields({{"b", bits(16)}, {"...", any}}));
    auto* solution = solveEquality(s, init);
    ASSERT_NE(solution, nullptr) << report();
    const auto* rest = solution->getBinding(any)->to<IR::Type_Fragment>()->type;
    ASSERT_TRUE(rest->is<IR::Type_UnknownStruct>());
    const auto* restStruct = rest->to<IR::Type_UnknownStruct>();
    // The remainder takes the initializer's name here, whereas a remainder from a list took the
    // struct's name S. Its fields keep the order of the struct declaration, a before c.
    EXPECT_EQ(restStruct->name.name, "init");
    ASSERT_EQ(restStruct->fields.size(), 2u);
    EXPECT_EQ(restStruct->fields.at(0)->name.name, "a");
    EXPECT_EQ(restStruct->fields.at(1)->name.name, "c");

    auto* dotted = structType("D", {{"a", bits(8)}, {"...", IR::Type_Any::get()}});
    EXPECT_EQ(solveEquality(dotted, init), nullptr);
    EXPECT_TRUE(diagnostics.says("both of which contain unspecified fields")) << report();
}

TEST_F(TypeUnificationRules, StrictStructsCompareNames) {
    const auto* s = structType("S", {{"a", bits(8)}});
    const auto* t = structType("T", {{"a", bits(8)}});
    EXPECT_NE(solveEquality(s, t), nullptr);
    // The flag sits in the type map the solver already points to, so setting it between two calls
    // changes the outcome for the same pair: equal fields suffice while it is off, names count
    // once it is on.
    typeMap.strictStruct = true;
    EXPECT_EQ(solveEquality(s, t), nullptr);
    EXPECT_TRUE(diagnostics.says("Cannot unify 'T' with 'S'")) << report();
    // An initializer's struct has no name of its own to compare.
    Diagnostics local;
    auto* unknown = new IR::Type_UnknownStruct(IR::ID("init"), fields({{"a", bits(8)}}));
    EXPECT_NE(solveEquality(s, unknown), nullptr) << local.text();
}

TEST_F(TypeUnificationRules, HeaderStacks) {
    const auto* h = new IR::Type_Header(IR::ID("H"), fields({{"f", bits(8)}}));
    const auto* any = IR::Type_Any::get();
    // Four elements from three components, the last being the dots.
    auto* c = new EqualityConstraint(stack(h, 4), list({h, h, any}), origin);
    TypeUnification unification(constraints, &typeMap);
    EXPECT_TRUE(unification.unify(c));
    // Two element constraints and one for the dots make 3. The dots stand for 4 - 2 = 2 elements,
    // so the fragment holds a stack of size 2, not a tuple.
    EXPECT_EQ(constraints->pendingCount(), 3u);
    auto* s = constraints->solve();
    ASSERT_NE(s, nullptr);
    const auto* rest = s->getBinding(any)->to<IR::Type_Fragment>()->type->to<IR::Type_Array>();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->getSize(), 2u);
    EXPECT_EQ(rest->elementType, h);

    // A list needs one component per element of the stack of 2. Dots count as a component in the
    // message: three headers and the dots give 4, and the three headers alone already exceed the
    // stack.
    struct Case {
        const IR::Type* right;
        const char* failure;
    } cases[] = {
        {list({h, h}), nullptr},
        {stack(h, 2), nullptr},
        {stack(h, 3),
         "cannot unify header stack 'header H[2]' and 'header H[3]' since they have different "
         "sizes"},
        {list({h}),
         "Number of components 1 in initializer tuple<header H> is different than "
         "stack size 2"},
        {list({h, h, h, IR::Type_Any::get()}),
         "Number of components 4 in initializer tuple<header H, header H, header H, ANYTYPE> is "
         "different than stack size 2"},
        {list({h, bits(8)}), "Cannot unify type 'bit<8>' with type 'header H'"},
    };
    for (const auto& k : cases) expectOutcome(stack(h, 2), k.right, k.failure);
}

TEST_F(TypeUnificationRules, StackOfUnknownSizeIsAnErrorNotABug) {
    const auto* size = new IR::PathExpression(IR::ID("n"));
    const auto* unknown = new IR::Type_Array(bits(8), size);
    // The casts give both elements one common type, which a braced list in a range-based for
    // needs; pointers to two different classes would not deduce.
    for (const IR::Type* other : {static_cast<const IR::Type*>(stack(bits(8), 2)),
                                  static_cast<const IR::Type*>(list({bits(8)}))}) {
        Diagnostics local;
        TypeConstraints solver(&known, &typeMap);
        solver.addEqualityConstraint(origin, unknown, other);
        // The failure has to come as a null solution with a reported error. A failed internal
        // check in p4c throws, which the outer macro turns into a test failure.
        EXPECT_NO_THROW(EXPECT_EQ(solver.solve(), nullptr));
        EXPECT_NE(local.errors(), 0u);
    }
}

TEST_F(TypeUnificationRules, P4ListsByElementType) {
    const auto* t = var("T");
    constraints->addUnifiableTypeVariable(t);
    auto* s = solveEquality(new IR::Type_P4List(t), new IR::Type_P4List(bits(8)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getBinding(t)->toString(), "bit<8>");
}

TEST_F(TypeUnificationRules, GenericExternsThroughTheirTypeArguments) {
    const auto* t = var("T");
    const auto* t1 = var("T1");
    auto* ext = new IR::Type_Extern(IR::ID("Register"), typeParams({t}), IR::Vector<IR::Method>());
    auto specialized = [&](std::initializer_list<const IR::Type*> args) {
        return new IR::Type_SpecializedCanonical(ext, new IR::Vector<IR::Type>(args), ext);
    };
    constraints->addUnifiableTypeVariable(t1);
    auto* s = solveEquality(specialized({t1}), specialized({bits(32)}));
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(t1)->toString(), "bit<32>");

    EXPECT_EQ(solveEquality(specialized({bits(16)}), specialized({bits(32)})), nullptr);
    EXPECT_TRUE(diagnostics.says("Cannot unify type 'bit<32>' with type 'bit<16>'")) << report();

    Diagnostics local;
    EXPECT_EQ(solveEquality(specialized({bits(8)}), specialized({bits(8), bits(8)})), nullptr);
    EXPECT_TRUE(local.says("have different lengths")) << local.text();
}

TEST_F(TypeUnificationRules, PackagesWithTypeVariables) {
    const auto* t = var("T");
    const auto* u = var("U");
    const auto* control = new IR::Type_Control(IR::ID("C"), typeParams({t}),
                                               params({param("h", IR::Direction::InOut, t)}));
    // U is the type parameter of each package built here, even when the constructor parameter is
    // already bit<8>. The test does not register it, since it comes with the package's own
    // parameter list.
    auto package = [&](const char* name, const IR::Type* argType) {
        return new IR::Type_Package(IR::ID(name), typeParams({u}),
                                    params({param("c", IR::Direction::None, argType)}));
    };
    // The same package: constructor parameters unify, so U takes bit<8>.
    auto* s = solveEquality(package("P", u), package("P", bits(8)));
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(u)->toString(), "bit<8>");

    // Controls through their apply parameters.
    const auto* concrete =
        new IR::Type_Control(IR::ID("C"), params({param("h", IR::Direction::InOut, bits(4))}));
    s = solveEquality(control, concrete);
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(t)->toString(), "bit<4>");

    // Packages of different names: the constructor parameters are not even
    // looked at.
    EXPECT_EQ(solveEquality(package("P", bits(8)), package("Q", bool_())), nullptr);
    EXPECT_TRUE(diagnostics.says("Cannot unify type 'package Q' with type 'package P'"))
        << report();
    Diagnostics local;
    const auto* parser = new IR::Type_Parser(IR::ID("C"), params({}));
    EXPECT_EQ(solveEquality(concrete, parser), nullptr);
    EXPECT_TRUE(local.says("Cannot unify type 'parser C' with type 'control C'")) << local.text();
}

TEST_F(TypeUnificationRules, ABlockDeclarationStandsForItsType) {
    const auto* t = var("T");
    const auto* generic = new IR::Type_Control(IR::ID("C"), typeParams({t}),
                                               params({param("h", IR::Direction::InOut, t)}));
    // Named c where the generic type is named C: the two are matched through their parameters, so
    // the names may differ.
    const auto* type =
        new IR::Type_Control(IR::ID("c"), params({param("h", IR::Direction::InOut, bits(4))}));
    const auto* declaration = new IR::P4Control(IR::ID("c"), type, new IR::BlockStatement());
    // The declaration node itself is the right side, and unification goes on with the type it
    // holds, so the bit<4> of h reaches T.
    auto* s = solveEquality(generic, declaration);
    ASSERT_NE(s, nullptr) << report();
    EXPECT_EQ(s->getBinding(t)->toString(), "bit<4>");
    expectOutcome(generic, bits(4), "Cannot unify type 'bit<4>' with type 'control C'");
}

}  // namespace
}  // namespace P4::Test
