// The parser, control, table, declaration, statement and block classes:
// reserved names, table property getters, string forms, debug prints,
// namespaces and the block getters.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/enumerator.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

// Builds declarations, tables, statements and blocks by hand and checks what their getters, string
// forms and debug prints give back. Getters are compared by node pointer, so they must return the
// very node that was put in and not an equal copy. Failures show up in two ways: as errors counted
// in the current compile context, which the table fixture reads along with the text sent to
// std::cerr, or as a CompilerBug, whose message bugText returns. Two tests place a wrong node in a
// finished object, because its constructor would refuse it.
const PathExpression* pathTo(cstring name) {
    return new PathExpression(new Type_Unknown(), new Path(ID(name), false));
}

// Uses a new stream for each node, so formatting state left on a stream by one print cannot affect
// the next.
std::string debugPrint(const Node* node) {
    std::ostringstream out;
    node->dbprint(out);
    return out.str();
}

// Gives empty text when nothing is thrown, so a test that searches the result for a message fails
// in that case too. Exceptions of other types pass through.
std::string bugText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Util::CompilerBug& bug) {
        return bug.what();
    }
    return "";
}

TEST(ReservedNames, HaveTheirTexts) {
    struct Case {
        cstring name;
        const char* text;
    } cases[] = {
        {ParserState::accept, "accept"},
        {ParserState::reject, "reject"},
        {ParserState::start, "start"},
        {ParserState::verify, "verify"},
        {TableProperties::actionsPropertyName, "actions"},
        {TableProperties::keyPropertyName, "key"},
        {TableProperties::defaultActionPropertyName, "default_action"},
        {TableProperties::entriesPropertyName, "entries"},
        {TableProperties::sizePropertyName, "size"},
        {P4Program::main, "main"},
        {Type_Error::error, "error"},
    };
    for (const auto& c : cases) {
        // Interned: equal to the literal's cstring by identity.
        EXPECT_EQ(c.name, cstring(c.text));
        // Compares the characters as well, which does not depend on interning.
        EXPECT_EQ(c.name.string_view(), c.text);
    }
}

// A table whose property list holds `properties`.
const P4Table* table(std::initializer_list<const Property*> properties) {
    // The list is indexed by name as well as by position, so the properties handed in need
    // different names.
    IndexedVector<Property> list;
    for (const Property* p : properties) list.push_back(p);
    return new P4Table(ID("t"), Vector<Annotation>(), new TableProperties(list));
}

const Property* property(cstring name, const PropertyValue* value) {
    return new Property(ID(name), Vector<Annotation>(), value, false);
}

class TableGetters : public ::testing::Test {
 protected:
    BaseCompileContext context;
    // Must be declared after the context it points to: members are destroyed in reverse order, so
    // the guard takes the context off the stack while it still exists.
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    std::streambuf* savedCerr = nullptr;

    // Messages go to std::cerr, so its buffer is swapped for one the test can read.
    void SetUp() override { savedCerr = std::cerr.rdbuf(captured.rdbuf()); }
    // Has to put the old buffer back before the fixture dies; otherwise std::cerr would go on
    // writing into a destroyed stream.
    void TearDown() override { std::cerr.rdbuf(savedCerr); }
    unsigned errors() { return context.errorReporter().getErrorCount(); }
};

using Getter = const Node* (*)(const P4Table*);
// The three getters return different node types. These wrappers give them one signature, so that a
// single table of cases can hold them as function pointers.
const Node* getKey(const P4Table* t) { return t->getKey(); }
const Node* getActionList(const P4Table* t) { return t->getActionList(); }
const Node* getEntries(const P4Table* t) { return t->getEntries(); }

const Key* aKey() { return new Key(Vector<KeyElement>()); }
const ExpressionValue* aValue() { return new ExpressionValue(pathTo("x")); }

TEST_F(TableGetters, AnswerForTheirOwnPropertyAndKind) {
    const auto* key = aKey();
    const auto* actions = new ActionList(IndexedVector<ActionListElement>());
    const auto* entries = new EntriesList(Vector<Entry>());
    struct Case {
        const char* what;
        const P4Table* table;
        Getter get;
        const Node* expected;
    } cases[] = {
        {"no key", table({}), getKey, nullptr},
        {"no actions", table({}), getActionList, nullptr},
        {"no entries", table({}), getEntries, nullptr},
        {"key", table({property("key"_cs, key)}), getKey, key},
        {"actions", table({property("actions"_cs, actions)}), getActionList, actions},
        {"entries", table({property("entries"_cs, entries)}), getEntries, entries},
        {"key beside actions", table({property("actions"_cs, actions)}), getKey, nullptr},
    };
    // A missing property is a normal answer: the getter returns null and reports nothing, even
    // when the table has some other property.
    for (const auto& c : cases) EXPECT_EQ(c.get(c.table), c.expected) << c.what;
    EXPECT_EQ(errors(), 0u);
}

