// Match-action table and extern object metrics.
#include <gtest/gtest.h>

#include "frontends/p4/metrics/externalObjectsMetric.h"
#include "frontends/p4/metrics/matchActionTableMetrics.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

// keySize is called directly on key elements built by hand, each with its type set on the
// expression. The metrics object is needed only to construct the pass; the test looks at the
// returned sizes alone.
TEST(MatchActionTables, KeySizeRules) {
    Diagnostics diag;
    TypeMap typeMap;
    MatchActionTableMetricsPass pass(&typeMap, *new MatchActionTableMetrics());
    auto key = [](const IR::Type *type) {
        return new IR::KeyElement(new IR::PathExpression(type, IR::ID("k")),
                                  new IR::PathExpression(IR::ID("exact")));
    };
    const auto *bits16 = IR::Type_Bits::get(16);
    const auto *typedefType = new IR::Type_Typedef(IR::ID("T"), bits16);
    // The enum S and the typedef T both rest on this 16-bit type and are expected to report its
    // width, so it is put in the map before either is measured.
    typeMap.setType(bits16, bits16);
    struct Case {
        const IR::Type *type;
        unsigned size;
    } cases[] = {
        {IR::Type_Bits::get(48), 48},
        {IR::Type_Bits::get(8, true), 8},
        {IR::Type_Boolean::get(), 1},
        {new IR::Type_Error(IR::ID("error")), 32},
        {new IR::Type_Enum(IR::ID("E")), 32},
        {new IR::Type_SerEnum(IR::ID("S"), bits16), 16},
        {new IR::Type_Type(IR::Type_Bits::get(8)), 8},
        {typedefType, 16},
        {new IR::Type_Varbits(32), 0},
        {IR::Type_Unknown::get(), 0},
    };
    // A plain enum or error counts as 32, a bool as 1, and a varbit or unknown type as 0, whatever
    // the varbit's maximum width.
    for (const auto &c : cases) EXPECT_EQ(pass.keySize(key(c.type)), c.size) << c.type;
    // A missing key element yields 0 and must not be dereferenced.
    EXPECT_EQ(pass.keySize(nullptr), 0u);
}

// The two tables named t1 are the point of this program. The one in C has 2 keys and 3 actions,
// the one in D has 1 of each, and both write to the same entry.
TEST(MatchActionTables, CountsAndAverages) {
    Diagnostics diag;
    const auto *program = parseText(R"(control C(in bit<8> a, in bit<8> b) {
    action x() { }
    action y() { }
    action z() { }
    table t1 { key = { a : exact; b : exact; } actions = { x; y; z; } }
    table t2 { key = { a : exact; b : exact; a : lpm; b : ternary; } actions = { x; } }
    table t3 { size = 4; }
    apply { }
}
control D(in bit<8> b) {
    action z() { }
    table t1 { key = { b : exact; } actions = { z; } }
    apply { }
}
)");
    ASSERT_NE(program, nullptr) << diag.text();
    TypeMap typeMap;
    Metrics metrics;
    MatchActionTableMetricsPass pass(&typeMap, metrics.matchActionTableMetrics);
    program->apply(pass);
    const auto &t = metrics.matchActionTableMetrics;
    EXPECT_EQ(t.numTables, 4u);

    // A table without properties still gets its entries.
    EXPECT_EQ(t.keysNum.at("t3"_cs), 0u);
    EXPECT_EQ(t.actionsNum.at("t3"_cs), 0u);
    EXPECT_EQ(t.keySizeSum.at("t3"_cs), 0u);
    // Two tables of one external name share an entry: keys add, actions
    // replace, and the totals add the entry after each table's own counts.
    EXPECT_EQ(t.keysNum.at("t1"_cs), 3u);
    EXPECT_EQ(t.actionsNum.at("t1"_cs), 1u);
    // The last term is the shared entry after D's table was added, 2 + 1 = 3, and not that table's
    // single key. The total is therefore 9, though the tables hold only 7 keys.
    EXPECT_EQ(t.totalKeys, 2u + 4u + 0u + 3u);
    EXPECT_EQ(t.totalActions, 3u + 1u + 0u + 1u);
    EXPECT_EQ(t.maxKeysPerTable, 4u);
    // The 3 comes from the t1 in C, whose entry has since been replaced by 1. The maximum must
    // thus be kept while the tables are visited, as the final entries would give 1.
    EXPECT_EQ(t.maxActionsPerTable, 3u);
    // The divisor is the number of tables, 4, and not the 3 distinct names.
    EXPECT_DOUBLE_EQ(t.avgKeysPerTable, 9.0 / 4);
    EXPECT_DOUBLE_EQ(t.avgActionsPerTable, 5.0 / 4);
    EXPECT_EQ(t.avgKeySize, 0.0);  // no key has a type yet
    std::vector<std::string> order;
    for (const auto &[name, keys] : t.keysNum) order.push_back(name.string());
    EXPECT_EQ(order, (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(diag.errors(), 0u);
}

TEST(ExternObjects, DeclarationsCallsAndInstances) {
    Diagnostics diag;
    const auto *program = parseText(R"(extern void ext_fn(in bit<8> x);
extern Counter { Counter(); void count(); }
extern Gen<T> { Gen(); void use(); }
action local() { }
control C(in bit<8> v) {
    Counter() c;
    Gen<bit<8>>() g;
    apply {
        ext_fn(v);
        ext_fn(v);
        local();
    }
}
)");
    ASSERT_NE(program, nullptr);
    Metrics metrics;
    ExternalObjectsMetricPass pass(metrics.externMetrics);
    program->apply(pass);
    const auto &e = metrics.externMetrics;
    EXPECT_EQ(e.externFunctions, 1u);
    EXPECT_EQ(e.externStructures, 2u);
    // Calls are counted one by one, so the two identical calls of ext_fn give 2.
    EXPECT_EQ(e.externFunctionCalls, 2u);  // local() is no extern
    EXPECT_EQ(e.externStructureUses, 1u);  // the generic instance adds nothing

    // A method called through an instance, once the base has its type.
    const auto *counter = program->objects.at(1)->to<IR::Type_Extern>();
    ASSERT_NE(counter, nullptr);
    // This member is built by hand because the parsed program has no inferred types: the extern
    // type sits on the base expression. The same pass is applied again, so it still knows the
    // methods it saw declared.
    const auto *call = new IR::Member(new IR::PathExpression(counter, IR::ID("c")), IR::ID("count"));
    call->apply(pass);
    const auto *other = new IR::Member(new IR::PathExpression(counter, IR::ID("c")), IR::ID("nosuch"));
    other->apply(pass);
    // Both members have a base of extern type, so the uses rise from 1 to 3. Only count is a
    // declared method, so the calls rise from 2 to 3 and nosuch adds none.
    EXPECT_EQ(e.externStructureUses, 3u);
    EXPECT_EQ(e.externFunctionCalls, 3u);
}

}  // namespace
}  // namespace P4::Test
