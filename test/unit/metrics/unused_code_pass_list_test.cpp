// The unused-code comparison, the inlined-action count and the pass list.
#include <gtest/gtest.h>

#include <sstream>

#include "frontends/p4/metrics/inlinedActionsMetric.h"
#include "frontends/p4/metrics/metricsPassManager.h"
#include "frontends/p4/metrics/unusedCodeMetric.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

// What the front end starts from, and what it leaves after dropping the
// unreachable state, the unused action and the if with an else, and
// inlining b into c.
const char *kBefore = R"(parser P(in bit<8> x) {
    state start { transition accept; }
    state unreachable { transition accept; }
}
control C(in bit<8> v) {
    action NoAction() { }
    action unused() { bit<8> t = 1; }
    action b() { }
    action c() { b(); }
    apply {
        bit<8> kept = v;
        if (v == 1) { c(); } else { c(); }
    }
}
)";
const char *kAfter = R"(parser P(in bit<8> x) {
    state start { transition accept; }
}
control C(in bit<8> v) {
    action c() { }
    apply {
        bit<8> kept_0 = v;
    }
}
)";

// The first run, with isBefore true, stores the state of the program; the second compares against
// it, so both need the same metrics in that order. A failed parse marks the test as failed but
// returns only from this helper.
void run(Metrics &metrics, const char *text, bool isBefore) {
    const auto *program = parseText(text);
    ASSERT_NE(program, nullptr);
    UnusedCodeMetricPass pass(metrics, isBefore);
    program->apply(pass);
}

TEST(UnusedCode, ComparesTheTwoRuns) {
    Diagnostics diag;
    Metrics metrics;
    run(metrics, kBefore, true);
    EXPECT_EQ(metrics.actionsBefore,
              (std::vector<cstring>{"C.unused"_cs, "C.b"_cs, "C.c"_cs}));  // never NoAction
    EXPECT_EQ(metrics.variablesBefore.size(), 2u);
    EXPECT_EQ(metrics.variablesBefore[0], "C.t"_cs);  // actions open no scope
    EXPECT_EQ(metrics.variablesBefore[1], "C.kept"_cs);
    // Only the two states written in the text count, not accept, which is a target and not
    // declared there.
    EXPECT_EQ(metrics.unusedCodeBefore.states, 2u);
    // One if with an else counts as 2. After the changes none is left, so the difference below is
    // 2 as well.
    EXPECT_EQ(metrics.unusedCodeBefore.conditionals, 2u);

    // This has to be set between the two runs, because the second one subtracts it from the number
    // of vanished actions: unused and b make 2, less 1 leaves 1.
    metrics.inlinedActions = 1;  // b, inlined into c
    run(metrics, kAfter, false);
    const auto &u = metrics.unusedCodeInstances;
    EXPECT_EQ(u.states, 1u);
    EXPECT_EQ(u.conditionals, 2u);
    // unused and b vanished; b was inlined, so one unused action.
    EXPECT_EQ(u.actions, 1u);
    // t vanished; kept survives as kept_0.
    EXPECT_EQ(u.variables, 1u);
    EXPECT_EQ(u.parameters, 0u);

    // More inlined actions than vanished names leave the count alone.
    Metrics more;
    run(more, kBefore, true);
    // Two actions vanished, so subtracting 5 would fall below zero. The subtraction is skipped in
    // that case and the count stays at 2.
    more.inlinedActions = 5;
    run(more, kAfter, false);
    EXPECT_EQ(more.unusedCodeInstances.actions, 2u);

    // An unchanged program has nothing unused.
    Metrics same;
    // The same text goes through both runs, so each name finds itself again, including kept_0 with
    // its numeric suffix.
    run(same, kAfter, true);
    run(same, kAfter, false);
    const auto &z = same.unusedCodeInstances;
    EXPECT_EQ(z.actions + z.variables + z.states + z.conditionals + z.parameters, 0u);
}

// Keeps the annotations in the order given, which matters because the pass looks at the first one.
// The block has no statements, since only its annotations are of interest.
const IR::BlockStatement *inlinedBlock(std::initializer_list<const IR::Annotation *> annotations) {
    IR::Vector<IR::Annotation> list;
    for (const auto *a : annotations) list.push_back(a);
    return new IR::BlockStatement(Util::SourceInfo(), list, IR::IndexedVector<IR::StatOrDecl>());
}