TEST_F(TableGetters, ReportAValueOfAnotherKind) {
    struct Case {
        const char* what;
        const P4Table* table;
        Getter get;
        const char* message;
    } cases[] = {
        {"key", table({property("key"_cs, aValue())}), getKey, "must be a key"},
        {"actions", table({property("actions"_cs, aKey())}), getActionList,
         "must be an action list"},
        {"entries", table({property("entries"_cs, aValue())}), getEntries,
         "must be a list of entries"},
    };
    for (const auto& c : cases) {
        // One context serves all cases, so the count is compared with its value just before the
        // call.
        unsigned before = errors();
        // Emptied for each case, so that a message from an earlier one cannot satisfy the search
        // below.
        captured.str("");
        // A value of the wrong kind gives null just like a missing one; only the reported error
        // tells the two apart.
        EXPECT_EQ(c.get(c.table), nullptr) << c.what;
        EXPECT_EQ(errors(), before + 1) << c.what;
        EXPECT_NE(captured.str().find(c.message), std::string::npos)
            << c.what << ": " << captured.str();
    }
}

TEST(P4Table, ApplyTakesNoParameters) {
    const P4Table* t = table({});
    const ParameterList* first = t->getApplyParameters();
    const ParameterList* second = t->getApplyParameters();
    EXPECT_TRUE(first->parameters.empty());
    EXPECT_TRUE(second->parameters.empty());
    // Each call builds a new empty list, so callers cannot rely on getting the same node twice.
    EXPECT_NE(first, second);
}

TEST(TableProperties, StringFormCountsTheProperties) {
    IndexedVector<Property> list;
    EXPECT_EQ(TableProperties(list).toString(), "TableProperties(0)");
    // Three different names, as the vector is keyed by name.
    for (const char* name : {"a", "b", "c"})
        list.push_back(property(cstring(name), new ExpressionValue(pathTo("x"))));
    EXPECT_EQ(TableProperties(list).toString(), "TableProperties(3)");
}

TEST(Statements, StringFormsAndDebugPrints) {
    struct Case {
        const Node* node;
        const char* text;
        // The two forms are separate: an empty statement gives its class name as a string but
        // prints nothing.
        const char* print;
    } cases[] = {
        {new ExitStatement(), "exit", "exit"},
        {new BreakStatement(), "break", "break"},
        {new ContinueStatement(), "continue", "continue"},
        {new EmptyStatement(), "EmptyStatement", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->toString(), c.text);
        EXPECT_EQ(debugPrint(c.node), c.print) << c.text;
    }
    // The blank stays when there is no value.
    EXPECT_EQ(ReturnStatement(nullptr).toString(), "return ");
    EXPECT_EQ(ReturnStatement(pathTo("x")).toString(), "return x");
    EXPECT_EQ(AssignmentStatement(pathTo("a"), pathTo("b")).toString(), "a = b");
}

TEST(Declarations, DebugPrints) {
    const Type* byte = new Type_Bits(8, nullptr, false);
    // No " = " without an initializer; an expression printed at the top
    // level ends with ";".
    EXPECT_EQ(debugPrint(new Declaration_Variable(ID("x"), Vector<Annotation>(), byte, nullptr)),
              "bit<8> x");
    EXPECT_EQ(
        debugPrint(new Declaration_Variable(ID("x"), Vector<Annotation>(), byte, pathTo("y"))),
        "bit<8> x = y;");
    EXPECT_EQ(
        debugPrint(new Declaration_Constant(ID("c"), Vector<Annotation>(), byte, pathTo("y"))),
        "bit<8> c = y;");
    EXPECT_EQ(debugPrint(new ExpressionValue(pathTo("y"))), "y;");
    // The last argument puts "const" in front. The closing ";" comes from printing the expression,
    // not from the property.
    EXPECT_EQ(debugPrint(new Property(ID("size"), Vector<Annotation>(),
                                      new ExpressionValue(pathTo("n")), true)),
              "const size = n;");
    EXPECT_EQ(debugPrint(new Property(ID("size"), Vector<Annotation>(),
                                      new ExpressionValue(pathTo("n")), false)),
              "size = n;");
}

TEST(ActionListElement, NamedByItsActionPath) {
    auto* call = new MethodCallExpression(new Type_Unknown(), pathTo("a2"), new Vector<Type>(),
                                          new Vector<Argument>());
    ActionListElement plain(Vector<Annotation>(), pathTo("a1"));
    ActionListElement bound(Vector<Annotation>(), call);
    EXPECT_EQ(plain.getName().name, "a1");
    // When the element holds a call, the name is that of the called path.
    EXPECT_EQ(bound.getName().name, "a2");
    // The string form is the bare name, without parentheses or arguments.
    EXPECT_EQ(bound.toString(), "a2");
    // Refused when built; getPath reports it too.
    ActionListElement constant(Vector<Annotation>(), pathTo("a3"));
    constant.expression = new BoolLiteral(new Type_Boolean(), true);
    EXPECT_NE(bugText([&] { constant.getPath(); }).find("unexpected expression"),
              std::string::npos);
}

