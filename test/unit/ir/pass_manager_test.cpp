// Pass lists: order, stopping, debug hooks, listing and removal by name,
// repetition to a fixed point, conditional lists, function passes,
// rewinding requests, and the four-character count printer.

#include "ir/pass_manager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/error_catalog.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

// Runs pass lists over tiny expression trees and checks what they leave behind: the resulting
// node, how often a counting transform ran, and the calls a debug hook recorded. The transform
// lowers constants, so its run count and the remaining value together show how many rounds took
// place. The inspector plays the pass that changes nothing or reports an error. The fixture's hook
// appends to one vector per test, so a test that hooks several lists in turn clears it between
// them. The last test uses no fixture and checks the printed form of counts.
const Constant* num(int value) { return new Constant(value, 10); }

/// Lowers every positive constant by one: each run changes the tree until
/// all constants are zero.
class CountDown : public Transform {
 public:
    // Points at the test's own counter, which has to outlive every run of the pass.
    int* runs;
    explicit CountDown(int* runs) : runs(runs) {}
    // Counts runs, not nodes: this is called once at the start of an apply, so a tree with two
    // constants still adds one. The base call does the setup the walk depends on.
    Visitor::profile_t init_apply(const Node* root) override {
        ++*runs;
        return Transform::init_apply(root);
    }
    const Node* postorder(Constant* c) override {
        // The check for a positive value is what lets an unlimited repetition settle; without it
        // each round would produce a new tree.
        if (c->value > 0) c->value -= 1;
        return c;
    }
};

/// Changes nothing; reports an error when asked to.
class Quiet : public Inspector {
 public:
    // Read at the end of each run, so a test can switch it while a list is already running.
    bool fail = false;
    explicit Quiet(const char* name = nullptr, bool fail = false) : fail(fail) {
        if (name) setName(name);
    }
    void end_apply(const Node*) override {
        // Reported to the current compile context and not thrown, so the pass still finishes and
        // the hook still sees it.
        if (fail) ::P4::error(ErrorType::ERR_UNEXPECTED, "%1%: failing", "pass");
    }
};

class PassManagerTest : public ::testing::Test {
 protected:
    // Belongs to the fixture, so each test starts with its own error count.
    AutoCompileContext context{new BaseCompileContext()};
    struct Call {
        std::string manager;
        unsigned seq;
        std::string pass;
        // Kept as a pointer so that tests can compare node identity; the names are copied into
        // strings.
        const Node* tree;
    };
    std::vector<Call> calls;
    DebugHook hook() {
        // Captures the fixture, so a list holding this hook must not run after the fixture is
        // gone.
        return [this](const char* manager, unsigned seq, const char* pass, const Node* tree) {
            calls.push_back({manager, seq, pass, tree});
        };
    }
};

TEST_F(PassManagerTest, RunsPassesInOrderOnEachResult) {
    int runs = 0;
    PassManager pm({new Quiet("first"), new CountDown(&runs), new Quiet("last")});
    pm.addDebugHook(hook());
    // One run turns 2 into 1 and leaves 0 alone; one changed child is enough to give a new root.
    const Node* root = new Add(num(2), num(0));
    const Node* result = root->apply(pm);
    ASSERT_NE(result, root);
    EXPECT_EQ(result->to<Add>()->left->to<Constant>()->value, 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].pass, "first");
    EXPECT_EQ(calls[0].tree, root);
    EXPECT_EQ(calls[1].pass, "P4::(anonymous namespace)::CountDown");
    // The hook gets the tree as it is after the pass, so this call already shows the new root
    // while the one before still had the old.
    EXPECT_EQ(calls[1].tree, result);
    EXPECT_EQ(calls[2].seq, 2u);
    EXPECT_EQ(calls[2].manager, "P4::PassManager");
    // A second run goes on counting.
    root->apply(pm);
    // The first run used 0, 1 and 2.
    EXPECT_EQ(calls[3].seq, 3u);
}

