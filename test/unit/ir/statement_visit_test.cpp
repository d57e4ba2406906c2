// Child visiting of the statements that split or repeat the flow: what an
// ordinary visitor meets, in which order, and how a control-flow visitor's
// states travel through branches, loops, break and continue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::IR {
namespace {

const PathExpression* pathTo(cstring name) {
    return new PathExpression(new Type_Unknown(), new Path(ID(name), false));
}

// A statement that names itself, so that a walk can be followed.
const Statement* stmt(cstring name) {
    return new MethodCallStatement(new MethodCallExpression(
        new Type_Unknown(), pathTo(name), new Vector<Type>(), new Vector<Argument>()));
}

/// The names of the paths met, in visiting order.
class PathOrder : public Inspector {
 public:
    std::vector<std::string> seen;
    bool preorder(const Path* p) override {
        seen.push_back(p->name.name.string());
        return true;
    }
};

std::vector<std::string> order(const Node* node) {
    PathOrder walk;
    node->apply(walk);
    return walk.seen;
}

using Names = std::vector<std::string>;

const Vector<Expression>* exprs(std::initializer_list<const Expression*> list) {
    auto* result = new Vector<Expression>();
    for (const Expression* e : list) result->push_back(e);
    return result;
}

TEST(SplitVisits, OrdinaryVisitorSeesEachBranchOnceInOrder) {
    IndexedVector<StatOrDecl> init, updates;
    init.push_back(stmt("init"_cs));
    updates.push_back(stmt("update"_cs));
    Vector<SwitchCase> cases;
    cases.push_back(new SwitchCase(pathTo("label1"), new BlockStatement({stmt("case1"_cs)})));
    cases.push_back(new SwitchCase(pathTo("label2"), nullptr));
    const auto* decl =
        new Declaration_Variable(ID("i"), Vector<Annotation>(), new Type_Unknown(), nullptr);
    struct Case {
        const char* what;
        const Node* node;
        Names expected;
    } cases_[] = {
        {"if", new IfStatement(pathTo("c"), stmt("then"_cs), stmt("else"_cs)),
         {"c", "then", "else"}},
        {"if without else", new IfStatement(pathTo("c"), stmt("then"_cs), nullptr),
         {"c", "then"}},
        {"switch", new SwitchStatement(pathTo("e"), cases), {"e", "label1", "case1", "label2"}},
        {"switch without cases", new SwitchStatement(pathTo("e"), Vector<SwitchCase>()), {"e"}},
        {"for",
         new ForStatement(Vector<Annotation>(), init, pathTo("cond"), updates, stmt("body"_cs)),
         {"init", "cond", "body", "update"}},
        // Visited as annotations, decl, collection, ref, body.
        {"for in",
         new ForInStatement(Util::SourceInfo(), Vector<Annotation>(), decl, pathTo("range"),
                            stmt("body"_cs)),
         {"range", "i", "body"}},
        {"break", new BreakStatement(), {}},
        {"continue", new ContinueStatement(), {}},
        {"P4_14 if",
         new If(new Type_Unknown(), pathTo("p"),
                exprs({pathTo("t")}), exprs({pathTo("f")})),
         {"p", "t", "f"}},
    };
    for (const auto& c : cases_) EXPECT_EQ(order(c.node), c.expected) << c.what;
}

/// A flow state: the paths met on the way, as a set of names. Branches are
/// merged by union; a loop stops when an iteration adds nothing.
class Reach : public Inspector, public ControlFlowVisitor {
 public:
    std::vector<std::string> state;
    int* visits;
    // A loop body is walked once per iteration.
    explicit Reach(int* visits) : visits(visits) { visitSharedOnce = false; }
    Reach* clone() const override { return new Reach(*this); }
    bool preorder(const Path* p) override {
        ++*visits;
        add(p->name.name.string());
        return true;
    }
    void add(const std::string& name) {
        for (const auto& s : state)
            if (s == name) return;
        state.push_back(name);
    }
    void flow_merge(Visitor& other) override {
        for (const auto& s : dynamic_cast<Reach&>(other).state) add(s);
        unreachable = unreachable && dynamic_cast<Reach&>(other).unreachable;
    }
    void flow_copy(ControlFlowVisitor& other) override {
        state = dynamic_cast<Reach&>(other).state;
        unreachable = other.unreachable;
    }
    bool operator==(const ControlFlowVisitor& other) const override {
        const auto& o = dynamic_cast<const Reach&>(other);
        if (o.state.size() != state.size()) return false;
        for (const auto& s : o.state) {
            bool found = false;
            for (const auto& t : state) found = found || s == t;
            if (!found) return false;
        }
        return true;
    }
};

TEST(SplitVisits, BranchesStartFromTheSameStateAndMerge) {
    int visits = 0;
    Reach walk(&visits);
    IfStatement(pathTo("c"), stmt("then"_cs), stmt("else"_cs)).apply(walk);
    EXPECT_EQ(walk.state, (Names{"c", "then", "else"}));
}

TEST(LoopVisits, RunToAFixedPointAndCollectBreaks) {
    IndexedVector<StatOrDecl> none;
    // for (; cond; ) { if (b) break; x }
    IndexedVector<StatOrDecl> components;
    components.push_back(new IfStatement(pathTo("b"), new BreakStatement(), nullptr));
    components.push_back(stmt("x"_cs));
    const auto* body = new BlockStatement(Vector<Annotation>(), components);
    int visits = 0;
    Reach walk(&visits);
    ForStatement(Vector<Annotation>(), none, pathTo("cond"), none, body).apply(walk);
    EXPECT_EQ(walk.state, (Names{"cond", "b", "x"}));
    // The second iteration adds nothing: the loop stops after it.
    EXPECT_EQ(visits, 6);
    EXPECT_FALSE(walk.unreachable);
}

TEST(LoopVisits, BreakOutsideALoopMarksTheFlowUnreachable) {
    int visits = 0;
    Reach walk(&visits);
    BreakStatement().apply(walk);
    EXPECT_TRUE(walk.unreachable);
    EXPECT_TRUE(walk.check_global("-BREAK-"_cs));
    EXPECT_FALSE(walk.check_global("-CONTINUE-"_cs));
}

/// Replaces the expression of each key element by the vector `by`.
class SplitKeys : public Transform {
 public:
    const Vector<Expression>* by;
    explicit SplitKeys(const Vector<Expression>* by) : by(by) {}
    const Node* preorder(PathExpression* e) override {
        if (e->path->name.name == "k") return by;
        return e;
    }
    const Node* preorder(KeyElement* k) override { return k->transform_visit(*this); }
};

TEST(KeyElement, TransformVisitSplitsAnElement) {
    const auto* match = pathTo("exact");
    Vector<KeyElement> elements;
    elements.push_back(new KeyElement(pathTo("k"), match, Vector<Annotation>()));
    const auto* key = new Key(elements);
    const auto* three = exprs({pathTo("a"), pathTo("b"), pathTo("c")});
    SplitKeys split(three);
    const auto* result = key->apply(split)->to<Key>();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->keyElements.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(result->keyElements.at(i)->expression, three->at(i));
        EXPECT_EQ(result->keyElements.at(i)->matchType, match);
    }
    // An element whose expression is kept stays as it is.
    SplitKeys keep(three);
    Vector<KeyElement> other;
    other.push_back(new KeyElement(pathTo("x"), match, Vector<Annotation>()));
    const auto* unchanged = new Key(other);
    EXPECT_EQ(unchanged->apply(keep), unchanged);
}

}  // namespace
}  // namespace P4::IR