TEST(ForInStatement, DeclaresOnlyItsOwnVariable) {
    const auto* i =
        new Declaration_Variable(ID("i"), Vector<Annotation>(), new Type_Unknown(), nullptr);
    // Given a declaration, the loop is the namespace that holds its variable. Given a path, as in
    // the next statement, it only refers to a variable declared elsewhere and so declares nothing
    // itself.
    ForInStatement declaring(Util::SourceInfo(), Vector<Annotation>(), i, pathTo("r"),
                             new EmptyStatement());
    ForInStatement using_(Util::SourceInfo(), new Vector<Annotation>(), pathTo("i"), pathTo("r"),
                          new EmptyStatement());
    EXPECT_EQ(declaring.getDeclByName("i"_cs), i);
    // Lookups go through both overloads, cstring and string_view, which have to agree.
    EXPECT_EQ(declaring.getDeclByName(std::string_view("i")), i);
    EXPECT_EQ(declaring.getDeclByName("j"_cs), nullptr);
    // An empty name matches nothing.
    EXPECT_EQ(declaring.getDeclByName(std::string_view("")), nullptr);
    EXPECT_EQ(using_.getDeclByName("i"_cs), nullptr);
    EXPECT_EQ(using_.getDeclByName(std::string_view("i")), nullptr);
    auto* decls = declaring.getDeclarations();
    // The enumerator starts before the first element, so moveNext has to come before getCurrent.
    ASSERT_TRUE(decls->moveNext());
    EXPECT_EQ(decls->getCurrent(), i);
    EXPECT_FALSE(decls->moveNext());
    // A loop without its own variable gives an empty enumerator and not null, so callers can walk
    // it without a check.
    EXPECT_FALSE(using_.getDeclarations()->moveNext());
}

const Type_Parser* parserType(Vector<Annotation> annotations) {
    return new Type_Parser(ID("p"), annotations, new TypeParameters(IndexedVector<Type_Var>()),
                           new ParameterList(IndexedVector<Parameter>()));
}

TEST(P4Parser, AnnotationsAreThoseOfItsType) {
    Vector<Annotation> annotations;
    annotations.push_back(new Annotation(ID("hidden"), {}, false));
    const Type_Parser* type = parserType(annotations);
    P4Parser parser(ID("p"), type, new ParameterList(IndexedVector<Parameter>()),
                    IndexedVector<Declaration>(), IndexedVector<ParserState>());
    // The parser is not const, so std::as_const is needed to reach the reading overload. Equal
    // addresses show that the list is the type's own and not a copy.
    EXPECT_EQ(&std::as_const(parser).getAnnotations(), &type->getAnnotations());
    EXPECT_EQ(parser.getType(), type);
    EXPECT_EQ(parser.getApplyParameters(), type->applyParams);
    EXPECT_EQ(parser.getTypeParameters(), type->typeParameters);
    // The overload for a non-const parser would allow changes to annotations that belong to the
    // type, so it throws instead.
    EXPECT_NE(bugText([&] { parser.getAnnotations(); }).find("cannot modify annotations"),
              std::string::npos);
    auto nested = parser.getNestedNamespaces();
    // The order is part of the check: type parameters, then apply parameters, then constructor
    // parameters. The first two belong to the type, the last to the parser.
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0], type->typeParameters);
    EXPECT_EQ(nested[1], type->applyParams);
    EXPECT_EQ(nested[2], parser.constructorParams);
}

TEST(Blocks, Getters) {
    const auto* program = new P4Program(Vector<Node>());
    const auto* parser =
        new P4Parser(ID("p"), parserType({}), new ParameterList(IndexedVector<Parameter>()),
                     IndexedVector<Declaration>(), IndexedVector<ParserState>());
    // Both kinds of block take a map from nodes to compile-time values; the getters tested here
    // need no entries in it.
    ordered_map<const Node*, const CompileTimeValue*> none;
    ToplevelBlock top(program, none);
    EXPECT_EQ(top.getProgram(), program);
    // The top level is not an instance of a declared container, so null is the regular answer here
    // and callers must allow for it.
    EXPECT_EQ(top.getContainer(), nullptr);
    EXPECT_EQ(top.getName().name, "main");
    EXPECT_EQ(top.getName().originalName, "main");
    // The name is made up and not read from a program, so it has no source position.
    EXPECT_FALSE(top.getName().srcInfo.isValid());
    // Any other node is refused when built; getProgram then has none.
    ToplevelBlock other(program, none);
    other.node = parser;
    EXPECT_EQ(other.getProgram(), nullptr);

    // The same parser is passed as node and as container, with its type as the instance type.
    // Unlike the top level, this block has a container to return, and its constructor parameters
    // are the parser's own list.
    ParserBlock block(parser, none, parser->type, parser);
    EXPECT_EQ(block.getContainer(), parser);
    EXPECT_EQ(block.getConstructorParameters(), parser->constructorParams);
    EXPECT_EQ(block.getName().name, "p");
}

}  // namespace
}  // namespace P4::IR
