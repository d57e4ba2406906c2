// Pipelines of small PNA programs: the layout from the control-flow graph,
// tables with their keys, sizes, attached externs, next tables, default
// entries and constant entries.

#include "backends/veska/common/control.h"

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Util::JsonArray;
using Util::JsonObject;

// The target's own converters of these externs come with the back end;
// here their instances write nothing.
class SilentInstances : public VESKA::ExternConverter {
 public:
    void convertExternInstance(VESKA::ConversionContext *, const IR::Declaration *,
                               const IR::ExternBlock *, const bool &) override {}
};
// Registered by address, so it lives at namespace scope for as long as the tests run. It is
// defined above registerSilent because objects in one source file are constructed in order of
// definition.
SilentInstances silentInstances;
struct RegisterSilent {
    RegisterSilent() {
        // Runs during static initialization, so the externs used by the programs below have a
        // converter before the first test starts.
        for (const char *name : {"DirectCounter", "DirectMeter", "ActionProfile", "ActionSelector"})
            VESKA::ExternConverter::registerExternConverter(cstring(name), &silentInstances);
    }
} registerSilent;

// Both headers are emitted by the deparser. The struct names matter to the expected JSON: a field
// of meta_t shows up there as "meta_t.x" in "scalars".
std::string programWith(const std::string &control) {
    return pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<8> ttl; bit<32> src; bit<32> dst; }
struct headers_t { eth_t eth; ip_t ip; }
struct meta_t { bit<8> x; bit<16> y; })",
                      control, "pkt.emit(hdr.eth); pkt.emit(hdr.ip);");
}

// One control that serves all PipelineTest cases. Execution goes from exact_lpm to ternary_t, on a
// hit through range_t, then to counted, for a2 through grows, and last to the if. Changing a
// property, an entry or the order of the apply block changes expected strings in several tests.
const char *tables = R"(
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    ActionProfile(128) ap;
    action a1(bit<8> v) { meta.x = v; }
    action a2() { meta.y = 1; }
    table exact_lpm {
        key = { hdr.eth.type: exact; hdr.ip.dst: lpm; }
        actions = { a1; a2; }
        size = 100;
        default_action = a1(3);
    }
    table ternary_t {
        key = { meta.x: optional; hdr.ip.src & 0xff00: ternary @name("masked");
                hdr.ip.ttl[7:4]: exact; }
        actions = { a1; a2; }
    }
    table range_t {
        key = { hdr.ip.ttl: range; hdr.eth.type: ternary; hdr.ip.dst: lpm; }
        actions = { a2; }
        size = 100;
        const entries = {
            (1 .. 5, 0x800 &&& 0xff00, 0x0a000000 &&& 0xff000000) : a2();
            (7, 0x86dd, 0x0a000000) : a2();
            (_, _, _) : a2();
        }
    }
    table counted {
        key = { hdr.eth.dst: exact; }
        actions = { a1; a2; }
        pna_direct_counter = dc;
        pna_direct_meter = dm;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        pna_implementation = ap;
    }
    table grows {
        key = { hdr.eth.dst: exact; }
        actions = { a2; }
        size = 1;
        entries = { (1) : a2(); (2) : a2(); }
    }
    table unused { actions = { a2; } }
    apply {
        exact_lpm.apply();
        if (ternary_t.apply().hit) { range_t.apply(); }
        switch (counted.apply().action_run) {
            a2: { grows.apply(); }
        }
        if (meta.x == 1) { meta.y = 2; }
    }
)";

// Converts the shared program anew for each test. A failed assertion in SetUp keeps the test body
// from running, so the tests use pipeline without checking it for null.
class PipelineTest : public ::testing::Test {
 protected:
    Conversion c;
    JsonObject *pipeline = nullptr;

    void SetUp() override {
        ASSERT_TRUE(c.load(programWith(tables))) << c.diagnostics.text();
        c.convertActions();
        // The direct meter's reads are recorded while actions are converted.
        const auto *dm = c.find<IR::Declaration_Instance>("dm"_cs);
        ASSERT_NE(dm, nullptr);
        // No action in this program reads dm, so no destination would be recorded for it; the test
        // sets one by hand before the tables are converted.
        c.structure.directMeterMap.setDestination(dm, new IR::PathExpression("colour"));
        c.convertControl();
        ASSERT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
        ASSERT_EQ(c.json->pipelines->size(), 1u);
        pipeline = c.json->pipelines->at(0)->to<JsonObject>();
    }
    JsonObject *table(const char *name) {
        // Tables and actions carry their names in the control.
        return VESKA::JsonObjects::find_object_by_name(pipeline->getAs<JsonArray>("tables"),
                                                      cstring(std::string("C.") + name));
    }
    // Keeps three outcomes apart: a table that was not written gives "<no table>", a missing key
    // "<absent>", and a key that is present with a null value "null".
    std::string member(const char *tableName, const char *key) {
        auto *t = table(tableName);
        if (t == nullptr) return "<no table>";
        auto found = t->find(key);
        return found == t->end() ? "<absent>" : text(found->second);
    }
    // Comparing this string checks the order of the keys and that there are no others, not just
    // that the expected ones are present.
    std::string keys(JsonObject *object) {
        std::string result;
        for (const auto &entry : *object) result += entry.first.string() + " ";
        return result;
    }
};

