// Halstead's measures: the final computation and the counting rules.
#include <gtest/gtest.h>

#include "frontends/p4/metrics/halsteadMetrics.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

TEST(Halstead, FinalComputation) {
    struct Case {
        uint32_t n1, n2, N1, N2;
        double difficulty, volume, effort, bugs;
    } cases[] = {
        {4, 4, 10, 12, 6.0, 66.0, 396.0, 0.022},
        {0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0},
        {2, 0, 4, 0, 0.0, 4.0, 0.0, 4.0 / 3000},  // operators without operands
    };
    for (const auto &c : cases) {
        HalsteadMetrics h;
        h.totalOperators = c.N1;
        h.totalOperands = c.N2;
        computeHalsteadMeasures(h, c.n1, c.n2);
        EXPECT_EQ(h.vocabulary, c.n1 + c.n2);
        EXPECT_EQ(h.length, c.N1 + c.N2);
        EXPECT_DOUBLE_EQ(h.difficulty, c.difficulty);
        EXPECT_DOUBLE_EQ(h.volume, c.volume);
        EXPECT_DOUBLE_EQ(h.effort, c.effort);
        EXPECT_DOUBLE_EQ(h.deliveredBugs, c.bugs);
    }
}

/// The Halstead counts of the program `text`.
HalsteadMetrics measure(const char *text) {
    const auto *program = parseText(text);
    EXPECT_NE(program, nullptr);
    Metrics metrics;
    HalsteadMetricsPass pass(metrics);
    if (program != nullptr) program->apply(pass);
    return metrics.halsteadMetrics;
}

TEST(Halstead, OperandsArePerScopeAndFieldsProgramWide) {
    Diagnostics diag;
    const auto h = measure(R"(header h_t { bit<8> a; }
struct hs { h_t ipv4; }
control A(inout hs hdr) {
    apply { if (hdr.ipv4.isValid()) { hdr.ipv4.a = 1; } }
}
control B(inout hs hdr) {
    apply { hdr.ipv4.a = 1; }
}
)");
    // Operators: "." x6, "isValid", "if", "=" x2 -> unique ".", "isValid", "if", "=".
    EXPECT_EQ(h.totalOperators, 10u);
    EXPECT_EQ(h.uniqueOperators, 4u);
    // Operands: hdr x3 (A: 2, B: 1), ipv4 x3 and a x2 are fields, constants 1 x2.
    EXPECT_EQ(h.totalOperands, 10u);
    // Scoped: hdr and 1 in A, hdr and 1 in B; fields: ipv4, a.
    EXPECT_EQ(h.uniqueOperands, 6u);
}

TEST(Halstead, ParserTransitionsAndTables) {
    Diagnostics diag;
    const auto h = measure(R"(parser P(in bit<8> x) {
    state start { transition select(x) { 1: s; default: accept; } }
    state s { transition accept; }
}
control C(in bit<8> k) {
    action a() { }
    table t { key = { k : exact; } actions = { a; } }
    apply { t.apply(); }
}
)");
    // Parser: "transition","select"; cases "1","s" and "default","accept";
    // x; state s: "transition" and accept. Control: key/actions "=" x2 with
    // their names, k (not exact), a, "." and "apply" for t.apply().
    // Operators: transition x2, select, "=" x2, ".", apply -> 7, unique 5.
    EXPECT_EQ(h.totalOperators, 7u);
    EXPECT_EQ(h.uniqueOperators, 5u);
    // Operands: P: x, 1, s, the default keyset, accept (its case), accept
    // twice for state s -> 7 (unique 5); C: k, a, t, key, actions -> 5.
    EXPECT_EQ(h.totalOperands, 12u);
    EXPECT_EQ(h.uniqueOperands, 10u);
}

}  // namespace
}  // namespace P4::Test
