// The generic call graph: insertion order, components and removal.

#include "frontends/p4/callGraph.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace P4::Test {
namespace {

using Graph = CallGraph<cstring>;

/// Builds a graph from edges written "ab" (a calls b).
Graph graph(const std::vector<const char*>& edges) {
    Graph g("test"_cs);
    // The caller is entered before the callee, so "bc", "ab" gives the node order b, c, a. Each
    // string needs two characters, and repeated edges are passed on as they are.
    for (const char* e : edges)
        g.calls(cstring(std::string(1, e[0])), cstring(std::string(1, e[1])));
    return g;
}

// Works for vectors, sets and the graph's own node list. With one-letter nodes the result reads
// directly as an order.
template <class C>
std::string text(const C& nodes) {
    std::string result;
    for (cstring n : nodes) result += n.string();
    return result;
}

struct SortCase {
    const char* what;
    std::vector<const char*> edges;
    const char* nodes;   // insertion order
    const char* sorted;  // all-nodes sort
    // Expected return value of sort: true if a cycle was met, and a self loop counts as one.
    bool cycle;
};

// Starts are taken in insertion order and callees come out first. For ab, bc, ac, db the start a
// yields c, b, a, and then d adds only itself: "cbad". With ab, ba, bc the callee c lies outside
// the cycle and precedes its members.
TEST(CallGraph, SortsCalleesBeforeCallersInComponents) {
    const SortCase cases[] = {
        {"acyclic with shared callee", {"ab", "bc", "ac", "db"}, "abcd", "cbad", false},
        {"two-node cycle", {"ab", "ba", "bc"}, "abc", "cba", true},
        {"self loop", {"aa"}, "a", "a", true},
        {"self loop below a caller", {"ab", "bb"}, "ab", "ba", true},
        {"chain recorded bottom up", {"bc", "ab"}, "bca", "cba", false},
        {"duplicate call", {"ab", "ab"}, "ab", "ba", false},
        {"three-node cycle and a tail", {"ab", "bc", "ca", "cd"}, "abcd", "dcba", true},
        {"independent components keep start order", {"xy", "ab"}, "xyab", "yxba", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g = graph(c.edges);
        EXPECT_EQ(text(g.nodes), c.nodes);
        std::vector<cstring> out;
        EXPECT_EQ(g.sort(out), c.cycle);
        EXPECT_EQ(text(out), c.sorted);
    }
}

TEST(CallGraph, EmptyGraphSortsToNothing) {
    Graph g("empty"_cs);
    std::vector<cstring> out;
    EXPECT_FALSE(g.sort(out));
    EXPECT_TRUE(out.empty());
}

TEST(CallGraph, StartListSkipsSortedNodesAndKeepsUnknownOnes) {
    Graph g = graph({"ab", "cb"});
    std::vector<cstring> out;
    // The first a yields b, a; the second adds nothing; z is not in the graph but is still listed;
    // c adds only itself because b is already out.
    EXPECT_FALSE(g.sort({"a"_cs, "a"_cs, "z"_cs, "c"_cs}, out));
    EXPECT_EQ(text(out), "bazc");

    std::vector<cstring> from;
    // b appears again, so nodes sorted by the earlier call are not remembered.
    EXPECT_FALSE(g.sortFrom("c"_cs, from));
    EXPECT_EQ(text(from), "bc");
}

TEST(CallGraph, ListsKeepRecordingOrderAndDuplicates) {
    Graph g = graph({"ac", "ab", "ac", "bb"});
    g.add("a"_cs);  // already present: nothing changes
    EXPECT_EQ(text(g.nodes), "acb");
    EXPECT_EQ(text(*g.calleesOf("a"_cs)), "cbc");
    EXPECT_EQ(text(*g.callersOf("c"_cs)), "aa");
    EXPECT_EQ(text(*g.callersOf("b"_cs)), "ab");
    EXPECT_EQ(text(*g.calleesOf("b"_cs)), "b");
    // An unknown node gives null, unlike a known node without edges, whose list is empty.
    EXPECT_EQ(g.calleesOf("q"_cs), nullptr);

    std::set<cstring> callees;
    g.getCallees("a"_cs, callees);
    // The set merges the recorded callees c, b, c into two.
    EXPECT_EQ(callees.size(), 2u);
    std::set<cstring> none;
    g.getCallees("zz"_cs, none);
    EXPECT_TRUE(none.empty());
    // Asking about q and zz must not have added them as nodes.
    EXPECT_EQ(text(g.nodes), "acb");
}

// Removing b has to clear both ab entries, its self loop and its entry among the callers of c. The
// neighbours stay as nodes with empty lists, and a second removal is a CompilerBug.
TEST(CallGraph, RemoveDropsEveryCopyOfAnEdge) {
    Graph g = graph({"ab", "ab", "bb", "bc"});
    g.remove("b"_cs);
    EXPECT_EQ(text(g.nodes), "ac");
    EXPECT_TRUE(g.calleesOf("a"_cs)->empty());
    EXPECT_TRUE(g.callersOf("c"_cs)->empty());
    EXPECT_THROW(g.remove("b"_cs), Util::CompilerBug);
    std::vector<cstring> out;
    EXPECT_FALSE(g.sort(out));
    EXPECT_EQ(text(out), "ac");
}

// The cycle between b and c must not keep the walk from ending, and d and e stay out. A set
// iterates in sorted order, so the text shows membership, not the order of visits.
TEST(CallGraph, ReachableFromIncludesTheStart) {
    Graph g = graph({"ab", "bc", "cb", "de"});
    std::set<cstring> reached;
    g.reachableFrom("a"_cs, reached);
    EXPECT_EQ(text(reached), "abc");
    std::set<cstring> alone;
    g.reachableFrom("e"_cs, alone);
    EXPECT_EQ(text(alone), "e");
}

TEST(CallGraph, NodeTexts) {
    EXPECT_EQ(cgMakeString('x'), "x"_cs);
    EXPECT_EQ(cgMakeString("abc"_cs), "abc"_cs);
    const IR::Node* node = new IR::Constant(5);
    // A node's text is its toString result.
    EXPECT_EQ(cgMakeString(node), node->toString());
}

}  // namespace
}  // namespace P4::Test