TEST_F(PipelineTest, LayoutFollowsTheGraph) {
    EXPECT_EQ(keys(pipeline), "name id source_info init_table tables action_profiles conditionals ");
    EXPECT_EQ(text(pipeline->getAs<Util::JsonValue>("init_table")), R"("C.exact_lpm")");
    // In graph order; the table that is never applied is not written.
    std::string names;
    for (auto *t : *pipeline->getAs<JsonArray>("tables"))
        names += text(t->to<JsonObject>()->getAs<Util::JsonValue>("name")) + " ";
    // range_t comes before counted because the hit branch is visited before what follows the if.
    EXPECT_EQ(names, R"("C.exact_lpm" "C.ternary_t" "C.range_t" "C.counted" "C.grows" )");
    auto *conditionals = pipeline->getAs<JsonArray>("conditionals");
    // Testing hit or action_run is part of the table's own next tables, so only the comparison of
    // meta.x becomes a conditional.
    ASSERT_EQ(conditionals->size(), 1u);
    auto *conditional = conditionals->at(0)->to<JsonObject>();
    EXPECT_EQ(keys(conditional), "name id source_info expression true_next false_next ");
    // The constant takes the width of meta.x: 1 in bit<8> is written with two digits as 0x01.
    EXPECT_EQ(text(conditional->getAs<JsonObject>("expression")),
              R"({"type":"expression","value":{"op":"==","left":{"type":"field","value":)"
              R"(["scalars","meta_t.x"]},"right":{"type":"hexstr","value":"0x01"}}})");
    // Both ways lead to the end of the control.
    EXPECT_EQ(text(conditional->find("true_next")->second), "null");
    // The body of the if is an assignment, which adds no node, and no table follows, so true_next
    // is null just like false_next.
    EXPECT_EQ(text(conditional->find("false_next")->second), "null");
}

TEST_F(PipelineTest, NextTables) {
    // With no branch on the result, each action leads to the same table as the default.
    EXPECT_EQ(member("exact_lpm", "base_default_next"), R"("C.ternary_t")");
    EXPECT_EQ(member("exact_lpm", "next_tables"),
              R"({"C.a1":"C.ternary_t","C.a2":"C.ternary_t"})");
    // A table tested for a hit.
    EXPECT_EQ(member("ternary_t", "base_default_next"), "null");
    // A miss skips the body of the if and goes on to what follows it, which is counted.
    EXPECT_EQ(member("ternary_t", "next_tables"), R"({"__HIT__":"C.range_t","__MISS__":"C.counted"})");
    // A switch on the action: its case first, the other action by default.
    std::string ifNode =
        text(pipeline->getAs<JsonArray>("conditionals")->at(0)->to<JsonObject>()->find("name")->second);
    // The conditional's name contains a node id, so it is read from the output and not written
    // out. The text already has its quotes and can be spliced into the expected JSON.
    EXPECT_EQ(member("counted", "base_default_next"), ifNode);
    // NoAction is listed although the source does not name it: counted declares no default action,
    // and the front end then supplies NoAction. exact_lpm declares a1 as its default and has no
    // such entry.
    EXPECT_EQ(member("counted", "next_tables"), R"({"C.a2":"C.grows","C.a1":)" + ifNode + R"(,"NoAction":)" + ifNode + "}");
}

TEST_F(PipelineTest, KeysAndMatchTypes) {
    // The table takes the most general kind among its keys: exact with lpm gives lpm, an added
    // ternary key gives ternary, and a range key gives range.
    EXPECT_EQ(member("exact_lpm", "match_type"), R"("lpm")");
    EXPECT_EQ(member("exact_lpm", "key"),
              R"([{"match_type":"exact","name":"hdr.eth.type","target":["eth","type"],)"
              R"("mask":null},{"match_type":"lpm","name":"hdr.ip.dst","target":["ip","dst"],)"
              R"("mask":null}])");
    EXPECT_EQ(member("ternary_t", "match_type"), R"("ternary")");
    // An optional key is written as ternary. Masks cover the whole field: & 0xff00 on the 32-bit
    // src becomes 0x0000ff00, and the slice [7:4] of the 8-bit ttl sets bits 4 to 7, 0xf0.
    EXPECT_EQ(member("ternary_t", "key"),
              R"([{"match_type":"ternary","name":"meta.x","target":["scalars","meta_t.x"],)"
              R"("mask":null},{"match_type":"ternary","name":"masked","target":["ip","src"],)"
              R"("mask":"0x0000ff00"},{"match_type":"exact","name":"hdr.ip.ttl[7:4]",)"
              R"("target":["ip","ttl"],"mask":"0xf0"}])");
    EXPECT_EQ(member("range_t", "match_type"), R"("range")");
    EXPECT_EQ(member("unused", "name"), "<no table>");
}

