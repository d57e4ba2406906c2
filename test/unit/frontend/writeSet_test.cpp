// Reaching definitions computed by the write-set walk over parsed programs
// whose declarations are typed by hand.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/def_use.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/hand_typer.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Collects nodes by their printed text, for finding statements.
class FindStatements : public Inspector {
 public:
    // Filled in traversal order. Tests that pick an assignment by index rely on that order.
    std::vector<const IR::Statement*> statements;
    // Only assignments are collected, so calls, returns, exits and initializers of declarations
    // take up no index.
    void postorder(const IR::AssignmentStatement* s) override { statements.push_back(s); }
};

// Does the whole analysis in its constructor and keeps the tree, the maps and the result together.
// Program points are built from IR nodes, so a test must take its nodes from `program` here; a
// node from a second parse of the same text would not match.
struct Analysed {
    const IR::P4Program* program = nullptr;
    ReferenceMap refMap;
    TypeMap typeMap;
    // Stays null when parsing fails, which is why each test asserts it before any lookup.
    AllDefinitions* all = nullptr;

    explicit Analysed(const char* text) {
        std::istringstream in(text);
        program = P4ParserDriver::parse(in, "test.p4");
        if (program == nullptr) return;
        // Comes first because it yields a new tree: the maps filled below must refer to the nodes
        // of that tree. It also adds the accept state that the parser test looks up.
        program = program->apply(*new AddBuiltinStates());
        // References are resolved before the declarations are typed, since the typing step reads
        // `refMap`, and the write-set walk needs both maps.
        program->apply(*new ResolveReferences(&refMap));
        program->apply(*new TypeDeclarations(&refMap, &typeMap));
        all = new AllDefinitions(&refMap, &typeMap);
        ComputeWriteSet cws(all, &refMap, &typeMap);
        // Each top-level object is walked separately, but all of them record into the same `all`.
        for (const auto* object : program->objects) object->apply(cws);
    }
    // Goes by type first and name second, so an object of another type with the same name is
    // passed over. Returns null when there is no match.
    template <class T>
    const T* object(const char* name) const {
        for (const auto* o : program->objects)
            if (const auto* t = o->to<T>())
                if (t->getName().name == name) return t;
        return nullptr;
    }
    // Counts from 0 over the assignments of the whole program, actions included, and walks the
    // tree again on each call. An index out of range throws from `at`.
    const IR::Statement* assignment(int index) const {
        FindStatements find;
        program->apply(find);
        return find.statements.at(index);
    }
    /// The writers of the whole storage of `decl` at `point`.
    const ProgramPoints* writers(const ProgramPoint& point, const IR::IDeclaration* decl) {
        const StorageLocation* loc = all->storageMap.getStorage(decl);
        EXPECT_NE(loc, nullptr);
        // The set covers everything stored for the declaration, so for a header it mixes the
        // writers of its fields and of its validity bit. Use `getDefinition` on a single location
        // to tell them apart.
        return all->getDefinitions(point)->getPoints(LocationSet(loc));
    }
};

// Looks only at the direct components of a body, not into nested blocks, and returns null when the
// name is not declared there.
const IR::IDeclaration* localNamed(const IR::IndexedVector<IR::StatOrDecl>& components,
                                   const char* name) {
    for (const auto* c : components)
        if (const auto* d = c->to<IR::Declaration_Variable>())
            if (d->name.name == name) return d;
    return nullptr;
}

