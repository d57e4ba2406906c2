// The walks of the three visiting kinds over small hand-built trees: order,
// context, shared nodes, loops in the IR, change tracking, replacing and
// splicing; then control-flow visiting: splits, loops, break, join points.

#include "ir/visitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/error_catalog.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

// Builds small IR trees by hand, walks them with tiny visitor subclasses and checks what those
// visitors recorded. Each probe writes to its own public fields (logs, counters, pointers), and
// its test compares them with a traced expectation after `apply` returns. Pointer comparison
// carries much of the meaning: a result equal to the root means nothing was copied, a different
// one means a rewrite. The flow-sensitive probes are also cloned during a walk, so what must
// outlive a clone sits behind shared pointers, while the state that belongs to one flow is held by
// value.
const PathExpression* var(const char* name) { return new PathExpression(new Path(ID(name))); }
const Constant* num(int value) { return new Constant(value, 10); }
const Statement* assign(const char* name, int value) {
    return new AssignmentStatement(var(name), num(value));
}
std::string nameOf(const PathExpression* p) { return p->path->name.name.string(); }

// -- Inspector ----------------------------------------------------------------

class Recorder : public Inspector {
 public:
    std::vector<std::string> log;
    // Being declared for Expression, this catches each expression class in the trees below, while
    // statements leave no entry. An entry is the word "pre", the variable's name or else the class
    // name, the node's own depth, and the field of the parent it hangs from. In x + -y the
    // variable y gives "pre y 3 expr".
    bool preorder(const Expression* e) override {
        std::string what = e->node_type_name().string();
        if (const auto* p = e->to<PathExpression>()) what = nameOf(p);
        // getContext() describes the parent and is null at the root of a walk, hence the guard and
        // the "-" in the entry. getChildContext() describes the node being visited, so its depth
        // starts at 1 for the root.
        const char* child = getContext() ? getContext()->child_name : nullptr;
        log.push_back("pre " + what + " " + std::to_string(getChildContext()->depth) + " " +
                      (child ? child : "-"));
        return true;
    }
    // Unlike the preorder entry this one uses the class name for variables too, so x and y both
    // log "post PathExpression".
    void postorder(const Expression* e) override {
        log.push_back("post " + e->node_type_name().string());
    }
    void revisit(const Expression* e) override {
        log.push_back("revisit " + e->node_type_name().string());
    }
};

TEST(Inspector, VisitsInOrderWithContext) {
    const Expression* root = new Add(var("x"), new Neg(var("y")));
    Recorder r;
    EXPECT_EQ(root->apply(r), root);
    std::vector<std::string> expected = {
        "pre Add 1 -",        "pre x 2 left",      "post PathExpression", "pre Neg 2 right",
        "pre y 3 expr",       "post PathExpression", "post Neg",          "post Add"};
    EXPECT_EQ(r.log, expected);
    // The walk must take down every context it put up, or a later walk with the same visitor would
    // start as if it were inside this tree.
    EXPECT_EQ(r.ctxt, nullptr);
}

class ContextProbe : public Inspector {
 public:
    const Add* enclosingAdd = nullptr;
    const Neg* enclosingNeg = nullptr;
    // Starts at -1, which no child index can be, so that a walk that never reached "y" is told
    // apart from y being child 0.
    int childIndexOfY = -1;
    bool preorder(const PathExpression* p) override {
        if (nameOf(p) == "y") {
            // findContext looks outward through the ancestors for the nearest node of the class.
            // For y in x + -y the Neg is the parent and the Add is one step further out.
            enclosingAdd = findContext<Add>();
            enclosingNeg = findContext<Neg>();
            childIndexOfY = getContext()->child_index;
        }
        return true;
    }
};

TEST(Inspector, FindContextAndChildIndex) {
    const auto* neg = new Neg(var("y"));
    const auto* root = new Add(var("x"), neg);
    ContextProbe probe;
    root->apply(probe);
    EXPECT_EQ(probe.enclosingAdd, root);
    EXPECT_EQ(probe.enclosingNeg, neg);
    // The index counts within the direct parent only: y is the sole operand of the Neg and so has
    // index 0, although that Neg is the second operand of the addition.
    EXPECT_EQ(probe.childIndexOfY, 0);
}

// Counts first visits and repeat arrivals at variables. `request` lets the preorder override the
// visitor-wide visitSharedOnce for the node it is handling.
class SharedCounter : public Inspector {
 public:
    int pre = 0, revisits = 0;
    enum { None, Once, Again } request = None;
    bool preorder(const PathExpression*) override {
        ++pre;
        if (request == Once) visitOnce();
        if (request == Again) visitAgain();
        return true;
    }
    void revisit(const PathExpression*) override { ++revisits; }
};

TEST(Inspector, SharedNodeVisitedOnceOrAgain) {
    // The tree s + s reaches the one node s twice, so pre and revisits add up to 2 in each row.
    // The first two rows use the visitor's own setting; in the last two the call made from the
    // preorder wins over the opposite setting.
    struct Case {
        bool sharedOnce;
        int request;
        int pre, revisits;
    } cases[] = {
        {true, SharedCounter::None, 1, 1},
        {false, SharedCounter::None, 2, 0},
        {false, SharedCounter::Once, 1, 1},
        {true, SharedCounter::Again, 2, 0},
    };
    for (const Case& c : cases) {
        const Expression* shared = var("s");
        const Expression* root = new Add(shared, shared);
        SharedCounter v;
        v.visitSharedOnce = c.sharedOnce;
        // The enum has no name, so the table stores its values as int and decltype recovers the
        // type for the cast back.
        v.request = static_cast<decltype(v.request)>(c.request);
        root->apply(v);
        EXPECT_EQ(v.pre, c.pre) << c.sharedOnce << " " << c.request;
        EXPECT_EQ(v.revisits, c.revisits) << c.sharedOnce << " " << c.request;
    }
}

// Refuses to enter negations and otherwise logs as Recorder does. The overload declared here would
// hide the inherited preorder overloads from name lookup, which is why the using-declaration
// brings them back.
class SkipNeg : public Recorder {
 public:
    using Recorder::preorder;
    bool preorder(const Neg*) override { return false; }
};

// The same Neg is both operands. Its first arrival is refused, so neither y nor "post Neg" is
// logged, yet it still counts as visited: the second arrival is reported as a revisit instead of
// asking the preorder again.
TEST(Inspector, FalsePreorderSkipsChildrenAndPostorder) {
    const Expression* neg = new Neg(var("y"));
    const Expression* root = new Add(neg, neg);
    SkipNeg v;
    root->apply(v);
    std::vector<std::string> expected = {"pre Add 1 -", "revisit Neg", "post Add"};
    EXPECT_EQ(v.log, expected);
}

TEST(Inspector, LoopInTheIrIsReported) {
    // Held through a non-const pointer because a cycle can't be made in the constructors. The next
    // line closes it: the Add's right operand is a Neg whose operand is that same Add.
    auto* add = new Add(var("x"), var("y"));
    add->right = new Neg(add);
    Recorder v;
    try {
        add->apply(v);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("IR loop detected"), std::string::npos) << e.what();
    }
    // Leaving the walk by an exception must clear the context too, just as a normal return does.
    EXPECT_EQ(v.ctxt, nullptr);
}

class ByFamily : public Inspector {
 public:
    std::vector<std::string> log;
    // The handler of the closest base class is the one that runs. Equ and Add are binary
    // operations and stop here, without the Expression handler being called for them as well.
    bool preorder(const Operation_Binary* e) override {
        log.push_back("binary " + e->node_type_name().string());
        return true;
    }
    // Takes the expressions that are not binary operations, here the constants and the Neg.
    bool preorder(const Expression* e) override {
        log.push_back("expression " + e->node_type_name().string());
        return true;
    }
};