TEST_F(PipelineTest, SizesAndAttachedExterns) {
    EXPECT_EQ(member("exact_lpm", "max_size"), "100");
    // ternary_t declares no size and gets the default.
    EXPECT_EQ(member("ternary_t", "max_size"), "1024");
    // Constant entries fix the size; entries the control plane may add to
    // keep it, raised to the entry count.
    EXPECT_EQ(member("range_t", "max_size"), "3");
    // grows declares size 1 but has two entries, so the result is 2; range_t declares 100 and
    // still gets 3.
    EXPECT_EQ(member("grows", "max_size"), "2");
    EXPECT_EQ(member("exact_lpm", "type"), R"("simple")");
    EXPECT_EQ(member("exact_lpm", "with_counters"), "false");
    EXPECT_EQ(member("exact_lpm", "support_timeout"), "false");
    EXPECT_EQ(member("exact_lpm", "direct_meters"), "null");
    // The architecture's own property names.
    EXPECT_EQ(member("counted", "type"), R"("indirect")");
    EXPECT_EQ(member("counted", "action_profile"), R"("C.ap")");
    EXPECT_EQ(member("counted", "with_counters"), "true");
    EXPECT_EQ(member("counted", "support_timeout"), "true");
    // A single name and not an array, despite the plural key.
    EXPECT_EQ(member("counted", "direct_meters"), R"("C.dm")");
    const auto *dm = c.find<IR::Declaration_Instance>("dm"_cs);
    auto *meter = c.structure.directMeterMap.getInfo(dm);
    ASSERT_NE(meter, nullptr);
    // Converting the table also completes the meter's record: its size is that of counted, which
    // declares none and so has the default of 1024.
    EXPECT_EQ(meter->size, 1024u);
    EXPECT_EQ(meter->table, c.find<IR::P4Table>("counted"_cs));
    EXPECT_EQ(c.structure.directCounterTables.count("C.dc"_cs), 1u);
    auto *t = table("counted");
    // There is no default_entry here, unlike in exact_lpm; this table takes its actions through an
    // action profile.
    EXPECT_EQ(keys(t),
              "name id source_info key match_type type action_profile max_size with_counters "
              "support_timeout direct_meters action_ids actions base_default_next next_tables ");
}

TEST_F(PipelineTest, ActionsAndDefaultEntry) {
    // Ids are looked up because they depend on the other actions in the program; at() throws if an
    // action never got one.
    auto a1 = c.structure.actionIds.at(c.find<IR::P4Action>("a1"_cs));
    auto a2 = c.structure.actionIds.at(c.find<IR::P4Action>("a2"_cs));
    EXPECT_EQ(member("exact_lpm", "action_ids"),
              "[" + std::to_string(a1) + "," + std::to_string(a2) + "]");
    EXPECT_EQ(member("exact_lpm", "actions"), R"(["C.a1","C.a2"])");
    // The argument 3 is written as 0x3 without padding to the parameter's 8 bits, unlike the
    // constants in match keys. action_const is false since default_action is not declared const.
    EXPECT_EQ(member("exact_lpm", "default_entry"),
              R"({"action_id":)" + std::to_string(a1) +
                  R"(,"action_const":false,"action_data":["0x3"],"action_entry_const":false})");
}