TEST(ComputeWriteSet, FunctionJoinsReturnPaths) {
    Diagnostics diagnostics;
    Analysed a(R"(bit<8> f(in bit<8> a, out bit<8> b) {
    bit<8> x;
    if (a == 0) { x = 1; return x; }
    x = 2;
    b = x;
    return x;
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* f = a.object<IR::Function>("f");
    ASSERT_NE(f, nullptr);
    const auto* x = localNamed(f->body->components, "x");
    const auto* b = f->type->parameters->parameters.getDeclaration<IR::Parameter>("b"_cs);
    const auto* pa = f->type->parameters->parameters.getDeclaration<IR::Parameter>("a"_cs);
    ProgramPoint entry(f);
    // Before the body runs, the local x and the out parameter b have no value, which is recorded
    // as the point before start. The in parameter a has one from the caller, so its writer is the
    // function entry itself.
    EXPECT_TRUE(a.writers(entry, x)->containsBeforeStart());
    EXPECT_TRUE(a.writers(entry, b)->containsBeforeStart());
    EXPECT_TRUE(a.writers(entry, pa)->contains(entry));

    // A null node after the entry stands for the end of the function, where the states of all
    // returns are joined.
    ProgramPoint end(entry, nullptr);
    const ProgramPoints* xAtEnd = a.writers(end, x);
    // The return under `a == 0` brings x = 1 and the last return brings x = 2. The early return
    // must not be lost when the walk goes on past it.
    EXPECT_EQ(xAtEnd->size(), 2u);
    EXPECT_TRUE(xAtEnd->contains(ProgramPoint(a.assignment(0))));  // x = 1
    EXPECT_TRUE(xAtEnd->contains(ProgramPoint(a.assignment(1))));  // x = 2
    const ProgramPoints* bAtEnd = a.writers(end, b);
    EXPECT_TRUE(bAtEnd->containsBeforeStart());  // the early return leaves b unset
    // Index 2 is b = x, since the return statements are not counted.
    EXPECT_TRUE(bAtEnd->contains(ProgramPoint(a.assignment(2))));
    // Code after a return is unreachable, yet the end of the function is not, because both returns
    // lead to it.
    EXPECT_FALSE(a.all->getDefinitions(end)->isUnreachable());
}

TEST(ComputeWriteSet, ControlEndJoinsExitPaths) {
    Diagnostics diagnostics;
    Analysed a(R"(control c(inout bit<8> y) {
    apply {
        if (y == 1) { y = 2; exit; y = 4; }
        y = 3;
    }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* c = a.object<IR::P4Control>("c");
    const auto* y = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("y"_cs);
    // The variables are named after the value assigned. In source order the values are 2, 4 and 3,
    // hence indexes 0, 1 and 2.
    const auto* y2 = a.assignment(0);
    const auto* y4 = a.assignment(1);
    const auto* y3 = a.assignment(2);
    // After the exit, statements record unreachable definitions and are not walked.
    EXPECT_TRUE(a.all->getDefinitions(ProgramPoint(y4))->isUnreachable());
    const ProgramPoints* atEnd = a.writers(ProgramPoint(c->body), y);
    // With y == 1 the exit path ends with y = 2, and otherwise the body ends with y = 3. The value
    // from entry is overwritten on both paths, and y = 4 is never reached.
    EXPECT_EQ(atEnd->size(), 2u);
    EXPECT_TRUE(atEnd->contains(ProgramPoint(y2)));
    EXPECT_TRUE(atEnd->contains(ProgramPoint(y3)));
}

TEST(ComputeWriteSet, ParserStatesPropagateUntilStable) {
    Diagnostics diagnostics;
    Analysed a(R"(parser p(inout bit<8> x) {
    state start { x = 1; transition a; }
    state a { x = x + 1; transition select(x) { 1: a; 2: a; default: accept; } }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* p = a.object<IR::P4Parser>("p");
    const auto* x = p->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("x"_cs);
    const auto* start = p->states.getDeclaration<IR::ParserState>("start"_cs);
    const auto* stateA = p->states.getDeclaration<IR::ParserState>("a"_cs);
    const auto* accept = p->states.getDeclaration<IR::ParserState>("accept"_cs);
    // A statement in a parser state is recorded with the state in front, so its point has two
    // parts; a bare statement point would not match.
    ProgramPoint inStart(ProgramPoint(start), a.assignment(0));
    ProgramPoint inA(ProgramPoint(stateA), a.assignment(1));
    const ProgramPoints* atA = a.writers(ProgramPoint(stateA), x);
    // The point of a state holds what reaches its entry. State a is entered from start with x = 1
    // and from itself with x = x + 1; the second writer is known only after a has been analysed
    // once, so a has to be visited again.
    EXPECT_EQ(atA->size(), 2u);
    EXPECT_TRUE(atA->contains(inStart));
    EXPECT_TRUE(atA->contains(inA));
    const ProgramPoints* atAccept = a.writers(ProgramPoint(accept), x);
    // accept is entered only from a, which writes x each time, so the write in start no longer
    // reaches it.
    EXPECT_EQ(atAccept->size(), 1u);
    EXPECT_TRUE(atAccept->contains(inA));
}

TEST(ComputeWriteSet, LeftValuesAndIndexing) {
    Diagnostics diagnostics;
    Analysed a(R"(control c(inout bit<8> y, in bit<8> z) {
    apply {
        y = z;
        y[3:0] = 1;
    }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    const auto* c = a.object<IR::P4Control>("c");
    const auto* y = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("y"_cs);
    const auto* z = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("z"_cs);
    // A slice writes its whole base; the read of z writes nothing.
    const ProgramPoints* yAtEnd = a.writers(ProgramPoint(c->body), y);
    // The slice covers bits 3 to 0 only, yet y = z is dropped as a writer, because definitions are
    // kept for y as a whole and not for each bit.
    EXPECT_EQ(yAtEnd->size(), 1u);
    EXPECT_TRUE(yAtEnd->contains(ProgramPoint(a.assignment(1))));
    // Parameters with a value on entry have the control itself as their writer, and z still has it
    // at the end.
    EXPECT_TRUE(a.writers(ProgramPoint(c->body), z)->contains(ProgramPoint(c)));
}

TEST(ComputeWriteSet, ActionStorageStaysInsideTheAction) {
    Diagnostics diagnostics;
    Analysed a(R"(control c(inout bit<8> y, in bit<8> z) {
    action one(bit<8> d) { y = d; }
    action two(bit<8> e) { bit<8> l = e; y = l; }
    table t { actions = { one(); two(); } }
    apply {
        if (z == 0) { t.apply(); }
        one(z);
    }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* c = a.object<IR::P4Control>("c");
    const auto& body = c->body->components;
    // Only y and z are defined at every point of the body: the parameters
    // and locals of the actions analysed before a point are not.
    const size_t outside = a.all->getDefinitions(ProgramPoint(c))->size();
    // The two are y and z, each a single location. The sizes below must not grow by d, e or l.
    EXPECT_EQ(outside, 2u);
    // The first statement reaches both actions through the table, the second calls one of them
    // directly, so both ways of leaving an action are covered.
    EXPECT_EQ(a.all->getDefinitions(ProgramPoint(body.at(0)))->size(), outside);
    EXPECT_EQ(a.all->getDefinitions(ProgramPoint(body.at(1)))->size(), outside);
    EXPECT_EQ(a.all->getDefinitions(ProgramPoint(c->body))->size(), outside);
}

TEST(ComputeWriteSet, CallsOfBuiltInsActionsAndTables) {
    Diagnostics diagnostics;
    Analysed a(R"(header H { bit<8> f; }
control c(inout H h, inout bit<8> y) {
    action one() { y = 1; }
    action two() { }
    table t { actions = { one(); two(); } }
    apply {
        h.setValid();
        h.f = 2;
        t.apply();
        one();
    }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* c = a.object<IR::P4Control>("c");
    const auto* h = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("h"_cs);
    const auto* y = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("y"_cs);
    const auto& body = c->body->components;
    // These indexes count every statement of the apply body, unlike those of `assignment`, which
    // count only assignments but over the whole program. That is why y = 1 in the action is
    // assignment 0 and h.f = 2 is not.
    const auto* setValid = body.at(0);
    const auto* tableApply = body.at(2)->checkedTo<IR::MethodCallStatement>();
    const auto* actionCall = body.at(3)->checkedTo<IR::MethodCallStatement>();
    const auto* yOne = a.assignment(0);

    // setValid writes only the validity bit.
    const auto* hLoc = a.all->storageMap.getStorage(h)->to<StructLocation>();
    const auto* valid = hLoc->getField(StorageFactory::validFieldName)->to<BaseLocation>();
    const auto* field = hLoc->getField("f"_cs)->to<BaseLocation>();
    // The point of a statement gives the definitions after it has run. Here f therefore still has
    // its value from the control entry.
    const Definitions* afterValid = a.all->getDefinitions(ProgramPoint(setValid));
    EXPECT_TRUE(afterValid->getDefinition(valid)->contains(ProgramPoint(setValid)));
    EXPECT_TRUE(afterValid->getDefinition(field)->contains(ProgramPoint(c)));

    // The table's actions are analysed under the apply call; y is written by
    // one action and kept by the other.
    const ProgramPoints* yAfterTable = a.writers(ProgramPoint(tableApply), y);
    EXPECT_EQ(yAfterTable->size(), 2u);
    EXPECT_TRUE(yAfterTable->contains(ProgramPoint(c)));
    bool viaTableSeen = false;
    for (const auto& point : *yAfterTable)
        if (point.depth() == 3 && point.last() == yOne) viaTableSeen = true;
    EXPECT_TRUE(viaTableSeen);

    // A direct action call: y is written at the action's statement under the call.
    const ProgramPoints* yAfterCall = a.writers(ProgramPoint(actionCall), y);
    EXPECT_EQ(yAfterCall->size(), 1u);
    // The chain starts with the call expression, not with the statement around it. It has two
    // parts, against three for the same assignment reached through the table.
    EXPECT_TRUE(yAfterCall->contains(ProgramPoint(ProgramPoint(actionCall->methodCall), yOne)));
}

TEST(ComputeWriteSet, ForLoopConditionSeesEveryIteration) {
    Diagnostics diagnostics;
    Analysed a(R"(control c(inout bit<8> y, in bit<8> z) {
    apply {
        for (bit<8> i = 0; i < z; i = i + 1) {
            if (z == 3) { y = 4; break; }
            y = i;
        }
    }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* c = a.object<IR::P4Control>("c");
    const auto* y = c->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("y"_cs);
    const auto* loop = c->body->components.at(0)->checkedTo<IR::ForStatement>();
    FindStatements find;
    a.program->apply(find);
    const IR::Statement* yFour = nullptr;
    const IR::Statement* yI = nullptr;
    for (const auto* s : find.statements) {
        const auto* assignment = s->to<IR::AssignmentStatement>();
        // The update of i is an assignment as well, so the writes to y are picked by their left
        // side and not by index. Of those two, y = 4 has a constant on its right and y = i has
        // not.
        if (assignment->left->toString() != "y") continue;
        (assignment->right->is<IR::Constant>() ? yFour : yI) = s;
    }
    ASSERT_NE(yI, nullptr);
    const ProgramPoints* atCondition = a.writers(ProgramPoint(loop->condition), y);
    // The condition is reached from before the loop and from the end of the body, where y = i was
    // the last write. y = 4 is followed by a break, which leaves without testing the condition
    // again.
    EXPECT_EQ(atCondition->size(), 2u);
    EXPECT_TRUE(atCondition->contains(ProgramPoint(c)));
    EXPECT_TRUE(atCondition->contains(ProgramPoint(yI)));
    const ProgramPoints* afterLoop = a.writers(ProgramPoint(loop), y);
    // Entry counts because the loop may run zero times, as with z == 0.
    EXPECT_EQ(afterLoop->size(), 3u);  // before, in the body, and the break path
    EXPECT_TRUE(afterLoop->contains(ProgramPoint(yFour)));
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

TEST(ComputeWriteSet, AbstractMethodReanalysedInALoopingStateReplacesItsEnd) {
    Diagnostics diagnostics;
    Analysed a(R"(extern E { E(); abstract void f(inout bit<8> x); }
parser p(inout bit<8> y) {
    E() e = { void f(inout bit<8> x) { x = 1; } };
    state start { e.f(y); transition select(y) { 1: start; default: accept; } }
})");
    ASSERT_NE(a.all, nullptr) << diagnostics.text();
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    const auto* parser = a.object<IR::P4Parser>("p");
    const auto* y = parser->getApplyParameters()->parameters.getDeclaration<IR::Parameter>("y"_cs);
    const auto* start = parser->states.getDeclaration<IR::ParserState>("start"_cs);
    const auto* call = start->components.at(0)->checkedTo<IR::MethodCallStatement>();
    const auto* impl = a.assignment(0);
    // The implementation ran under the call, and the call's inout argument
    // is its write set.
    const ProgramPoints* after = a.writers(ProgramPoint(ProgramPoint(start), call), y);
    // The state can return to itself, so the call is reached with the entry value of y and with
    // its own earlier write. It replaces both, which leaves one writer.
    ASSERT_EQ(after->size(), 1u);
    EXPECT_TRUE(after->contains(ProgramPoint(ProgramPoint(start), call)));
    // The implementation's own statement was analysed with the call chain in front.
    ProgramPoint viaCall(ProgramPoint(ProgramPoint(start), call->methodCall), impl);
    // This chain has three parts: the state, the call expression and the assignment in the
    // implementation. The writer of y above is instead recorded at the call statement.
    EXPECT_TRUE(a.all->hasDefinitionsAt(viaCall));
    // And once on its own, at the parser's entry.
    EXPECT_TRUE(a.all->hasDefinitionsAt(ProgramPoint(impl)));
}

}  // namespace
}  // namespace P4::Test
