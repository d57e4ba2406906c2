// The state-transition graph of parsers read from P4 text.

#include "frontends/p4/parserCallGraph.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// The parser `p` of `body`, with the built-in accept and reject states
/// added as the front end declares them.
const IR::P4Parser* parserOf(const std::string& body, bool builtins = true) {
    std::istringstream in("parser p(in bit<8> x, out bit<8> y) {\n" + body + "\n}\n");
    const IR::P4Program* program = P4ParserDriver::parse(in, "test.p4");
    // A failed parse gives null, so callers assert on the result before they use it.
    if (program == nullptr) return nullptr;
    for (const auto* object : program->objects) {
        if (const auto* parser = object->to<IR::P4Parser>()) {
            if (!builtins) return parser;
            // The parsed tree is const, so the two states are appended to a clone. Callers must
            // look states up in the parser returned here, as it is the one they apply the pass to.
            auto* copy = parser->clone();
            for (cstring name : {IR::ParserState::accept, IR::ParserState::reject})
                copy->states.push_back(new IR::ParserState(IR::ID(name),
                                                           IR::Vector<IR::Annotation>()));
            return copy;
        }
    }
    return nullptr;
}

std::string text(const std::vector<const IR::ParserState*>* states) {
    if (states == nullptr) return "<none>";
    std::string result;
    for (const auto* s : *states) result += (result.empty() ? "" : " ") + s->name.name.string();
    return result;
}

// The callees are state names joined by single spaces, in the order text() meets them.
struct Edges {
    const char* state;
    const char* callees;
};

// States that are left out of edges are not checked, so a case lists just those that matter to it.
struct CgCase {
    const char* what;
    const char* body;
    std::vector<Edges> edges;
};

const CgCase cases[] = {
    {"a start state that accepts",
     "state start { transition accept; }",
     {{"start", "accept"}, {"accept", ""}}},
    {"a select without default goes to reject last",
     R"(state start { transition select(x) { 1: a; 2: b; 3: a; } }
        state a { transition accept; }
        state b { transition accept; })",
     {{"start", "a b a reject"}, {"a", "accept"}, {"b", "accept"}, {"reject", ""}}},
    {"a select with default has no edge to reject",
     R"(state start { transition select(x) { 1: a; default: accept; } }
        state a { transition accept; })",
     {{"start", "a accept"}, {"a", "accept"}, {"reject", "<none>"}}},
    {"paths in statements add no edges",
     R"(state start { y = x; transition accept; })",
     {{"start", "accept"}}},
    {"two states share a successor",
     R"(state start { transition select(x) { 1: a; default: b; } }
        state a { transition c; }
        state b { transition c; }
        state c { transition accept; })",
     {{"start", "a b"}, {"a", "c"}, {"b", "c"}, {"c", "accept"}}},
};

TEST(ComputeParserCG, RecordsTransitionsInWalkOrder) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        const IR::P4Parser* parser = parserOf(c.body);
        ASSERT_NE(parser, nullptr) << diagnostics.text();
        // The pass fills this graph through a pointer, so the graph is declared first and outlives
        // it.
        ParserCallGraph transitions("transitions"_cs);
        ComputeParserCG cg(&transitions);
        parser->apply(cg);
        EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
        for (const auto& e : c.edges) {
            // The graph is asked by state node, so the name is first turned into the node of the
            // same parser the pass walked.
            const auto* state = parser->states.getDeclaration<IR::ParserState>(cstring(e.state));
            ASSERT_NE(state, nullptr) << e.state;
            EXPECT_EQ(text(transitions.calleesOf(state)), e.callees) << e.state;
        }
    }
}

TEST(ComputeParserCG, SharedSuccessorHasOneCallerPerEdge) {
    Diagnostics diagnostics;
    const IR::P4Parser* parser = parserOf(R"(state start { transition select(x) { 1: a; default: b; } }
        state a { transition c; }
        state b { transition c; }
        state c { transition accept; })");
    ASSERT_NE(parser, nullptr);
    ParserCallGraph transitions("transitions"_cs);
    ComputeParserCG cg(&transitions);
    parser->apply(cg);
    const auto* c = parser->states.getDeclaration<IR::ParserState>("c"_cs);
    // Both a and b go to c, and each appears once among its callers, in walk order.
    EXPECT_EQ(text(transitions.callersOf(c)), "a b");
    std::vector<const IR::ParserState*> order;
    EXPECT_FALSE(transitions.sort(order));
    // Callees come before their callers: accept ends the chain, c needs accept, a and b need c,
    // and start needs both. The false result above means that no loop was found.
    EXPECT_EQ(text(&order), "accept c a b start");
}

TEST(ComputeParserCG, LoopingStatesFormOneComponent) {
    Diagnostics diagnostics;
    const IR::P4Parser* parser = parserOf(R"(state start { transition select(x) { 1: start; default: accept; } })");
    ASSERT_NE(parser, nullptr);
    ParserCallGraph transitions("transitions"_cs);
    ComputeParserCG cg(&transitions);
    parser->apply(cg);
    std::vector<const IR::ParserState*> order;
    // The edge from start to itself is enough for sort() to report a loop, and the order is still
    // filled in.
    EXPECT_TRUE(transitions.sort(order));
    EXPECT_EQ(text(&order), "accept start");
}

TEST(ComputeParserCG, SelectWithoutDefaultNeedsARejectState) {
    Diagnostics diagnostics;
    const IR::P4Parser* parser =
        parserOf("state start { transition select(x) { 1: start; } }", false);
    ASSERT_NE(parser, nullptr);
    ParserCallGraph transitions("transitions"_cs);
    ComputeParserCG cg(&transitions);
    try {
        parser->apply(cg);
        // FAIL() records the failure and returns from the test; it doesn't throw, so the handler
        // below sees just the exception from the pass.
        FAIL() << "no internal error";
    } catch (const Util::CompilerBug& bug) {
        EXPECT_NE(std::string(bug.what()).find("Null reject"), std::string::npos) << bug.what();
    }
}

}  // namespace
}  // namespace P4::Test