TEST_F(PipelineTest, ConstantEntries) {
    auto *entries = table("range_t")->getAs<JsonArray>("entries");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 3u);
    // Joins an entry's match key and priority into one string, so a mismatch shows both.
    auto entry = [&](size_t i) {
        auto *object = entries->at(i)->to<JsonObject>();
        return text(object->getAs<JsonArray>("match_key")) + " " +
               text(object->find("priority")->second);
    };
    // The lpm mask 0xff000000 has 8 leading ones, which gives prefix_length 8. Priorities count up
    // from 1 in source order.
    EXPECT_EQ(entry(0),
              R"([{"match_type":"range","start":"0x01","end":"0x05"},)"
              R"({"match_type":"ternary","key":"0x0800","mask":"0xff00"},)"
              R"({"match_type":"lpm","key":"0x0a000000","prefix_length":8}] 1)");
    // Plain values are widened to the kind of their key: 7 becomes the range 7 to 7, 0x86dd gets a
    // full mask, and the address a prefix of 32 bits.
    EXPECT_EQ(entry(1),
              R"([{"match_type":"range","start":"0x07","end":"0x07"},)"
              R"({"match_type":"ternary","key":"0x86dd","mask":"0xffff"},)"
              R"({"match_type":"lpm","key":"0x0a000000","prefix_length":32}] 2)");
    // A don't-care matches everything in the form of each kind: the full range of 8 bits, a zero
    // mask, and a prefix of length 0.
    EXPECT_EQ(entry(2),
              R"([{"match_type":"range","start":"0x00","end":"0xff"},)"
              R"({"match_type":"ternary","key":"0x0000","mask":"0x0000"},)"
              R"({"match_type":"lpm","key":"0x00000000","prefix_length":0}] 3)");
    auto *first = entries->at(0)->to<JsonObject>();
    EXPECT_EQ(keys(first), "source_info match_key action_entry priority ");
    auto a2 = c.structure.actionIds.at(c.find<IR::P4Action>("a2"_cs));
    // a2 has no parameters, yet action_data is written as an empty array and not left out.
    EXPECT_EQ(text(first->getAs<JsonObject>("action_entry")),
              R"({"action_id":)" + std::to_string(a2) + R"(,"action_data":[]})");
}

// Programs whose pipeline cannot be written: each error, and no pipeline.
struct Rejected {
    const char *control;
    const char *message;
};

class RejectedPipeline : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedPipeline, ReportsAndWritesNothing) {
    Conversion c;
    // load fails if the front end reports an error, so the errors counted below come from the
    // conversion.
    ASSERT_TRUE(c.load(programWith(GetParam().control))) << c.diagnostics.text();
    c.convertActions();
    c.convertControl();
    EXPECT_GT(c.diagnostics.errors(), 0u);
    EXPECT_TRUE(c.diagnostics.says(GetParam().message)) << c.diagnostics.text();
    // The pipeline is withheld as a whole, not written without the offending table.
    EXPECT_EQ(c.json->pipelines->size(), 0u);
}

// The last two cases fail because a table is written once, with one set of next tables. Applying t
// twice in a row would make t its own successor, and in the two branches t would need both u and v
// as its next table.
INSTANTIATE_TEST_SUITE_P(
    Controls, RejectedPipeline,
    ::testing::Values(
        Rejected{R"(
    action a() {}
    table t { key = { hdr.ip.src: lpm; hdr.ip.dst: lpm; } actions = { a; } }
    apply { t.apply(); })",
                 "multiple LPM keys in table C.t not supported"},
        Rejected{R"(
    action a() {}
    table t { key = { hdr.eth.type: exact; } actions = { a; }
              const entries = { (1) : a() @priority(meta.x); } }
    apply { t.apply(); })",
                 "Invalid priority value @priority; must be constant."},
        Rejected{R"(
    action a() {}
    table t { actions = { a; } }
    apply { t.apply(); t.apply(); })",
                 "contains a path from table C.t back to itself"},
        Rejected{R"(
    action a() {}
    table t { actions = { a; } }
    table u { actions = { a; } }
    table v { actions = { a; } }
    apply { if (meta.x == 1) { t.apply(); u.apply(); } else { t.apply(); v.apply(); } })",
                 "because table C.t has multiple successors"}));

// The accepted counterpart of the multiple successors case: t has two nodes, but both lead to the
// end of the control, so one set of next tables serves both.
TEST(Pipeline, OneTableInBothBranchesLeadingToOnePlace) {
    Conversion c;
    ASSERT_TRUE(c.load(programWith(R"(
    action a() {}
    table t { actions = { a; } }
    apply { if (meta.x == 1) { t.apply(); } else { t.apply(); } })")))
        << c.diagnostics.text();
    c.convertActions();
    c.convertControl();
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    ASSERT_EQ(c.json->pipelines->size(), 1u);
    // Written once, at its first node.
    EXPECT_EQ(c.json->pipelines->at(0)->to<JsonObject>()->getAs<JsonArray>("tables")->size(), 1u);
}

// The control declares no actions, so their conversion is left out. The arrays are still written,
// empty, and init_table is null.
TEST(Pipeline, EmptyControl) {
    Conversion c;
    ASSERT_TRUE(c.load(programWith("apply {}"))) << c.diagnostics.text();
    c.convertControl();
    ASSERT_EQ(c.json->pipelines->size(), 1u);
    auto *pipeline = c.json->pipelines->at(0)->to<JsonObject>();
    EXPECT_EQ(text(pipeline->find("init_table")->second), "null");
    EXPECT_EQ(text(pipeline->getAs<JsonArray>("tables")), "[]");
    EXPECT_EQ(text(pipeline->getAs<JsonArray>("conditionals")), "[]");
}

}  // namespace
}  // namespace P4::Test