// The tree is (1 + 2) == -3. In preorder that gives Equ, Add, the two constants under the Add,
// then Neg and its constant.
TEST(Inspector, HandlersOfBaseClassesCatchDerivedOnes) {
    const Expression* root = new Equ(new Add(num(1), num(2)), new Neg(num(3)));
    ByFamily v;
    root->apply(v);
    std::vector<std::string> expected = {"binary Equ",          "binary Add",
                                         "expression Constant", "expression Constant",
                                         "expression Neg",      "expression Constant"};
    EXPECT_EQ(v.log, expected);
}

// -- subtrees no handler sees ----------------------------------------------------

class ConstantTally : public Inspector {
 public:
    int constants = 0;
    // The only handler is for Constant, so a walk may leave out a subtree that holds none without
    // changing the count.
    void postorder(const Constant*) override { ++constants; }
};

/// Acts on every node through its own apply_visitor.
class ArrivalCounter : public Inspector {
 public:
    int arrivals = 0;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override {
        // Null children also come through here and are not counted, to match CountAll. A shared
        // node counts at each arrival, not only at the first.
        if (n != nullptr) ++arrivals;
        return Inspector::apply_visitor(n, name);
    }
};

class RevisitCounter : public Inspector {
 public:
    int revisits = 0;
    // Declared for Node, so a repeat arrival at a node of any class is counted.
    void revisit(const IR::Node*) override { ++revisits; }
};

class Increment : public Transform {
 public:
    // Returns a fresh constant instead of editing the working copy it was given. Having a handler
    // for Constant alone, this visitor leaves subtrees without constants as they are.
    const IR::Node* postorder(Constant* c) override { return new Constant(c->value + 1, 10); }
};

/// Every arrival, the way a walk that visits shared nodes once makes them,
/// with no handler at all.
class CountAll : public Visitor {
    // Nodes whose children have been walked already. It belongs to the visitor object, so one
    // CountAll serves one walk: a second walk over the same tree would stop at its root.
    std::set<const IR::Node*> seen;

 public:
    int arrivals = 0;
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        if (n == nullptr) return n;
        ++arrivals;
        // insert().second is true only for a node not seen before, so a shared node's children are
        // walked once while each arrival at the node is counted. visit_children comes back through
        // this apply_visitor for each child.
        if (seen.insert(n).second) n->visit_children(*this, nullptr);
        return n;
    }
};

/// `out` is Increment's result on `root`, (shared * t) + (shared - -4):
/// the left side and `shared` kept, the constant one more.
void expectIncremented(const Add* out, const Add* root, const Expression* shared) {
    // A failed ASSERT returns from this helper only, and the calling test goes on with its next
    // statement. The check guards the dereferences that follow.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->left, root->left);
    const auto* sub = out->right->to<Sub>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->left, shared);
    // The constant under the negation was 4, so 5 shows that it was incremented exactly once.
    EXPECT_EQ(sub->right->to<Neg>()->expr->to<Constant>()->value, 5);
}

// The tree is (-s * t) + (-s - -4), with the node -s shared. Its only constant sits in the right
// operand of the subtraction, so the whole product holds nothing for ConstantTally or Increment to
// handle.
TEST(Visitor, SubtreesWithoutAHandledClassArePassedByAndNoOthers) {
    const Expression* shared = new Neg(var("s"));
    const Expression* constant = new Neg(num(4));
    const auto* root = new Add(new Mul(shared, var("t")), new Sub(shared, constant));

    ConstantTally constants;
    root->apply(constants);
    EXPECT_EQ(constants.constants, 1);

    CountAll all;
    root->apply(all);
    ArrivalCounter arrivals;
    root->apply(arrivals);
    // Compared with CountAll's own count, not with a fixed number, so the test doesn't depend on
    // which fields the IR classes hand to a visitor. An apply_visitor override could act on any
    // node, so no subtree may be passed by.
    EXPECT_EQ(arrivals.arrivals, all.arrivals);

    RevisitCounter revisits;
    root->apply(revisits);
    EXPECT_EQ(revisits.revisits, 1);  // the second arrival at `shared`

    Increment increment;
    expectIncremented(root->apply(increment)->to<Add>(), root, shared);

    // A node assigned other children forgets what its old ones held.
    auto* changing = new Add(var("x"), var("y"));
    // This first walk is needed: it lets the framework learn that the tree holds no constant.
    // Without it the second walk would have no outdated knowledge to get wrong.
    ConstantTally before;
    changing->apply(before);
    EXPECT_EQ(before.constants, 0);
    *changing = Add(num(1), num(2));
    ConstantTally after;
    changing->apply(after);
    EXPECT_EQ(after.constants, 2);
}

/// Counts the arrivals at its own apply_visitor, which hands each node on to
/// the framework's; with `OnlyLeavesAsIs` it says so.
template <bool OnlyLeavesAsIs>
class ArrivingIncrement : public Increment {
 public:
    int arrivals = 0;
    // Set in the constructor so that it holds before any walk begins. The two instantiations
    // differ in this flag alone, so a difference in arrivals can come from nothing else.
    ArrivingIncrement() { ownApplyOnlyLeavesAsIs = OnlyLeavesAsIs; }
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override {
        if (n != nullptr) ++arrivals;
        return Transform::apply_visitor(n, name);
    }
};

TEST(Transform, OwnApplyThatOnlyLeavesAsIsStillPassesSubtreesBy) {
    const Expression* shared = new Neg(var("s"));
    const auto* root = new Add(new Mul(shared, var("t")), new Sub(shared, new Neg(num(4))));
    CountAll all;
    root->apply(all);

    // An apply_visitor of its own may act on every node: each is reached.
    ArrivingIncrement<false> every;
    const auto* first = root->apply(every)->to<Add>();
    EXPECT_EQ(every.arrivals, all.arrivals);

    // One that only answers for some subtrees as left as they are still has
    // the subtrees without a constant passed by.
    ArrivingIncrement<true> some;
    const auto* second = root->apply(some)->to<Add>();
    // Only "fewer" is asked for, because the exact number depends on how the subtrees are passed
    // by. The product on the left, which holds no constant, is enough to make the count smaller.
    EXPECT_LT(some.arrivals, all.arrivals);

    // Passing subtrees by may change how many nodes are reached but never the result, so both
    // walks are held to the same expectation.
    expectIncremented(first, root, shared);
    expectIncremented(second, root, shared);
}

class NamedInspector : public Inspector {};

TEST(Visitor, NameIsDemangledClassNameOrGivenName) {
    NamedInspector v;
    EXPECT_STREQ(v.name(), "P4::(anonymous namespace)::NamedInspector");
    // On C strings EXPECT_EQ compares addresses, not characters: repeated calls have to hand back
    // the same stored name instead of building a new one.
    EXPECT_EQ(v.name(), v.name());
    NamedInspector w;
    w.setName("Mine");
    EXPECT_STREQ(w.name(), "Mine");
    // Null and text that isn't a mangled name are both accepted: the first gives a null cstring,
    // the second comes back unchanged.
    EXPECT_EQ(Visitor::demangle(nullptr), cstring());
    EXPECT_EQ(Visitor::demangle("not mangled"), cstring("not mangled"));
}