TEST_F(PassManagerTest, EmptyListReturnsItsInput) {
    PassManager pm;
    pm.addDebugHook(hook());
    const Node* root = num(1);
    EXPECT_EQ(root->apply(pm), root);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PassManagerTest, StopsAfterAnErrorOrANullTree) {
    {
        PassManager pm({new Quiet("a", true), new Quiet("b")});
        pm.addDebugHook(hook());
        num(1)->apply(pm);
        // The error is noticed after "a" has run, so "a" is recorded and "b" is not reached.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].pass, "a");
    }
    calls.clear();
    {
        PassManager pm({new Quiet("a", true), new Quiet("b")});
        pm.setStopOnError(false);
        pm.addDebugHook(hook());
        num(1)->apply(pm);
        EXPECT_EQ(calls.size(), 2u);
    }
    calls.clear();
    {
        // The return type is spelled out because a lone nullptr would make the lambda return
        // std::nullptr_t, not a node. A null result ends the list, but the hook is still called
        // for the pass that gave it.
        PassManager pm({[](const Node*) -> const Node* { return nullptr; }, new Quiet("b")});
        pm.addDebugHook(hook());
        EXPECT_EQ(num(1)->apply(pm), nullptr);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].tree, nullptr);
        EXPECT_EQ(calls[0].pass, "P4::VisitFunctor");
    }
}

TEST_F(PassManagerTest, ListsAndRemovesPassesByExactName) {
    PassManager pm({new Quiet("A"), new Quiet("B"), new Quiet("A"), new Quiet("a")});
    std::ostringstream out;
    pm.listPasses(out, ", "_cs);
    EXPECT_EQ(out.str(), "A, B, A, a");
    // Takes out both passes named "A" and keeps "a", because case counts.
    pm.removePasses({"A"_cs});
    std::ostringstream after;
    pm.listPasses(after, "\n"_cs);
    EXPECT_EQ(after.str(), "B\na");
    pm.removePasses({});
    try {
        // Names are handled in order and nothing is rolled back: "a" is gone before "C" fails,
        // which leaves only "B" in the listing below.
        pm.removePasses({"a"_cs, "C"_cs});
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trying to exclude unknown pass 'C'");
    }
    std::ostringstream last;
    pm.listPasses(last, ", "_cs);
    EXPECT_EQ(last.str(), "B");
    PassManager empty;
    std::ostringstream none;
    empty.listPasses(none, ", "_cs);
    EXPECT_EQ(none.str(), "");
    EXPECT_THROW(empty.removePasses({"B"_cs}), std::runtime_error);
}

TEST_F(PassManagerTest, RepeatedStopsWhenARoundChangesNothing) {
    struct Case {
        int start;
        // 0 means no limit. From 3, three rounds change the tree and a fourth finds nothing to do;
        // from 5 with limit 1, the list stops after two rounds at 3 although it has not settled.
        unsigned limit;
        int runs;
        int value;
    } cases[] = {
        {0, 0, 1, 0},  // nothing to change: one round, input returned
        {1, 0, 2, 0},  // one change, then a round without
        {3, 0, 4, 0},
        {5, 1, 2, 3},  // a limit of 1 allows two rounds
    };
    for (const Case& c : cases) {
        int runs = 0;
        PassRepeated pr({new CountDown(&runs)}, c.limit);
        const Node* root = new Neg(num(c.start));
        const Node* result = root->apply(pr);
        EXPECT_EQ(runs, c.runs) << c.start << " " << c.limit;
        EXPECT_EQ(result->to<Neg>()->expr->to<Constant>()->value, c.value);
        if (c.start == 0) {
            EXPECT_EQ(result, root);
        }
    }
}

TEST_F(PassManagerTest, RepeatedDropsTheFailingRound) {
    int runs = 0;
    int round = 0;
    auto* failing = new Quiet("fails-in-round-2");
    // The callable sits between the two passes, so the flag is set before the last pass reads it.
    // Round 1 gives 4; round 2 lowers that to 3 but then fails, so the result is the tree of round
    // 1.
    PassRepeated pr({new CountDown(&runs), [&]() { failing->fail = ++round == 2; }, failing});
    const Node* root = new Neg(num(5));
    const Node* result = root->apply(pr);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(result->to<Neg>()->expr->to<Constant>()->value, 4);
}

