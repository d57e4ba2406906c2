// The written checks of the node classes: each broken invariant raises an
// internal error with its own message; the nodes next to the limit pass.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ir/ir.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

// The small builders below return valid nodes, so that in a failing row the one broken part is
// what raises the error.
const Type* bits() { return new Type_Bits(8, nullptr, false); }
const Expression* constant() { return new Constant(1); }
const PathExpression* path(cstring name) { return new PathExpression(ID(name)); }
const Type_Name* typeName(cstring name) { return new Type_Name(new Path(ID(name))); }

// Appends straight to the underlying vector, so a null gets in without the container's own
// push_back seeing it. The null comes last; the rows pass an empty list, which leaves a vector of
// exactly one null element.
template <class V, class T>
V withNull(std::initializer_list<const T*> elements) {
    V result;
    for (const T* e : elements) result.vec.push_back(e);
    result.vec.push_back(nullptr);
    return result;
}

const ParameterList* noParams() { return new ParameterList(); }

// One row of the table. The name identifies the row on failure. The message is a fragment searched
// for inside the failure text, so whatever precedes it, such as a printed node, is not compared.
struct Case {
    const char* name;
    std::function<void()> build;  // builds the node; the constructors check it
    const char* message;          // empty: no failure
};

// The table holds functions rather than nodes, so nothing is built until the test calls a row and
// can catch its failure. Many failing rows are followed by a close neighbour that passes. The
// annotation row calls validate itself. A null is refused in a ListExpression but accepted in an
// ExpressionListValue.
const Case cases[] = {
    {"path without name", [] { new Path(ID()); }, "Empty path"},
    {"path with name", [] { new Path(ID("p")); }, ""},
    {"annotation without name",
     [] { (new Annotation(ID(), "x"_cs, false))->validate(); }, "empty annotation name"},
    {"nested Type_Type", [] { new Type_Type(new Type_Type(bits())); }, ": nested Type_Type"},
    {"null type parameter",
     [] { new TypeParameters(withNull<IndexedVector<Type_Var>, Type_Var>({})); }, "Null e"},
    {"null parameter",
     [] { new ParameterList(withNull<IndexedVector<Parameter>, Parameter>({})); }, "Null e"},
    {"base type not generic",
     [] { new Type_SpecializedCanonical(bits(), new Vector<Type>(), bits()); },
     "is not generic"},
    {"substituted not generic",
     [] {
         // The base is a struct and passes the generic check, so the failure comes from the
         // substituted bit type. In the row above both are bit types, and the base is the one
         // reported.
         new Type_SpecializedCanonical(new Type_Struct(ID("S")), new Vector<Type>(), bits());
     },
     "substituted "},
    {"null extern method",
     [] { new Type_Extern(ID("E"), withNull<Vector<Method>, Method>({})); }, "Null e"},
    {"null string", [] { new StringLiteral(cstring()); }, "null StringLiteral"},
    {"type name of a bit type", [] { new TypeNameExpression(bits()); },
     " unexpected type in TypeNameExpression"},
    {"type name of a name", [] { new TypeNameExpression(typeName("T")); }, ""},
    {"cast to unknown", [] { new Cast(new Type_Unknown(), constant()); },
     ": Cannot cast to unknown type"},
    {"null call argument",
     [] {
         // The callee and the type arguments are valid, which leaves the null argument as the only
         // thing to refuse.
         auto* args = new Vector<Argument>(withNull<Vector<Argument>, Argument>({}));
         new MethodCallExpression(Util::SourceInfo(), path("f"), new Vector<Type>(), args);
     },
     "Null e"},
    {"constructor of a bit type",
     [] { new ConstructorCallExpression(bits(), new Vector<Argument>()); }, ": unexpected type"},
    {"list with null", [] { new ListExpression(withNull<Vector<Expression>, Expression>({})); },
     "Null e"},
    {"struct of a bit type",
     [] { new StructExpression(Util::SourceInfo(), new Type_Unknown(), bits()); },
     ": unexpected struct type"},
    {"struct of a type name",
     [] { new StructExpression(Util::SourceInfo(), new Type_Unknown(), typeName("S")); }, ""},
    {"compile-time list of an Add",
     [] { new ListCompileTimeValue(Vector<Node>({new Add(constant(), constant())})); },
     ": not a compile-time value"},
    {"compile-time list of literals",
     [] { new ListCompileTimeValue(Vector<Node>({constant(), new BoolLiteral(true)})); }, ""},
    {"select of a constant",
     [] { new ParserState(Util::SourceInfo(), ID("s"), IndexedVector<StatOrDecl>(), constant()); },
     ": unexpected select expression"},
    {"select of a path",
     [] { new ParserState(Util::SourceInfo(), ID("s"), IndexedVector<StatOrDecl>(), path("t")); },
     ""},
    {"control named apart from its type",
     [] {
         // The parameters and the body are in order; only the names c and d differ.
         new P4Control(ID("c"), new Type_Control(ID("d"), noParams()), new BlockStatement({}));
     },
     "Name mismatch for "},
    {"action list element of a constant", [] { new ActionListElement(constant()); },
     ": unexpected expression"},
    {"key with null", [] { new Key(withNull<Vector<KeyElement>, KeyElement>({})); }, "Null e"},
    {"expression list with null",
     [] { new ExpressionListValue(withNull<Vector<Expression>, Expression>({})); }, ""},
    {"switch case of an assignment",
     [] { new SwitchCase(constant(), new AssignmentStatement(path("x"), constant())); },
     ": Expected a block statement"},
    {"switch case without statement", [] { new SwitchCase(constant()); }, ""},
    {"top level over an instance",
     [] {
         // The instance is a proper node, just not a program, so this row tests the kind of node
         // and not a null.
         new ToplevelBlock(new Declaration_Instance(ID("i"), typeName("T"), new Vector<Argument>()));
     },
     ": expected a P4Program"},
    {"top level over a program", [] { new ToplevelBlock(new P4Program()); }, ""},
    {"global reference to a constant", [] { new GlobalRef(constant()); }, "Invalid object "},
};

TEST(Validate, WrittenChecks) {
    for (const Case& c : cases) {
        // Stays empty when the build raises nothing, which is what the passing rows expect.
        std::string failure;
        try {
            c.build();
        } catch (const Util::CompilerBug& bug) {
            // The text is copied because the exception object is gone after the handler. Other
            // exception types are not caught and fail the test.
            failure = bug.what();
        }
        // Passing rows need an exact comparison: searching for an empty message succeeds in any
        // text, so a row that should pass would hide a failure.
        if (*c.message == '\0')
            EXPECT_EQ(failure, "") << c.name;
        else
            EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
    }
}

}  // namespace
}  // namespace P4::IR