class WarningProbe : public Inspector {
 public:
    std::vector<bool> enabled;
    bool preorder(const PathExpression*) override {
        // Each variable adds two entries, first for "unused" and then for "uninitialized". The
        // assignment x = 1 has one variable, so the tests expect exactly two entries, with index 0
        // the warning that the annotation names.
        enabled.push_back(warning_enabled(ErrorType::WARN_UNUSED));
        enabled.push_back(warning_enabled(ErrorType::WARN_UNINITIALIZED));
        return true;
    }
};

// The annotation sits on the block and the question is asked at a variable further down, so the
// answer has to come from the enclosing nodes. Only the warning it names is silenced; the other
// stays on.
TEST(Visitor, NoWarnAnnotationSilencesOneWarningInside) {
    Vector<Expression> args;
    args.push_back(new StringLiteral(cstring("unused")));
    Vector<Annotation> annotations;
    annotations.push_back(new Annotation(Util::SourceInfo(), ID("noWarn"), args, false));
    IndexedVector<StatOrDecl> body;
    body.push_back(assign("x", 1));
    const Node* block = new BlockStatement(annotations, body);
    WarningProbe v;
    block->apply(v);
    ASSERT_EQ(v.enabled.size(), 2u);
    EXPECT_FALSE(v.enabled[0]);
    EXPECT_TRUE(v.enabled[1]);
    // With a null context there is no enclosing node that could carry an annotation, so the
    // warning is enabled.
    EXPECT_TRUE(Visitor::warning_enabled(nullptr, ErrorType::WARN_UNUSED));
}


TEST(Visitor, NoWarnWithoutOneStringIsAnError) {
    struct Case {
        const char* what;
        // A function, not a ready vector, so that each case builds its nodes inside the loop,
        // after its own compile context has been put in place.
        std::function<Vector<Expression>()> args;
    };
    const Case cases[] = {
        {"a number", [] { return Vector<Expression>(new Constant(1)); }},
        {"no argument", [] { return Vector<Expression>(); }},
        {"two strings",
         [] {
             Vector<Expression> two;
             two.push_back(new StringLiteral(cstring("unused")));
             two.push_back(new StringLiteral(cstring("unused")));
             return two;
         }},
    };
    for (const auto& c : cases) {
        // A new context for each case starts the error count at zero, so an error reported for one
        // row can't satisfy the check of the next.
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        std::ostringstream captured;
        // The error text goes to std::cerr, so its buffer is swapped for a string that the last
        // check of the loop can search.
        auto* saved = std::cerr.rdbuf(captured.rdbuf());
        Vector<Annotation> annotations;
        annotations.push_back(new Annotation(Util::SourceInfo(), ID("noWarn"), c.args(), false));
        IndexedVector<StatOrDecl> body;
        body.push_back(assign("x", 1));
        const Node* block = new BlockStatement(annotations, body);
        WarningProbe v;
        block->apply(v);
        // Put back before the first ASSERT. A failing ASSERT leaves the test at once and destroys
        // `captured`, and std::cerr must not still be writing to its buffer then.
        std::cerr.rdbuf(saved);
        // Reporting the error doesn't stop the walk: the variable is still visited and gives its
        // two entries.
        ASSERT_EQ(v.enabled.size(), 2u) << c.what;
        EXPECT_TRUE(v.enabled[0]) << c.what << ": matches nothing";
        EXPECT_GE(context.errorReporter().getErrorCount(), 1u) << c.what;
        EXPECT_NE(captured.str().find("should contain a string"), std::string::npos)
            << c.what << ": " << captured.str();
    }
}
// -- Modifier -----------------------------------------------------------------

class TimesTen : public Modifier {
 public:
    std::vector<std::pair<const Node*, const Node*>> revisits;
    // Edits in place, but what it edits is the walk's copy, which is why the tests can still find
    // the old value in the original tree.
    void postorder(Constant* c) override { c->value *= 10; }
    // Gets the node as it stands in the original tree together with what its first visit made of
    // it.
    void revisit(const Node* n, const Node* result) override { revisits.emplace_back(n, result); }
};

class Nothing : public Modifier {};

TEST(Modifier, UnchangedTreeIsReturnedItself) {
    const Expression* root = new Add(new Add(var("a"), var("b")), var("c"));
    Nothing v;
    EXPECT_EQ(root->apply(v), root);
}

// In (1 + x) + y only the 1 changes. The constant and the two additions above it are copied, while
// x and y are carried over as the same pointers. The original 1 must still be 1 afterwards, since
// other trees may share that node.
TEST(Modifier, ChangedLeafCopiesOnlyItsAncestors) {
    const auto* inner = new Add(num(1), var("x"));
    const auto* root = new Add(inner, var("y"));
    TimesTen v;
    const auto* result = root->apply(v)->to<Add>();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, root);
    const auto* newInner = result->left->to<Add>();
    EXPECT_NE(newInner, inner);
    EXPECT_EQ(newInner->left->to<Constant>()->value, 10);
    EXPECT_EQ(newInner->right, inner->right);
    EXPECT_EQ(result->right, root->right);
    EXPECT_EQ(inner->left->to<Constant>()->value, 1);
}

// Nothing has no handlers, so without alwaysClone the root itself would come back. Here even
// untouched leaves are new nodes, and equiv confirms that the copy has the same structure.
TEST(Modifier, AlwaysCloneCopiesEveryNode) {
    const auto* root = new Add(var("a"), var("b"));
    Nothing v;
    v.alwaysClone = true;
    const auto* result = root->apply(v)->to<Add>();
    EXPECT_NE(result, root);
    EXPECT_NE(result->left, root->left);
    EXPECT_NE(result->right, root->right);
    EXPECT_TRUE(result->equiv(*root));
}

TEST(Modifier, SharedNodeIsRewrittenOnce) {
    const Expression* shared = num(2);
    const auto* root = new Add(shared, shared);
    TimesTen v;
    const auto* result = root->apply(v)->to<Add>();
    // Sharing survives the rewrite: both operands were one node and become one new node. The value
    // is 20, not 200, because the constant was multiplied on the first arrival only.
    EXPECT_EQ(result->left, result->right);
    EXPECT_EQ(result->left->to<Constant>()->value, 20);
    ASSERT_EQ(v.revisits.size(), 1u);
    EXPECT_EQ(v.revisits[0].first, shared);
    EXPECT_EQ(v.revisits[0].second, result->left);

    TimesTen twice;
    // With the setting off each arrival rewrites its own copy, so the operands become two separate
    // nodes and nothing is reported as a revisit.
    twice.visitSharedOnce = false;
    const auto* result2 = root->apply(twice)->to<Add>();
    EXPECT_NE(result2->left, result2->right);
    EXPECT_TRUE(twice.revisits.empty());
}

// -- Transform ----------------------------------------------------------------

/// Rewrites by the name of each variable: "d" is deleted, "s" becomes the
/// two variables "s1" and "s2", "r" becomes the constant 7.
class Rewrite : public Transform {
 public:
    std::vector<std::string> seen;
    const Node* preorder(PathExpression* p) override {
        std::string n = nameOf(p);
        seen.push_back(n);
        // What is returned decides the node's fate: null removes it, a single node replaces it,
        // and a Vector is spliced into the enclosing vector element by element.
        if (n == "d") return nullptr;
        if (n == "r") return num(7);
        if (n == "s") {
            auto* both = new Vector<Expression>();
            both->push_back(var("s1"));
            both->push_back(var("s2"));
            return both;
        }
        return p;
    }
};

