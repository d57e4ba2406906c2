#include "frontends/p4/moveConstructors.h"

#include <gtest/gtest.h>

#include "frontends/p4/toP4/toP4.h"
#include "ir/ir.h"

namespace P4 {

namespace {

using namespace IR;  // NOLINT(build/namespaces)

const Type_Name* typeName(const char* name) { return new Type_Name(new Path(ID(name))); }

// The grammar has no constructor calls in parser states, but earlier passes
// can leave them there: the instance of an inner call must come before the
// instance whose constructor refers to it.
TEST(MoveConstructors, ParserStateInstancesKeepDeclareBeforeUse) {
    const auto* inner = new ConstructorCallExpression(typeName("E"), new Vector<Argument>());
    const auto* outer = new ConstructorCallExpression(
        typeName("W"), new Vector<Argument>({new Argument(inner)}));
    const auto* call = new MethodCallExpression(new Member(outer, "g"), new Vector<Argument>());
    IndexedVector<StatOrDecl> components;
    components.push_back(new MethodCallStatement(call));
    IndexedVector<ParserState> states;
    states.push_back(new ParserState(Util::SourceInfo(), ID("start"), components,
                                     new PathExpression(ID("accept"))));
    const auto* parser = new P4Parser(ID("P"), new Type_Parser(ID("P"), new ParameterList()),
                                      IndexedVector<Declaration>(), states);
    auto* program = new P4Program(Util::SourceInfo(), Vector<Node>({parser}));

    MoveConstructors move;
    const auto* result = program->apply(move);
    ASSERT_NE(result, nullptr);
    const auto* moved = result->objects.at(0)->to<P4Parser>();
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->parserLocals.size(), 2u);
    EXPECT_EQ(toP4(moved->parserLocals.at(0)), "E() tmp;");
    EXPECT_EQ(toP4(moved->parserLocals.at(1)), "W(tmp) tmp_0;");
    const auto* statement = moved->states.at(0)->components.at(0)->to<MethodCallStatement>();
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(toP4(statement->methodCall), "tmp_0.g()");
}

}  // namespace

}  // namespace P4