TEST_F(PassManagerTest, ConditionalLists) {
    int runs = 0;
    bool enabled = false;
    // The condition is asked on each run and not when the list is built, so switching the flag
    // later takes effect.
    PassIf pi([&]() { return enabled; }, {new CountDown(&runs)});
    pi.addDebugHook(hook());
    const Node* root = new Neg(num(1));
    EXPECT_EQ(root->apply(pi), root);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(calls.empty());
    enabled = true;
    EXPECT_NE(root->apply(pi), root);
    EXPECT_EQ(runs, 1);

    int untilRuns = 0;
    // The condition is asked after a round, so even one that is true from the start lets the
    // passes run once.
    PassRepeatUntil pu({new CountDown(&untilRuns)}, []() { return true; });
    root->apply(pu);
    EXPECT_EQ(untilRuns, 1);
}

TEST_F(PassManagerTest, CallableBetweenPassesRunsOncePerRun) {
    int called = 0;
    // A callable without parameters sees no tree, and the input goes on unchanged.
    PassManager pm({[&]() { ++called; }});
    const Node* root = num(3);
    EXPECT_EQ(root->apply(pm), root);
    root->apply(pm);
    EXPECT_EQ(called, 2);
}

TEST_F(PassManagerTest, NestedHooksAndApplyRequired) {
    auto* inner = new PassManager({new Quiet("x")});
    inner->setName("inner");
    PassManager outer({inner, new Quiet("y")});
    outer.setName("outer");
    // The second argument hands the hook down to nested lists. The inner list's own pass is
    // recorded first, then the inner list as a pass of the outer one.
    outer.addDebugHook(hook(), true);
    num(1)->apply(outer);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].manager, "inner");
    EXPECT_EQ(calls[0].pass, "x");
    EXPECT_EQ(calls[1].manager, "outer");
    EXPECT_EQ(calls[1].pass, "inner");
    try {
        // Calling this directly skips what apply sets up, which the list detects and raises as an
        // internal error.
        outer.apply_visitor(num(1));
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("not calling apply properly"), std::string::npos);
    }
}

TEST_F(PassManagerTest, ReleasedListRunsOnceAndListsWhatRemains) {
    int runs = 0;
    PassManager pm({new Quiet("first"), new CountDown(&runs)});
    pm.setName("once");
    pm.releasePassesAfterRun();
    pm.addDebugHook(hook());
    const Node* result = new Add(num(2), num(1));
    result = result->apply(pm);
    EXPECT_EQ(result->to<Add>()->left->to<Constant>()->value, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].pass, "first");
    std::ostringstream listed;
    pm.listPasses(listed, ","_cs);
    EXPECT_EQ(listed.str(), "");
    try {
        // The passes were let go after the first run, so this throws before anything is counted
        // again.
        result->apply(pm);
        FAIL() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("once: run again after its passes were let go"),
                  std::string::npos);
    }
    EXPECT_EQ(runs, 1);
}

TEST_F(PassManagerTest, UnhandledRewindRequestReachesTheCaller) {
    PassManager pm({[](const Node*) -> const Node* { throw Backtrack::trigger::OTHER; }});
    // No pass in the list declares that it handles a rewind, so the thrown trigger goes straight
    // through to the caller.
    EXPECT_TRUE(pm.never_backtracks());
    try {
        num(1)->apply(pm);
        FAIL() << "no failure";
    } catch (const Backtrack::trigger& t) {
        EXPECT_EQ(t.type, Backtrack::trigger::OTHER);
        std::ostringstream out;
        out << t;
        EXPECT_EQ(out.str(), "P4::Backtrack::trigger");
    }
}

TEST(N4, PrintsInFourCharacters) {
    // The unit is chosen after rounding: 999499 gives 999K, but 999500 would round to 1000K and
    // becomes 1.0M. Likewise 9949999 keeps a decimal and 9950000 moves to 10M.
    struct Case {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "   0"},      {9999, "9999"},    {10000, " 10K"},    {999499, "999K"},
        {999500, "1.0M"}, {9949999, "9.9M"}, {9950000, " 10M"},  {12345678, " 12M"},
        {1234567890123456ULL, "1235T"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << n4(c.value);
        EXPECT_EQ(out.str(), c.text) << c.value;
    }
    std::ostringstream half;
    // The second argument divides the first: 1/2 prints as .500, without a leading zero to stay
    // within four characters.
    half << n4(1, 2);
    EXPECT_EQ(half.str(), ".500");
}

}  // namespace
}  // namespace P4