// Lists the elements as text, variables by name and constants by value. An element of another
// class is left out without a trace, so use it only on lists of these two.
std::vector<std::string> names(const Vector<Expression>* v) {
    std::vector<std::string> out;
    for (const Expression* e : *v) {
        if (const auto* p = e->to<PathExpression>())
            out.push_back(nameOf(p));
        else if (const auto* c = e->to<Constant>())
            out.push_back(c->value.str());
    }
    return out;
}

// Traced through a, d, s, r, b: a stays, d drops out, s turns into s1 and s2, r turns into 7 and b
// stays, which gives a, s1, s2, 7, b. The list shrinks by one and grows by one, so its length
// alone would prove nothing.
TEST(Transform, ReplacesRemovesAndSplicesVectorElements) {
    auto* list = new Vector<Expression>();
    for (const char* n : {"a", "d", "s", "r", "b"}) list->push_back(var(n));
    Rewrite t;
    const auto* result = list->apply(t);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(names(result), (std::vector<std::string>{"a", "s1", "s2", "7", "b"}));
    // A new node is visited (its copy's children are), but the elements
    // spliced from it are not visited again by the vector's walk.
    EXPECT_EQ(t.seen, (std::vector<std::string>{"a", "d", "s", "s1", "s2", "r", "b"}));
    // An element that didn't change is the same node as before, even though the vector around it
    // is new.
    EXPECT_EQ(result->at(0), list->at(0));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "d", "s", "r", "b"}));
}

TEST(Transform, UnchangedTreeIsReturnedItself) {
    const Expression* root = new Add(var("a"), new Neg(var("b")));
    Rewrite t;
    // The preorder returns the working copy it was handed. An unedited copy counts as no change,
    // so the original root comes back.
    EXPECT_EQ(root->apply(t), root);
}

TEST(Transform, ReplacementOfAnotherClassIsRejected) {
    class ToStatement : public Transform {
        // An operand of an Add has to be an Expression. The replacement is a statement, so the
        // walk must fail here and not store a node of the wrong class in the field.
        const Node* preorder(PathExpression*) override { return new EmptyStatement(); }
    } t;
    const Expression* root = new Add(var("a"), var("b"));
    try {
        root->apply(t);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("visitor returned non-Expression type"),
                  std::string::npos)
            << e.what();
    }
}

TEST(Transform, ReturningTheIncomingNodeIsALoop) {
    class Original : public Transform {
        // getOriginal() is the node whose visit is still under way. Returned as a replacement it
        // would have to be visited in turn, which is the same condition as a cycle in the tree.
        const Node* preorder(Neg*) override { return getOriginal(); }
    } t;
    const Expression* root = new Neg(var("a"));
    try {
        root->apply(t);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("IR loop detected "), std::string::npos) << e.what();
    }
}

class PruneAdd : public Transform {
 public:
    int paths = 0;
    bool prune_ = true;
    const Node* preorder(Add* a) override {
        // prune() is asked for during the preorder and keeps the walk out of this node's children,
        // although the node itself is returned and kept.
        if (prune_) prune();
        return a;
    }
    const Node* preorder(PathExpression* p) override {
        ++paths;
        return p;
    }
};

TEST(Transform, PruneSkipsChildren) {
    const Expression* root = new Neg(new Add(var("a"), var("b")));
    PruneAdd t;
    root->apply(t);
    EXPECT_EQ(t.paths, 0);
    t.prune_ = false;
    // The same visitor is used again with pruning off. `paths` is not reset between the walks, so
    // the 2 is the earlier 0 plus a and b.
    root->apply(t);
    EXPECT_EQ(t.paths, 2);
}

class OriginalProbe : public Transform {
 public:
    const Node* original = nullptr;
    const Node* working = nullptr;
    const Node* preorder(Neg* n) override {
        // The handler's argument is the working copy; getOriginal gives the node of the input
        // tree. Comparing node identities inside a Transform therefore needs getOriginal, not the
        // argument.
        original = getOriginal<Expression>();
        working = n;
        return n;
    }
};

TEST(Transform, GetOriginalGivesTheNodeAsReached) {
    const Expression* root = new Neg(var("a"));
    OriginalProbe t;
    root->apply(t);
    EXPECT_EQ(t.original, root);
    EXPECT_NE(t.working, root);
}

TEST(Transform, DeletedRootGivesNull) {
    class DeleteAll : public Transform {
        const Node* preorder(Expression*) override { return nullptr; }
    } t;
    const Expression* root = new Neg(var("a"));
    // The handler covers all expressions, so the root is removed first. There is no parent to take
    // it out of, so apply itself returns null, and callers that may delete the root have to allow
    // for that.
    EXPECT_EQ(root->apply(t), nullptr);
}

/// Answers for the variable "k" from its own apply_visitor, without a walk
/// (as a pass that knows a subtree already done would); rewrites the rest as
/// Rewrite does.
class KeepK : public Rewrite {
 public:
    const Node* apply_visitor(const Node* n, const char* name = nullptr) override {
        // Null children arrive here as well, hence the test before the cast. Going through
        // leftAsIs, not just returning n, also tells the walk that this child has been dealt with,
        // so that the parent's count of its children stays right.
        if (const auto* p = n ? n->to<PathExpression>() : nullptr; p && nameOf(p) == "k")
            return leftAsIs(n, name);
        return Rewrite::apply_visitor(n, name);
    }
};

TEST(Transform, ANodeAnsweredWithoutAWalkKeepsItsPlaceBesideRewrittenSiblings) {
    // Neither parent has a handler of its own, so it is walked without a copy
    // until a child changes: the kept child must still count as its first.
    const Expression* sum = new Add(var("k"), var("r"));
    KeepK t;
    const auto* add = sum->apply(t)->to<Add>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->left, sum->to<Add>()->left);
    EXPECT_TRUE(add->right->is<Constant>());

    auto* list = new Vector<Expression>();
    // Kept elements stand both before and after the replaced one: k, r, k, b must become k, 7, k,
    // b. A kept element that wasn't counted would shift the ones after it or lose one.
    for (const char* n : {"k", "r", "k", "b"}) list->push_back(var(n));
    KeepK again;
    const auto* result = list->apply(again);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(names(result), (std::vector<std::string>{"k", "7", "k", "b"}));
}

TEST(Transform, TypedApplyOfAnExpressionGivesAnExpression) {
    const Expression* root = var("r");
    Rewrite t;
    auto* result = root->apply(t);
    // Checks the static type at compile time. The root is a variable and the result a constant, so
    // the most that apply can promise is Expression, not the class of the root.
    static_assert(std::is_same_v<decltype(result), const Expression*>);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->is<Constant>());
}

TEST(Transform, TypedApplyOfAProgramGivesAProgram) {
    Vector<Node> objects;
    objects.push_back(var("a"));
    objects.push_back(var("r"));
    const auto* program = new P4Program(objects);
    Rewrite t;
    auto* result = program->apply(t);
    static_assert(std::is_same_v<decltype(result), const P4Program*>);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, program);
    ASSERT_EQ(result->objects.size(), 2u);
    EXPECT_EQ(result->objects.at(0), program->objects.at(0));
    // The second object was the variable "r" and is now the constant 7, so the rewrite also
    // reaches into a vector held as a field of the program.
    EXPECT_TRUE(result->objects.at(1)->is<Constant>());
}

