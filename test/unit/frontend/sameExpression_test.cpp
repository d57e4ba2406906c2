/*
 * Builds small IR expressions by hand and checks which pairs SameExpression treats as equal. The
 * fixture's helpers make the nodes and also fill the two tables the comparison is given: the path
 * lookup and the type map. Each test then passes pairs to the shared comparer. No parser or type
 * inference runs, so a path or type name has a meaning only if a helper recorded it first.
 */
#include "frontends/p4/sameExpression.h"

#include <gtest/gtest.h>

#include <map>

#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Paths resolved by hand.
class Lookup : public DeclarationLookup {
 public:
    // Keyed by the address of the path node, not by its name, so two paths spelled x can lead to
    // different declarations.
    std::map<const IR::Path*, const IR::IDeclaration*> declarations;
    const IR::IDeclaration* getDeclaration(const IR::Path* path, bool) const override {
        // A path that was never recorded yields nullptr rather than a failure. The flag argument
        // has no influence on the result.
        auto it = declarations.find(path);
        return it == declarations.end() ? nullptr : it->second;
    }
    // No `this` expression resolves here; MisuseIsABug compares two of them.
    const IR::IDeclaration* getDeclaration(const IR::This*, bool) const override { return nullptr; }
};

// Member order matters: the comparer is built from the addresses of the lookup and the type map,
// so both are declared before it and outlive it. Helpers may go on adding entries after
// construction, because the comparer was given pointers to these same objects.
class SameExpressionTest : public ::testing::Test {
 protected:
    Diagnostics diagnostics;
    Lookup lookup;
    TypeMap typeMap;
    SameExpression same{&lookup, &typeMap};
    const IR::Type_Struct* s = new IR::Type_Struct(
        IR::ID("S"), IR::IndexedVector<IR::StructField>(
                         {new IR::StructField(IR::ID("a"), new IR::Type_Bits(8, false)),
                          new IR::StructField(IR::ID("b"), new IR::Type_Bits(8, false))}));
    const IR::Declaration_Variable* a = new IR::Declaration_Variable(IR::ID("a"), s);
    // This and the next declaration agree in name and type and differ only as nodes, so a
    // comparison by name alone would wrongly call their uses the same.
    const IR::Declaration_Variable* x1 =
        new IR::Declaration_Variable(IR::ID("x"), new IR::Type_Bits(8, false));
    const IR::Declaration_Variable* x2 =
        new IR::Declaration_Variable(IR::ID("x"), new IR::Type_Bits(8, false));
    const IR::Declaration_Variable* y =
        new IR::Declaration_Variable(IR::ID("y"), new IR::Type_Bits(8, false));
    const IR::Declaration_Variable* f =
        new IR::Declaration_Variable(IR::ID("f"), new IR::Type_Bits(8, false));

    /// A fresh use of the declaration: a path node of its own.
    const IR::PathExpression* use(const IR::Declaration* decl) {
        auto* path = new IR::Path(decl->name);
        // Must happen for each new path, since the lookup goes by address: use(x1) called twice
        // adds two entries, both leading to x1.
        lookup.declarations[path] = decl;
        return new IR::PathExpression(path);
    }
    static const IR::Constant* constant(int value, int width) {
        return new IR::Constant(new IR::Type_Bits(width, false), value);
    }
    /// A type name recorded in the map as naming `type`.
    const IR::Type_Name* name(const IR::Type* type, const char* text) {
        auto* result = new IR::Type_Name(IR::ID(text));
        // The map entry belongs to this one Type_Name node, so every call records its own. The
        // type is wrapped in Type_Type because the node names a type and is not a value of it.
        typeMap.setType(result, new IR::Type_Type(type));
        return result;
    }
    const IR::StructExpression* structExpr(
        std::initializer_list<std::pair<const char*, const IR::Expression*>> components) {
        // Keeps the components in the order given, which lets a case list b before a.
        IR::IndexedVector<IR::NamedExpression> named;
        for (const auto& [n, e] : components)
            named.push_back(new IR::NamedExpression(IR::ID(n), e));
        return new IR::StructExpression(IR::Type_Unknown::get(), name(s, "S"), named);
    }
    const IR::Cast* cast(const IR::Type* to, const IR::Expression* e) {
        auto* result = new IR::Cast(to, e);
        // The entry is made for the type node held by the cast, again wrapped in Type_Type as the
        // type of a type.
        typeMap.setType(result->type, new IR::Type_Type(to));
        return result;
    }
};

