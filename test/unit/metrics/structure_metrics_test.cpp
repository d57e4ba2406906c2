// Lines of code, cyclomatic complexity, nesting depth and parser states on
// small programs counted by hand.
#include <gtest/gtest.h>

#include "frontends/p4/metrics/cyclomaticComplexity.h"
#include "frontends/p4/metrics/linesOfCodeMetric.h"
#include "frontends/p4/metrics/nestingDepthMetric.h"
#include "frontends/p4/metrics/parserMetrics.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

// Shared by three tests, so a change here shifts the numbers in each of them. The empty else, the
// two select cases with one target and the nested empty braces are all there to be counted or to
// be left out.
const char *kProgram = R"(header h_t { bit<8> a; bool b; }
struct hs { h_t h; }
parser P(inout hs hdr) {
    state start {
        verify(hdr.h.b, hdr.h.a);
        transition select(hdr.h.a) {
            1: s1;
            2: s1;
            default: accept;
        }
    }
    state s1 { transition accept; }
}
control C(inout hs hdr) {
    action a() { { { } } }
    action b() { }
    table t { actions = { a; b; } }
    apply {
        if (hdr.h.a == 1) { hdr.h.a = 2; } else { }
        if (hdr.h.b) hdr.h.a = 3;
        switch (t.apply().action_run) { a: { } b: { } default: { } }
    }
}
)";

// Both cases leading to s1 count, since cases are counted and not distinct targets. For P that
// gives 1 + 3 + 1 = 5, and for C it gives 1 + 2 + 2 + 3 = 8.
TEST(CyclomaticComplexity, CountsDecisionsPerControlAndParser) {
    Diagnostics diag;
    const auto *program = parseText(kProgram);
    ASSERT_NE(program, nullptr);
    Metrics metrics;
    CyclomaticComplexityPass pass(metrics);
    program->apply(pass);
    ASSERT_EQ(metrics.cyclomaticComplexity.size(), 2u);
    // The entries are expected in the order of declaration: P comes first although C would sort
    // before it.
    auto it = metrics.cyclomaticComplexity.begin();
    // 1 + three select cases + verify
    EXPECT_EQ(it->first, "P");
    EXPECT_EQ(it->second, 5u);
    ++it;
    // 1 + two ifs (the else adds nothing) + two table actions + three switch labels
    EXPECT_EQ(it->first, "C");
    EXPECT_EQ(it->second, 8u);
    EXPECT_EQ(pass.name(), std::string("CyclomaticComplexityPass"));
}

// Depth is kept per parser or control as its deepest block. In C the body of action a is level 1,
// the braces within it level 2 and the innermost pair level 3, deeper than anything in apply.
TEST(NestingDepth, DeepestBlockPerControlAndParser) {
    Diagnostics diag;
    const auto *program = parseText(kProgram);
    ASSERT_NE(program, nullptr);
    Metrics metrics;
    NestingDepthMetricPass pass(metrics.nestingDepth);
    program->apply(pass);
    const auto &n = metrics.nestingDepth;
    ASSERT_EQ(n.blockNestingDepth.size(), 2u);
    // A state and its select; the action's braced block inside a braced block.
    EXPECT_EQ(n.blockNestingDepth.at("P"_cs), 2u);
    EXPECT_EQ(n.blockNestingDepth.at("C"_cs), 3u);
    EXPECT_EQ(n.maxNestingDepth, 3u);
    // The mean of the deepest levels per block, (2 + 3) / 2, and not a mean over every nested
    // block.
    EXPECT_DOUBLE_EQ(n.avgNestingDepth, 2.5);
    EXPECT_EQ(pass.name(), std::string("NestingDepthPass"));

    // With no parser or control there is nothing to average, so the mean must stay 0.0 and not
    // come from a division by zero.
    Metrics empty;
    NestingDepthMetricPass none(empty.nestingDepth);
    parseText("const bit<8> c = 1;\n")->apply(none);
    EXPECT_TRUE(empty.nestingDepth.blockNestingDepth.empty());
    EXPECT_EQ(empty.nestingDepth.maxNestingDepth, 0u);
    EXPECT_EQ(empty.nestingDepth.avgNestingDepth, 0.0);
}

TEST(ParserMetrics, StatesAndTheirComplexity) {
    Diagnostics diag;
    const auto *program = parseText(kProgram);
    ASSERT_NE(program, nullptr);
    Metrics metrics;
    ParserMetricsPass pass(metrics.parserMetrics);
    program->apply(pass);
    const auto &p = metrics.parserMetrics;
    // The expected total is read from the state lists in the IR, so any state that parsing itself
    // puts there is counted on both sides.
    unsigned listed = 0;
    for (const auto *node : program->objects)
        if (const auto *parser = node->to<IR::P4Parser>()) listed += parser->states.size();
    EXPECT_EQ(p.totalStates, listed);
    // A state is scored like a parser: 1, plus three select cases, plus the verify call. A plain
    // transition adds nothing, so s1 stays at 1.
    EXPECT_EQ(p.stateComplexity.at("start"_cs), 5u);
    EXPECT_EQ(p.stateComplexity.at("s1"_cs), 1u);
}

TEST(LinesOfCode, CountsLinesCoveredByNodesOfTheInputFile) {
    Diagnostics diag;
    const char *text =
        "// a comment\n"
        "header h_t {\n"
        "    bit<8> a;\n"
        "}\n"
        "\n"
        "// another\n"
        "const bit<8> c = 1;\n"
        "const bit<8> d = 1 +\n"
        "    2;\n";
    // The path matters here, because the pass counts only nodes whose source file fits the stem it
    // was given.
    const auto *program = parseText(text, "dir/prog.p4");
    ASSERT_NE(program, nullptr);
    // A declaration is placed at its name, so the header's closing brace
    // is no line of code; the sum spans both of its lines.
    struct Case {
        const char *stem;
        unsigned lines;
    } cases[] = {{"prog", 5}, {"", 5}, {"other", 0}};
    // Each case starts from fresh metrics so that counts cannot add up. The 5 lines are the
    // header's name, its field, the constant c and the two lines of d; comments and the blank line
    // are covered by no node. For "other" no node fits, which gives 0.
    for (const auto &c : cases) {
        Metrics metrics;
        LinesOfCodeMetricPass pass(metrics, c.stem);
        program->apply(pass);
        EXPECT_EQ(metrics.linesOfCode, c.lines) << c.stem;
    }
}

}  // namespace
}  // namespace P4::Test