/// Multiplies constants by ten and notes, per subtraction, the constant its
/// preorder found on the left: a shared child rewritten earlier in the walk
/// reaches a later parent's preorder already rewritten.
template <class Base>
class TenAndLook : public Base {
 public:
    std::vector<std::string> leftSeen;
    // Takes the subtraction as its preorder received it, so `left` may already be the result of an
    // earlier visit. A left operand that isn't a constant is noted as "?", which keeps one entry
    // for each subtraction.
    void note(const Sub* s) {
        const auto* c = s->left->to<Constant>();
        leftSeen.push_back(c ? c->value.str() : "?");
    }
};

class ModifierTenAndLook : public TenAndLook<Modifier> {
 public:
    bool preorder(Sub* s) override {
        note(s);
        return true;
    }
    void postorder(Constant* c) override { c->value *= 10; }
};

class TransformTenAndLook : public TenAndLook<Transform> {
 public:
    const Node* preorder(Sub* s) override {
        note(s);
        return s;
    }
    const Node* postorder(Constant* c) override {
        c->value *= 10;
        return c;
    }
};

TEST(Visitor, PreorderSeesSharedChildrenAlreadyRewritten) {
    const Expression* shared = num(2);
    // `seen` has one entry per subtraction in walk order. In 2 - y + (2 - x) with a shared 2, the
    // first subtraction sees 2, its child is then rewritten, and the second sees 20.
    struct Case {
        const char* what;
        const Expression* root;
        std::vector<std::string> seen;
    } cases[] = {
        // Nothing was rewritten before the subtraction: it sees its own child.
        {"first", new Sub(shared, var("x")), {"2"}},
        {"after a rewrite elsewhere", new Add(num(5), new Sub(shared, var("x"))), {"2"}},
        // The shared constant was rewritten under the first operand.
        {"after the shared child", new Add(shared, new Sub(shared, var("x"))), {"20"}},
        {"twice", new Add(new Sub(shared, var("y")), new Sub(shared, var("x"))), {"2", "20"}},
    };
    for (const auto& c : cases) {
        // Both visitors walk the same root, and all rows share one constant. That works only
        // because a walk leaves its input alone: if the Modifier changed the original 2, the later
        // expectations would all be off.
        ModifierTenAndLook m;
        c.root->apply(m);
        EXPECT_EQ(m.leftSeen, c.seen) << "Modifier " << c.what;
        TransformTenAndLook t;
        c.root->apply(t);
        EXPECT_EQ(t.leftSeen, c.seen) << "Transform " << c.what;
    }
}

/// Notes, at a variable, the first operand of the enclosing addition or the
/// first element of the enclosing list as its context shows it.
template <class Base>
class FirstSeen : public Base {
 public:
    std::vector<std::string> firstSeen;
    void note() {
        // The context's node is the parent as it stands at this moment, with the results of
        // earlier children in place. The variable must not be the root of the walk, where there
        // would be no context. `this->` is required because Base depends on the template
        // parameter.
        const Node* parent = this->getContext()->node;
        const Expression* first = nullptr;
        // Under a parent that is neither an addition nor a list `first` stays null and nothing is
        // noted. The list can't be empty here, since the variable being visited is one of its
        // elements.
        if (const auto* add = parent->to<Add>()) first = add->left;
        if (const auto* list = parent->to<Vector<Expression>>()) first = list->at(0);
        if (const auto* c = first ? first->to<Constant>() : nullptr)
            firstSeen.push_back(c->value.str());
        else if (const auto* v = first ? first->to<PathExpression>() : nullptr)
            firstSeen.push_back(nameOf(v));
    }
};

/// Replaces the variable "a" by the constant 7 and notes the others. The
/// visitor has no handler for additions or lists.
class SevenForA : public FirstSeen<Transform> {
 public:
    const Node* preorder(PathExpression* p) override {
        // Returns before note(), so the replaced variable itself leaves no entry. A list of three
        // that starts with "a" therefore gives two entries.
        if (nameOf(p) == "a") return num(7);
        note();
        return p;
    }
};

/// The same for a walk that edits in place: constants are multiplied by ten.
class TenTimesAndLook : public FirstSeen<Modifier> {
 public:
    bool preorder(PathExpression*) override {
        note();
        return true;
    }
    // The constant standing in for "a" is handled here and makes no entry either, which lets both
    // visitors share one table of expectations.
    void postorder(Constant* c) override { c->value *= 10; }
};

TEST(Visitor, LaterChildrenSeeTheResultsOfEarlierOnesInTheirParent) {
    // "a" stands for the constant 1 in the walk that edits in place.
    auto leaf = [](bool constants, const char* name) -> const Expression* {
        if (constants && std::string(name) == "a") return num(1);
        return var(name);
    };
    auto list = [&](bool constants, std::initializer_list<const char*> names) {
        auto* v = new Vector<Expression>();
        for (const char* n : names) v->push_back(leaf(constants, n));
        return v;
    };
    auto add = [&](bool constants, const char* left, const char* right) {
        return new Add(leaf(constants, left), var(right));
    };
    struct Case {
        const char* what;
        // Builds a fresh tree for either walk: true puts the constant 1 in the place of "a" for
        // the Modifier, false keeps the variable for the Transform.
        std::function<const Node*(bool)> root;
        std::vector<std::string> seen;
        bool changed;
    } cases[] = {
        {"addition, first operand replaced", [&](bool k) { return add(k, "a", "b"); }, {"7"},
         true},
        {"addition, nothing replaced", [&](bool k) { return add(k, "c", "b"); }, {"c", "c"},
         false},
        {"short list", [&](bool k) { return list(k, {"a", "b", "c"}); }, {"7", "7"}, true},
        {"long list", [&](bool k) { return list(k, {"a", "b", "c", "d", "e", "f", "g"}); },
         {"7", "7", "7", "7", "7", "7"}, true},
        {"long list, nothing replaced", [&](bool k) { return list(k, {"x", "b", "c", "d", "e"}); },
         {"x", "x", "x", "x", "x"}, false},
    };
    for (const auto& c : cases) {
        for (bool inPlace : {false, true}) {
            std::string what = std::string(inPlace ? "Modifier, " : "Transform, ") + c.what;
            const Node* root = c.root(inPlace);
            // The text of the tree is taken before the walk and compared afterwards, to show that
            // the input wasn't edited even where the result differs.
            std::string before = root->toString().string();
            const Node* result = nullptr;
            std::vector<std::string> seen;
            if (inPlace) {
                TenTimesAndLook m;
                result = root->apply(m);
                seen = m.firstSeen;
            } else {
                SevenForA t;
                result = root->apply(t);
                seen = t.firstSeen;
            }
            auto expected = c.seen;
            // Editing in place, the first operand is ten times its constant.
            for (auto& e : expected)
                if (inPlace && e == "7") e = "10";
            EXPECT_EQ(seen, expected) << what;
            // A new root is wanted exactly when something changed. The rows with no "a" must give
            // the input itself back.
            EXPECT_EQ(result != root, c.changed) << what;
            EXPECT_EQ(root->toString().string(), before) << what << ": the original is kept";
            if (!c.changed) continue;
            const Node* first = nullptr;
            if (const auto* a = result->to<Add>()) first = a->left;
            if (const auto* v = result->to<Vector<Expression>>()) first = v->at(0);
            ASSERT_NE(first, nullptr) << what;
            EXPECT_TRUE(first->is<Constant>()) << what;
        }
    }
}

// -- walks inside walks --------------------------------------------------------