const IR::Annotation *inlinedFrom(const IR::Expression *expr) {
    return new IR::Annotation(IR::ID(IR::Annotation::inlinedFromAnnotation), {expr}, false);
}

TEST(InlinedActions, DistinctNamesOfTheFirstAnnotation) {
    Metrics metrics;
    InlinedActionsMetricPass pass(metrics);
    const auto *a = new IR::StringLiteral("a"_cs);
    // Three separate blocks name the same action. The pass remembers names from one apply to the
    // next, so they count as one inlined action.
    for (int i = 0; i < 3; i++) inlinedBlock({inlinedFrom(a)})->apply(pass);
    EXPECT_EQ(metrics.inlinedActions, 1u);
    inlinedBlock({inlinedFrom(new IR::StringLiteral("b"_cs))})->apply(pass);
    EXPECT_EQ(metrics.inlinedActions, 2u);
    // Only the first annotation counts, and it must name a string.
    inlinedBlock({inlinedFrom(new IR::Constant(1)), inlinedFrom(new IR::StringLiteral("c"_cs))})
        ->apply(pass);
    // A block without annotations must be passed over without reading a first element. The block
    // before it adds nothing either, as its first annotation holds a number and the valid "c"
    // comes second.
    inlinedBlock({})->apply(pass);
    EXPECT_EQ(metrics.inlinedActions, 2u);
}

// Only lists the passes and never runs them, so no program is needed. The calls follow the order
// of use: the measurement before, the inlining count, the measurement after and then the remaining
// metrics.
std::string passList(const std::set<cstring> &selected) {
    Metrics metrics;
    TypeMap typeMap;
    MetricsPassManager manager(selected, &typeMap, metrics, "dir/prog.p4");
    PassManager passes;
    manager.addUnusedCode(passes, true);
    manager.addInlined(passes);
    manager.addUnusedCode(passes, false);
    manager.addMetricPasses(passes);
    std::ostringstream out;
    passes.listPasses(out, ","_cs);
    return out.str();
}

TEST(MetricsPassManager, FixedOrderWhateverTheSelection) {
    std::set<cstring> all;
    for (const char *name : {"extern", "inlined", "parser", "match-action", "header-modification",
                             "header-manipulation", "header-general", "nesting-depth",
                             "unused-code", "halstead", "cyclomatic", "loc"})
        all.insert(cstring(name));
    // Twelve names give thirteen passes: unused-code adds its pass twice, header-modification and
    // header-manipulation share one, and the export comes last.
    EXPECT_EQ(passList(all),
              "UnusedCodeMetricPass,InlinedActionsMetricPass,UnusedCodeMetricPass,"
              "LinesOfCodeMetricPass,CyclomaticComplexityPass,HalsteadMetricsPass,"
              "NestingDepthPass,HeaderMetricsPass,MatchActionTableMetricsPass,ParserMetricsPass,"
              "ExternalObjectsMetricPass,HeaderPacketMetricsPass,ExportMetricsPass");
    // With nothing selected even the export is left out.
    EXPECT_EQ(passList({}), "");
    EXPECT_EQ(passList({"inlined"_cs}), "InlinedActionsMetricPass,ExportMetricsPass");
    // The inlining count is added although it was not selected, because the unused-action count
    // subtracts the inlined actions. It has to stand between the two unused-code runs.
    EXPECT_EQ(passList({"unused-code"_cs}),
              "UnusedCodeMetricPass,InlinedActionsMetricPass,UnusedCodeMetricPass,"
              "ExportMetricsPass");
    EXPECT_EQ(passList({"header-modification"_cs}), "HeaderPacketMetricsPass,ExportMetricsPass");
}

TEST(MetricsPassManager, LinesOfCodeStem) {
    struct Case {
        const char *path, *stem;
    } cases[] = {{"dir/prog.p4", "prog"}, {"prog", "prog"}, {".hidden", ".hidden"},
                 {"dir.d/prog", "prog"},  {"a.b.p4", "a.b"}};
    // The directory is dropped first, so the dot in dir.d plays no part. Then only the last suffix
    // goes, turning a.b.p4 into a.b, while the leading dot of .hidden starts a name and not a
    // suffix.
    for (const auto &c : cases) EXPECT_EQ(metricsFileStem(c.path), c.stem) << c.path;
}

}  // namespace
}  // namespace P4::Test