TEST_F(SameExpressionTest, Cases) {
    // Both lists pass x1 through separate path nodes; only the second names its argument, y. They
    // serve the two calls in the table and the direct list comparison at the end.
    auto* args1 = new IR::Vector<IR::Argument>({new IR::Argument(use(x1))});
    auto* args2 = new IR::Vector<IR::Argument>({new IR::Argument(IR::ID("y"), use(x1))});
    auto* call1 = new IR::MethodCallExpression(use(f), args1);
    auto* call2 = new IR::MethodCallExpression(use(f), args2);
    // Equal operands are built as separate nodes, so a true answer cannot come from comparing
    // pointers. For example, constant(1, 8) and constant(1, 16) are expected to match because both
    // hold 1, while 1 and 2 at width 8 are not.
    struct Case {
        const IR::Expression* left;
        const IR::Expression* right;
        bool same;
        const char* what;
    } cases[] = {
        {constant(1, 8), constant(1, 16), true, "only values are compared"},
        {constant(1, 8), constant(2, 8), false, "different values"},
        {new IR::Member(use(a), IR::ID("b")), new IR::Member(use(a), IR::ID("c")), false,
         "different members"},
        {new IR::Member(use(a), IR::ID("b")), new IR::Member(use(a), IR::ID("b")), true,
         "the same member of the same declaration"},
        {use(x1), use(x2), false, "two declarations of one name"},
        {structExpr({{"a", constant(1, 8)}, {"b", constant(2, 8)}}),
         structExpr({{"b", constant(2, 8)}, {"a", constant(1, 8)}}), true,
         "components in another order"},
        {structExpr({{"a", constant(1, 8)}, {"b", constant(2, 8)}}),
         structExpr({{"a", constant(1, 8)}}), false, "fewer components"},
        {structExpr({{"a", constant(1, 8)}}), structExpr({{"b", constant(1, 8)}}), false,
         "another component name"},
        {call1, call2, true, "the same argument, once named"},
        {cast(new IR::Type_Bits(8, false), use(x1)), cast(new IR::Type_Bits(8, false), use(x1)),
         true, "casts to equivalent types"},
        {cast(new IR::Type_Bits(8, false), use(x1)), cast(new IR::Type_Bits(4, false), use(x1)),
         false, "casts to different types"},
        {new IR::Add(use(x1), use(y)), new IR::Add(use(y), use(x1)), false, "operand order"},
        {new IR::Add(use(x1), use(y)), new IR::Sub(use(x1), use(y)), false, "operator"},
        {new IR::BoolLiteral(true), new IR::BoolLiteral(true), true, "literals"},
        {new IR::ListExpression(IR::Vector<IR::Expression>({use(x1), constant(3, 8)})),
         new IR::ListExpression(IR::Vector<IR::Expression>({use(x1), constant(3, 4)})), true,
         "lists"},
        {new IR::TypeNameExpression(name(s, "S")), new IR::TypeNameExpression(name(s, "S")), true,
         "type names"},
    };
    // The text in `what` is printed with a failure, since every case reports from this same line.
    for (const auto& c : cases) EXPECT_EQ(same.sameExpression(c.left, c.right), c.same) << c.what;
    EXPECT_TRUE(same.sameExpressions(args1, args2));
    // One argument against none: lists of different length differ.
    EXPECT_FALSE(same.sameExpressions(args1, new IR::Vector<IR::Argument>()));
}

TEST_F(SameExpressionTest, MisuseIsABug) {
    // A null on either side must throw, so each side is tried with a valid expression on the
    // other.
    EXPECT_THROW(same.sameExpression(nullptr, use(x1)), Util::CompilerBug);
    EXPECT_THROW(same.sameExpression(use(x1), nullptr), Util::CompilerBug);
    EXPECT_THROW(same.sameExpression(new IR::This(), new IR::This()), Util::CompilerBug);
    // The type map is required already at construction; no comparison is needed to get the
    // exception.
    EXPECT_THROW(SameExpression(&lookup, nullptr), Util::CompilerBug);
}

// `_` stands for no value, so a don't-care matches a don't-care only.
TEST_F(SameExpressionTest, DontCareMatchesDontCare) {
    EXPECT_TRUE(same.sameExpression(new IR::DefaultExpression(), new IR::DefaultExpression()));
    EXPECT_FALSE(same.sameExpression(new IR::DefaultExpression(), use(x1)));
}

}  // namespace
}  // namespace P4::Test