/// Counts its arrivals at constants; the first visit of a constant may run
/// another walk, from the preorder or from the postorder.
class ConstantCounter : public Inspector {
 public:
    int pre = 0, revisits = 0;
    std::function<void()> onPre, onPost;
    bool preorder(const Constant*) override {
        ++pre;
        // std::exchange empties the hook before it runs, so only the first constant visited starts
        // the inner walk. Later visits find an empty function and skip the call.
        if (auto hook = std::exchange(onPre, nullptr)) hook();
        return true;
    }
    void postorder(const Constant*) override {
        if (auto hook = std::exchange(onPost, nullptr)) hook();
    }
    void revisit(const Constant*) override { ++revisits; }
};

/// Multiplies every constant by ten, counting its arrivals as the counter.
class TimesTenEach : public Transform {
 public:
    int pre = 0, revisits = 0;
    std::function<void()> onPre, onPost;
    const Node* preorder(Constant* c) override {
        ++pre;
        if (auto hook = std::exchange(onPre, nullptr)) hook();
        return c;
    }
    const Node* postorder(Constant* c) override {
        // At this point the constant's visit is nearly over but its result hasn't been returned
        // yet, so the inner walk meets a node that the outer one has still not finished.
        if (auto hook = std::exchange(onPost, nullptr)) hook();
        return new Constant(c->value * 10, 10);
    }
    void revisit(const Constant*, const Node*) override { ++revisits; }
};

TEST(Visitor, WalksInsideWalksKeepTheirOwnRecordsOfSharedNodes) {
    // The shared constant is met twice by every walk; an inner walk over the
    // same nodes starts while the outer one is inside the constant's visit
    // or just after it, and either walk may be read-only or rewriting.
    struct Case {
        bool outerRewrites, innerRewrites, fromPostorder, innerOverAll;
    };
    std::vector<Case> cases;
    // Four yes-or-no choices give 16 combinations; the label prints them as four digits, so that a
    // failure names its case.
    for (bool outerRewrites : {false, true})
        for (bool innerRewrites : {false, true})
            for (bool fromPostorder : {false, true})
                for (bool innerOverAll : {false, true})
                    cases.push_back({outerRewrites, innerRewrites, fromPostorder, innerOverAll});
    for (const Case& c : cases) {
        std::string label = std::to_string(c.outerRewrites) + std::to_string(c.innerRewrites) +
                            std::to_string(c.fromPostorder) + std::to_string(c.innerOverAll);
        const Expression* shared = num(2);
        // The tree is (2 + 1) + 2 with one node for both 2s. The shared constant is the first leaf
        // reached, so the hook always fires during its visit, and the outer walk meets it again
        // only after the inner walk has ended.
        const auto* root = new Add(new Add(shared, num(1)), shared);
        const Node* innerRoot = c.innerOverAll ? static_cast<const Node*>(root) : shared;
        ConstantCounter innerCount;
        TimesTenEach innerTen;
        const Node* innerResult = nullptr;
        std::function<void()> inner = [&]() {
            if (c.innerRewrites)
                innerResult = innerRoot->apply(innerTen);
            else
                innerResult = innerRoot->apply(innerCount);
        };
        ConstantCounter outerCount;
        TimesTenEach outerTen;
        const Node* result = nullptr;
        if (c.outerRewrites) {
            (c.fromPostorder ? outerTen.onPost : outerTen.onPre) = inner;
            result = root->apply(outerTen);
        } else {
            (c.fromPostorder ? outerCount.onPost : outerCount.onPre) = inner;
            result = root->apply(outerCount);
        }
        // Outer: three constants, the shared one visited once and met again.
        int outerPre = c.outerRewrites ? outerTen.pre : outerCount.pre;
        int outerRevisits = c.outerRewrites ? outerTen.revisits : outerCount.revisits;
        EXPECT_EQ(outerPre, 2) << label;
        EXPECT_EQ(outerRevisits, 1) << label;
        int innerPre = c.innerRewrites ? innerTen.pre : innerCount.pre;
        int innerRevisits = c.innerRewrites ? innerTen.revisits : innerCount.revisits;
        // An inner walk over the whole tree sees the same as the outer one: two constants visited
        // and one revisit. Started at the shared constant alone it makes one visit and no revisit,
        // although the outer walk is already inside that node.
        EXPECT_EQ(innerPre, c.innerOverAll ? 2 : 1) << label;
        EXPECT_EQ(innerRevisits, c.innerOverAll ? 1 : 0) << label;
        // The trees walked are left as they were; each rewrite keeps the
        // shared constant shared.
        EXPECT_EQ(root->left->to<Add>()->left, shared) << label;
        for (const Node* r : {result, innerResult}) {
            const auto* sum = r->to<Add>();
            // Passes over results with nothing to compare: the lone constant from an inner walk
            // over `shared`, and the unchanged root that the read-only walks return.
            if (sum == nullptr || sum == root) continue;
            EXPECT_EQ(sum->left->to<Add>()->left, sum->right) << label;
            // Even when both walks multiply by ten the value is 20, not 200: each works on its own
            // copies and neither picks up the other's result.
            EXPECT_EQ(sum->right->to<Constant>()->value, 20) << label;
        }
        if (!c.outerRewrites) {
            EXPECT_EQ(result, root) << label;
        }
    }
}

// -- control-flow visiting ----------------------------------------------------

/// A flow-sensitive inspector whose state is the set of variables met so
/// far; each visit of a variable logs the state it arrived with.
class FlowNames : public Inspector, public ControlFlowVisitor {
 public:
    std::set<std::string> state;
    // Shared by all clones, so the entries of every flow end up in one log in visiting order.
    // `state` is a plain member and is copied, which keeps the flows apart.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> clones = std::make_shared<int>(0);
    std::shared_ptr<std::vector<int>> statementIndex = std::make_shared<std::vector<int>>();

    // One node may be reached by several flows with different states, so a repeat arrival has to
    // be a full visit and not just a revisit.
    FlowNames() { visitSharedOnce = false; }
    FlowNames* clone() const override {
        ++*clones;
        return new FlowNames(*this);
    }
    // Joins two flows by union: a name counts if either flow met it. The joined point is
    // unreachable only if both flows are.
    void flow_merge(Visitor& other) override {
        auto& o = dynamic_cast<FlowNames&>(other);
        state.insert(o.state.begin(), o.state.end());
        unreachable = unreachable && o.unreachable;
    }
    // Replaces this flow's state with the other's instead of joining them. The shared log and
    // counters are left alone.
    void flow_copy(ControlFlowVisitor& other) override {
        auto& o = dynamic_cast<FlowNames&>(other);
        state = o.state;
        unreachable = o.unreachable;
    }
    // Compares only what describes the flow. The log grows on each pass, so counting it as state
    // would keep a loop from ever finding two equal states.
    bool operator==(const ControlFlowVisitor& other) const override {
        const auto& o = dynamic_cast<const FlowNames&>(other);
        return state == o.state && unreachable == o.unreachable;
    }
    bool preorder(const PathExpression* p) override {
        // The entry is written before the variable joins the state, so it shows what was known on
        // arrival. Names come out sorted, as the set keeps them: "a:c" means that a was reached
        // with only c met.
        std::string s = nameOf(p) + ":";
        for (const auto& n : state) s += n;
        log->push_back(s);
        state.insert(nameOf(p));
        return true;
    }
    bool preorder(const AssignmentStatement*) override {
        statementIndex->push_back(getContext() ? getContext()->child_index : -1);
        return true;
    }
};

