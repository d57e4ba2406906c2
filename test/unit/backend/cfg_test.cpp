// The control-flow graph of control bodies.

#include "backends/veska/common/controlFlowGraph.h"

#include <gtest/gtest.h>

#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using VESKA::CFG;

// Wraps a control body with three tables to apply. The text is appended after the actions and
// tables, so it has to bring the apply block and may refer to t1, t2 and t3. Only t1 lists two
// actions, which gives the switch cases something to branch on. pnaProgram places all this in a
// control named C, hence C.t1 in the graphs.
std::string programWith(const std::string &control) {
    return pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> x; })",
                      R"(
    action a1() {} action a2() {}
    table t1 { key = { hdr.eth.type: exact; } actions = { a1; a2; } }
    table t2 { actions = { a1; } }
    table t3 { actions = { a1; } }
)" + control);
}

// Each node's successors: "name(kind) ..." per node, in creation order.
// Successors are filled node by node in creation order, so an edge to the
// exit node comes before the edges to nodes made later.
// If nodes are named by ids that depend on the tests run before.
std::string shown(const CFG::Node *node) {
    // The exit node is recognized by its missing name, so this check comes before any use of the
    // name.
    if (node->name.isNullOrEmpty()) return "exit";
    if (node->is<CFG::IfNode>()) return "node_*";
    return node->name.string();
}

std::string edges(const CFG &cfg) {
    std::string result;
    for (const auto *node : cfg.nodes) {
        result += shown(node) + ":";
        for (const auto *edge : node->successors.edges) {
            result += " " + shown(edge->endpoint);
            switch (edge->kind) {
                case CFG::EdgeKind::True:
                    result += "(T)";
                    break;
                case CFG::EdgeKind::False:
                    result += "(F)";
                    break;
                case CFG::EdgeKind::Label:
                    result += "(" + edge->label.string() + ")";
                    break;
                // An unconditional edge gets no suffix. After a switch it stands beside the
                // labelled ones, as in "C.t1: exit C.t2(a1_0)", for actions that no case names.
                default:
                    break;
            }
        }
        // The separator also follows the last node, so the expected strings end in a space.
        result += "; ";
    }
    return result;
}

struct Graph {
    const char *body;
    const char *edges;
};

class CFGShapes : public ::testing::TestWithParam<Graph> {};

TEST_P(CFGShapes, Edges) {
    Conversion c;
    // A failed load must end the test here, since bound() goes through the toplevel block that
    // load sets near its end.
    ASSERT_TRUE(c.load(programWith(GetParam().body))) << c.diagnostics.text();
    CFG cfg;
    cfg.build(c.bound<IR::P4Control>("main_control"), &c.refMap, &c.typeMap);
    EXPECT_EQ(edges(cfg), GetParam().edges);
    // Holds even where t1 has two nodes, because both of them lead to t2.
    EXPECT_TRUE(cfg.checkImplementable());
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
}

// Labels give the value of hit, not of the whole condition: negating it only swaps them, so t2 is
// reached by (T) for hit and by (F) for !hit.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CFGShapes,
    ::testing::Values(
        Graph{"apply {}", "C.entry: exit; exit:; "},
        Graph{"apply { t1.apply(); t2.apply(); }",
              "C.entry: C.t1; exit:; C.t1: C.t2; C.t2: exit; "},
        Graph{"apply { if (t1.apply().hit) { t2.apply(); } }",
              "C.entry: C.t1; exit:; C.t1: exit(F) C.t2(T); C.t2: exit; "},
        Graph{"apply { if (!t1.apply().hit) { t2.apply(); } }",
              "C.entry: C.t1; exit:; C.t1: exit(T) C.t2(F); C.t2: exit; "},
        Graph{"apply { switch (t1.apply().action_run) { a1: { t2.apply(); } a2: { t3.apply(); } } }",
              "C.entry: C.t1; exit:; C.t1: exit C.t2(a1_0) C.t3(a2_0); C.t2: exit; C.t3: exit; "},
        // Cases without a statement share the next case's.
        Graph{"apply { switch (t1.apply().action_run) { a1: a2: { t2.apply(); } } }",
              "C.entry: C.t1; exit:; C.t1: exit C.t2(a1_0) C.t2(a2_0); C.t2: exit; "},
        // A call that is no table application makes no node.
        Graph{"apply { hdr.eth.setValid(); t1.apply(); }",
              "C.entry: C.t1; exit:; C.t1: exit; "},
        // Both ways of the if end in one table: accepted.
        Graph{"apply { if (meta.x == 1) { t1.apply(); } else { t1.apply(); } t2.apply(); }",
              "C.entry: node_*; exit:; node_*: C.t1(T) C.t1(F); C.t1: C.t2; C.t1: C.t2; "
              "C.t2: exit; "}));

TEST(CFG, IfNodesAreNamedByTheirIds) {
    Conversion c;
    ASSERT_TRUE(c.load(programWith("apply { if (meta.x == 1) { t1.apply(); } }")))
        << c.diagnostics.text();
    CFG cfg;
    cfg.build(c.bound<IR::P4Control>("main_control"), &c.refMap, &c.typeMap);
    const CFG::Node *ifNode = nullptr;
    // The program has a single if, so it does not matter that the loop keeps the last match.
    for (const auto *node : cfg.nodes)
        if (node->is<CFG::IfNode>()) ifNode = node;
    ASSERT_NE(ifNode, nullptr);
    EXPECT_EQ(ifNode->name, "node_" + std::to_string(ifNode->id));
    EXPECT_EQ(text(VESKA::nodeName(cfg.exitNode)), "null");
    // The JSON text of a name includes its quotes, while the exit node gives a bare null.
    EXPECT_EQ(text(VESKA::nodeName(ifNode)), "\"" + ifNode->name.string() + "\"");
}

TEST(CFG, EdgesTellTheirOutcome) {
    auto *node = new CFG::DummyNode("n"_cs);
    EXPECT_TRUE(CFG::Edge(node, true).boolValue());
    EXPECT_FALSE(CFG::Edge(node, false).boolValue());
    // An edge built without a condition has no outcome to tell; asking for one throws instead of
    // giving false.
    EXPECT_THROW(CFG::Edge(node).boolValue(), Util::CompilerBug);
    // The endpoint is checked on construction, before the edge can join a graph.
    EXPECT_THROW(CFG::Edge(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