// Both branches start from {c}: the last entry is "b:c" and not "b:ac", so nothing leaks from one
// branch into the other. Two flows need only one clone, because the visitor walks one of them
// itself. The condition is child 0, so the branches are 1 and 2.
TEST(ControlFlow, IfBranchesStartFromTheStateAfterTheCondition) {
    const Node* root = new IfStatement(var("c"), assign("a", 1), assign("b", 1));
    FlowNames v;
    root->apply(v);
    EXPECT_EQ(*v.log, (std::vector<std::string>{"c:", "a:c", "b:c"}));
    EXPECT_EQ(v.state, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(*v.clones, 1);
    EXPECT_EQ(*v.statementIndex, (std::vector<int>{1, 2}));
}

TEST(ControlFlow, PlainVisitorVisitsBothBranchesItself) {
    const Node* root = new IfStatement(var("c"), assign("a", 1), assign("b", 1));
    class Plain : public Inspector {
     public:
        std::vector<int> index;
        bool preorder(const AssignmentStatement*) override {
            index.push_back(getContext()->child_index);
            return true;
        }
    } v;
    root->apply(v);
    EXPECT_EQ(v.index, (std::vector<int>{1, 2}));
}

TEST(ControlFlow, SwitchCasesAreMergedInOrder) {
    Vector<SwitchCase> cases;
    cases.push_back(new SwitchCase(var("l1"), new BlockStatement({assign("a", 1)})));
    cases.push_back(new SwitchCase(var("l2"), new BlockStatement({assign("b", 1)})));
    cases.push_back(new SwitchCase(var("l3"), new BlockStatement({assign("d", 1)})));
    const Node* root = new SwitchStatement(var("e"), cases);
    FlowNames v;
    // After e each case starts from {e}, and its label is visited before its body, hence "l1:e"
    // and then "a:el1". No case sees the names of another; they meet only in the merged state at
    // the end.
    root->apply(v);
    EXPECT_EQ(*v.log,
              (std::vector<std::string>{"e:", "l1:e", "a:el1", "l2:e", "b:el2", "l3:e", "d:el3"}));
    EXPECT_EQ(v.state, (std::set<std::string>{"a", "b", "d", "e", "l1", "l2", "l3"}));
    // No label is `default`: a third clone, which visits nothing, stands for
    // the value that matches no label.
    EXPECT_EQ(*v.clones, 3);

    cases.push_back(new SwitchCase(new DefaultExpression(), new BlockStatement({})));
    FlowNames withDefault;
    (new SwitchStatement(var("e"), cases))->apply(withDefault);
    // The default takes the place of the flow that matched nothing: four flows as before, one
    // walked by the visitor itself, so still three clones.
    EXPECT_EQ(*withDefault.clones, 3);
}

// What every path assigns: a merge keeps the names both flows have.
class MustNames : public FlowNames {
 public:
    // Needed again in each derived class. With the inherited clone the flows would be plain
    // FlowNames, and the cast in flow_merge below would throw.
    MustNames* clone() const override {
        ++*clones;
        return new MustNames(*this);
    }
    void flow_merge(Visitor& other) override {
        auto& o = dynamic_cast<MustNames&>(other);
        std::set<std::string> both;
        for (const auto& n : state)
            if (o.state.count(n) != 0) both.insert(n);
        state = both;
    }
};

// A value that matches no label runs no case, so what a case writes past a
// switch without `default` may not have been written.
TEST(ControlFlow, SwitchWithoutDefaultMayRunNoCase) {
    Vector<SwitchCase> cases;
    cases.push_back(new SwitchCase(var("l1"), new BlockStatement({assign("a", 1)})));
    MustNames v;
    (new SwitchStatement(var("e"), cases))->apply(v);
    // The flow that matches nothing has only e, so the intersection drops a and l1. With a default
    // that also assigns a, both flows have a and it survives, while l1 belongs to one flow and is
    // still dropped.
    EXPECT_EQ(v.state, (std::set<std::string>{"e"}));

    cases.push_back(new SwitchCase(new DefaultExpression(), new BlockStatement({assign("a", 2)})));
    MustNames withDefault;
    (new SwitchStatement(var("e"), cases))->apply(withDefault);
    EXPECT_EQ(withDefault.state, (std::set<std::string>{"a", "e"}));
}

TEST(ControlFlow, SelectCasesAndMuxArmsAreSplit) {
    Vector<Expression> keys;
    keys.push_back(var("k"));
    Vector<SelectCase> selectCases;
    selectCases.push_back(new SelectCase(var("v1"), var("s1")));
    selectCases.push_back(new SelectCase(var("v2"), var("s2")));
    const Node* select = new SelectExpression(new ListExpression(keys), selectCases);
    FlowNames v;
    select->apply(v);
    // The key is visited once, ahead of the split. Each case then starts from {k} and visits its
    // label before its target state, so s2 is reached with k and v2 but nothing from the first
    // case.
    EXPECT_EQ(*v.log, (std::vector<std::string>{"k:", "v1:k", "s1:kv1", "v2:k", "s2:kv2"}));
    EXPECT_EQ(v.state, (std::set<std::string>{"k", "s1", "s2", "v1", "v2"}));

    const Node* mux = new Mux(var("c"), var("a"), var("b"));
    FlowNames m;
    mux->apply(m);
    // The arms of a conditional expression behave like the branches of an if: b is reached with c
    // alone, not with a.
    EXPECT_EQ(*m.log, (std::vector<std::string>{"c:", "a:c", "b:c"}));
    EXPECT_EQ(m.state, (std::set<std::string>{"a", "b", "c"}));
}

TEST(ControlFlow, LoopRunsToAFixedPoint) {
    // The first pass starts from nothing and ends with {a, c}, which is news for the loop's start,
    // so a second pass runs from there. That one adds nothing, the state is stable and the loop is
    // left.
    const Node* loop = new ForStatement(var("c"), assign("a", 1));
    FlowNames v;
    loop->apply(v);
    // The body adds "a" in the first iteration only: two iterations.
    EXPECT_EQ(*v.log, (std::vector<std::string>{"c:", "a:c", "c:ac", "a:ac"}));
    EXPECT_EQ(v.state, (std::set<std::string>{"a", "c"}));
}

// Without flow tracking there is no state to settle, so the loop is walked like any other node.
// The variable a has depth 3 because the assignment lies between it and the loop, although
// Recorder logs no entry for statements.
TEST(ControlFlow, PlainVisitorSeesLoopChildrenOnce) {
    const Node* loop = new ForStatement(var("c"), assign("a", 1));
    Recorder r;
    loop->apply(r);
    std::vector<std::string> expected = {"pre c 2 condition",   "post PathExpression",
                                         "pre a 3 left",        "post PathExpression",
                                         "pre Constant 3 right", "post Constant"};
    EXPECT_EQ(r.log, expected);
}

class BreakProbe : public FlowNames {
 public:
    // Held by value, unlike `log`: what a clone notes stays in that clone, and the test reads only
    // the entries of the visitor it applied.
    std::vector<bool> breakStored;
    BreakProbe* clone() const override {
        ++*clones;
        return new BreakProbe(*this);
    }
    bool preorder(const PathExpression* p) override {
        breakStored.push_back(check_global("-BREAK-"_cs));
        return FlowNames::preorder(p);
    }
};

TEST(ControlFlow, BreakStateIsScopedToItsLoop) {
    IndexedVector<StatOrDecl> body;
    body.push_back(new BreakStatement());
    body.push_back(assign("a", 1));
    const Node* loop = new ForStatement(var("c"), new BlockStatement(body));
    BreakProbe v;
    // An entry made before the loop is set aside during it and back after.
    v.flow_merge_global_to("-BREAK-"_cs);
    EXPECT_TRUE(v.check_global("-BREAK-"_cs));
    loop->apply(v);
    EXPECT_TRUE(v.check_global("-BREAK-"_cs));
    EXPECT_FALSE(v.check_global("-CONTINUE-"_cs));
    // Inside: no entry at the condition of the first iteration, the break's
    // entry afterwards.
    ASSERT_GE(v.breakStored.size(), 2u);
    EXPECT_FALSE(v.breakStored[0]);
    EXPECT_TRUE(v.breakStored[1]);
    // The code after the break is unreachable, but the state stored at the break is joined in
    // where the loop ends, so what follows the loop can be reached again.
    EXPECT_FALSE(v.unreachable);
}

class SaveProbe : public FlowNames {
 public:
    SaveProbe* clone() const override { return new SaveProbe(*this); }
};

TEST(ControlFlow, SaveGlobalRestoresNamedStates) {
    SaveProbe v;
    cstring a = "A"_cs, b = "B"_cs;
    v.state = {"x"};
    v.flow_merge_global_to(a);
    {
        // The constructor sets the entries for both names aside, so the scope starts with neither.
        // Its destructor puts back what was there before, which for b means no entry at all.
        ControlFlowVisitor::SaveGlobal outer(v, a, b);
        EXPECT_FALSE(v.check_global(a));
        EXPECT_FALSE(v.check_global(b));
        v.flow_merge_global_to(a);
        v.flow_merge_global_to(b);
        {
            ControlFlowVisitor::SaveGlobal inner(v, a, b);
            EXPECT_FALSE(v.check_global(a));
            v.flow_merge_global_to(a);
        }
        // The inner scope has ended, so the entry for a is the one made in the outer scope, and b,
        // which the inner scope never stored anew, is back as well.
        EXPECT_TRUE(v.check_global(a));
        EXPECT_TRUE(v.check_global(b));
    }
    EXPECT_TRUE(v.check_global(a));
    // b had no entry before the outer scope, so the one made inside it must disappear instead of
    // outliving the scope.
    EXPECT_FALSE(v.check_global(b));
    // The stored state is a clone: later changes do not reach it.
    v.state = {"y"};
    SaveProbe w = v;
    // Cleared so that the union made by the merge can show only what was stored. It gives x, the
    // state at the time of storing, and not the y assigned later.
    w.state.clear();
    w.flow_merge_global_from(a);
    EXPECT_EQ(w.state, (std::set<std::string>{"x"}));
}

TEST(ControlFlow, SharedStatementIsAJoinPointVisitedOnce) {
    const Statement* shared = assign("s", 1);
    const Node* root = new IfStatement(var("c"), shared, shared);
    FlowNames v;
    v.joinFlows = true;
    // Join points are found by the walk itself, so before it there are none to report.
    EXPECT_FALSE(v.has_flow_joins());
    // FlowNames turns visitSharedOnce off, so without joinFlows each branch would visit the
    // statement and "s:c" would be logged twice. As a join point it waits until both branches have
    // arrived.
    root->apply(v);
    EXPECT_TRUE(v.has_flow_joins());
    // The shared statement's variable is visited once, by the last arrival,
    // with the merged state.
    EXPECT_EQ(*v.log, (std::vector<std::string>{"c:", "s:c"}));
    EXPECT_EQ(v.state, (std::set<std::string>{"c", "s"}));
}

TEST(ControlFlow, JoinFlowsNeedAnInspector) {
    class FlowTransform : public Transform, public ControlFlowVisitor {
     public:
        FlowTransform* clone() const override { return new FlowTransform(*this); }
        // The merge and copy can be empty because the tree is a single variable: no flow is ever
        // split, and the test is only about the refusal of joinFlows.
        void flow_merge(Visitor&) override {}
        void flow_copy(ControlFlowVisitor&) override {}
    } t;
    t.joinFlows = true;
    const Node* root = var("a");
    try {
        root->apply(t);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("joinFlows only works for Inspector passes"),
                  std::string::npos);
    }
}

// -- write and read context ---------------------------------------------------

class WriteProbe : public Inspector, public P4WriteContext {
 public:
    std::vector<std::string> log;
    bool preorder(const PathExpression* p) override {
        // The two questions are independent, so an entry can carry "w", "r" or both, always in
        // that order.
        log.push_back(nameOf(p) + (isWrite() ? " w" : "") + (isRead() ? " r" : ""));
        return true;
    }
};

std::vector<std::string> probe(const Node* root) {
    WriteProbe v;
    root->apply(v);
    return v.log;
}

// Writing h.f or a[i] writes the base h or a, while the index i is only read. A compound
// assignment such as a += b needs the old value too, so its left side is both written and read.
TEST(WriteContext, AssignmentsAndBaseOperands) {
    struct Case {
        const Node* root;
        std::vector<std::string> expected;
    } cases[] = {
        {new AssignmentStatement(new Member(var("h"), ID("f")), var("x")), {"h w", "x r"}},
        {new AssignmentStatement(new ArrayIndex(var("a"), var("i")), var("x")),
         {"a w", "i r", "x r"}},
        {new AddAssign(var("a"), var("b")), {"a w r", "b r"}},
        {new IfStatement(var("c"), new AssignmentStatement(var("y"), var("z"))),
         {"c r", "y w", "z r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(probe(c.root), c.expected);
    // The root of a walk gives the value asked for.
    WriteProbe v;
    var("r")->apply(v);
    EXPECT_EQ(v.log, (std::vector<std::string>{"r"}));
}

TEST(WriteContext, ArgumentsFollowParameterDirections) {
    IndexedVector<Parameter> params;
    const Type* bits = new Type_Bits(8, nullptr, false);
    params.push_back(new Parameter(ID("p"), Direction::In, bits, nullptr));
    params.push_back(new Parameter(ID("q"), Direction::Out, bits, nullptr));
    params.push_back(new Parameter(ID("s"), Direction::InOut, bits, nullptr));
    const Type* signature = new Type_Method(new ParameterList(params), cstring("f"));
    auto* args = new Vector<Argument>();
    // The arguments are given no names, so they pair with the parameters by position: x with the
    // in parameter p, y with the out parameter q and z with the inout parameter s.
    for (const char* n : {"x", "y", "z"}) args->push_back(new Argument(ID(), var(n)));
    // The method type is attached to the callee by hand, which lets the visitor find the parameter
    // directions without running type inference. The callee itself still counts as both written
    // and read.
    const Expression* typed = new PathExpression(signature, new Path(ID("f")));
    EXPECT_EQ(probe(new MethodCallExpression(typed, args)),
              (std::vector<std::string>{"f w r", "x r", "y w", "z w r"}));
    // Before type inference every argument is both.
    EXPECT_EQ(probe(new MethodCallExpression(var("g"), args)),
              (std::vector<std::string>{"g w r", "x w r", "y w r", "z w r"}));
}

// -- splits -------------------------------------------------------------------

TEST(SplitFlow, AddNodeChecks) {
    Recorder v;
    const Expression* a = var("a");
    // The const that matters is that of the pointer variable. Both variables point to a const
    // Expression, but `a` could be made to point elsewhere and `b` could not, and one split must
    // not hold both kinds.
    const Expression* const b = var("b");
    SplitFlowVisit<Expression> split(v);
    split.addNode(a);
    try {
        split.addNode(b);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("Mixing const and non-const in SplitFlowVisit"),
                  std::string::npos);
    }
    std::ostringstream out;
    out << split;
    // Nothing has been run yet, so none is processed, and the total is 1 because the refused node
    // was not added.
    EXPECT_EQ(out.str(), "SplitFlowVisit processed 0 of 1");
}

}  // namespace
}  // namespace P4
