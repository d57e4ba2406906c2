// Counters, direct counters, meters and direct meters: their primitives,
// their entries in the document, and what they report.

#include <gtest/gtest.h>

#include "test/unit/externs/externs_fixture.h"

namespace P4::Test {
namespace {

// Checks how the counters and meters of a P4 program are turned into the target's JSON. The P4
// text below is loaded as one program, its actions are converted and then its control, and the
// results are read back as action primitives, counter and meter arrays, extern instances and
// diagnostics. Calls on direct instances leave no primitive behind, so the tests look for those
// instances in the arrays. The later tests build small programs of their own, for calls and
// instances that the converters report or leave out.
const char *types = R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; PNA_MeterColor_t color; PNA_MeterColor_t other; })";

// The control body behind the Counters fixture. Neither spare nor tableless is attached to a table
// or called by an action; they are declared to be found absent. The sizes 1024, 256 and 512
// differ, so a number in the JSON points back to one declaration. Both meter_it and meter_again
// send the direct meter's colour to meta.other, because the meter array has room for a single
// result_target.
const char *counters = R"(
    Counter<bit<32>, bit<32>>(1024, PNA_CounterType_t.PACKETS) c;
    DirectCounter<bit<32>>(PNA_CounterType_t.BYTES) dc;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) spare;
    Meter<bit<32>>(256, PNA_MeterType_t.BYTES) m;
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    DirectMeter(PNA_MeterType_t.BYTES) tableless;
    action count_it() { c.count(meta.idx); dc.count(); }
    action meter_it() {
        meta.color = m.execute(meta.idx);
        m.execute(meta.idx);
        meta.other = dm.execute();
    }
    action meter_again() { meta.other = dm.execute(); }
    table t {
        key = { hdr.eth.dst: exact; }
        actions = { count_it; meter_it; meter_again; }
        pna_direct_counter = dc;
        pna_direct_meter = dm;
        size = 512;
    }
    apply { t.apply(); })";

class Counters : public ::testing::Test {
 protected:
    ExternConversion c;
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may rely on a
        // loaded program.
        ASSERT_TRUE(c.loadPna(pnaProgram(types, counters))) << c.diagnostics.text();
        c.convertActions();
        c.convertControl();
    }
};

TEST_F(Counters, CountPrimitives) {
    auto *primitives = c.primitives("C.count_it");
    ASSERT_NE(primitives, nullptr);
    // The direct counter's call writes nothing: the table counts. A 32-bit
    // index may reach past the 1024 cells, which the target does not check:
    // the count is jumped over for such an index.
    ASSERT_EQ(primitives->size(), 2u);
    // The guard is meta.idx < 1024, with 1024 written as 0x00000400. For index 1023 it holds and
    // the count at position 1 runs; for index 1024 it is zero and the jump leads to 2, one past
    // the last primitive.
    EXPECT_EQ(shape(primitives->at(0)),
              R"({"op":"_jump_if_zero","parameters":[{"type":"expression","value":)"
              R"({"type":"expression","value":{"op":"b2d","left":null,"right":)"
              R"({"type":"expression","value":{"op":"<","left":{"type":"field","value":)"
              R"(["scalars","meta_t.idx"]},"right":{"type":"hexstr","value":"0x00000400"}}}}}},)"
              R"({"type":"hexstr","value":"0x2"}],"source_info":{}})");
    EXPECT_EQ(shape(primitives->at(1)),
              R"({"op":"_Counter_count","parameters":[{"type":"extern","value":"C.c"},)"
              R"({"type":"field","value":["scalars","meta_t.idx"]}],"source_info":{}})");
}

TEST_F(Counters, CounterArraysAndInstances) {
    // The whole array is compared, so an extra entry or a changed order fails here. The indexed
    // counter carries a size, the direct one the table it is bound to.
    EXPECT_EQ(shape(c.json->counter_arrays),
              R"([{"name":"C.c","id":#,"source_info":{},"size":1024,"is_direct":false},)"
              R"({"name":"C.dc","id":#,"source_info":{},"is_direct":true,"binding":"C.t"}])");
    // CounterTypeConverter in the fixture encodes PACKETS as 1, which stringRepr writes in one
    // byte as 0x01; BYTES would give 0x00.
    EXPECT_EQ(shape(VESKA::JsonObjects::find_object_by_name(c.json->extern_instances, "C.c"_cs)),
              R"({"name":"C.c","id":#,"type":"Counter","source_info":{},"attribute_values":[)"
              R"({"name":"n_counters","type":"hexstr","value":"0x00000400"},)"
              R"({"name":"type","type":"hexstr","value":"0x01"}]})");
    // The target has no extern type for a direct counter: the array is all.
    EXPECT_EQ(ExternConversion::named(c.json->extern_instances, "C.dc"), "null");
    // No table names it and nothing counts it: written nowhere.
    EXPECT_EQ(ExternConversion::named(c.json->extern_instances, "C.spare"), "null");
    EXPECT_EQ(ExternConversion::named(c.json->counter_arrays, "C.spare"), "null");
}

TEST_F(Counters, MeterPrimitives) {
    // The action makes three meter calls but one primitive is expected: the bare m.execute gives
    // none, and dm.execute shows up as result_target in the meter array instead.
    auto *primitives = c.primitives("C.meter_it");
    ASSERT_NE(primitives, nullptr);
    // The index, then the destination of an assigned result (an enum field,
    // which no mid end has lowered here); the execute whose colour nobody
    // takes writes nothing.
    ASSERT_EQ(primitives->size(), 1u);
    EXPECT_EQ(shape(primitives->at(0)),
              R"({"op":"_Meter_execute","parameters":[{"type":"extern","value":"C.m"},)"
              R"({"type":"field","value":["scalars","meta_t.idx"]},)"
              R"({"type":"header","value":"color"}],"source_info":{}})");
}

TEST_F(Counters, MeterInstanceAttributesInOrder) {
    // Compared as text, so the order of the attributes counts as much as their values. The 256
    // meters appear as 0x00000100, and BYTES becomes the string "bytes", unlike a counter's type,
    // which is a numeric code.
    EXPECT_EQ(shape(VESKA::JsonObjects::find_object_by_name(c.json->extern_instances, "C.m"_cs)),
              R"({"name":"C.m","id":#,"type":"Meter","source_info":{},"attribute_values":[)"
              R"({"name":"is_direct","type":"hexstr","value":"0x0"},)"
              R"({"name":"n_meters","type":"hexstr","value":"0x00000100"},)"
              R"({"name":"rate_count","type":"hexstr","value":"0x2"},)"
              R"({"name":"type","type":"string","value":"bytes"}]})");
}

TEST_F(Counters, DirectMeterTakesItsTableAndDestination) {
    // The size 512 and the binding are those of table t, which names dm in pna_direct_meter. The
    // target field "other" is the one the actions assign the colour to.
    EXPECT_EQ(shape(c.json->meter_arrays),
              R"([{"name":"C.dm","id":#,"source_info":{},"is_direct":true,"rate_count":2,)"
              R"("type":"packets","size":512,"binding":"C.t",)"
              R"("result_target":"other"}])");
    // A meter that nothing attaches or executes is left out; no internal
    // error.
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    EXPECT_EQ(ExternConversion::named(c.json->meter_arrays, "C.tableless"), "null");
}

TEST(DirectCounter, ACountThatNoTableOwningTheCounterRunsIsRefused) {
    ExternConversion c;
    // Two different mistakes in one program. Action a counts dc, which belongs to t, but it is u
    // that runs a. Action b counts a counter that no table names at all.
    ASSERT_TRUE(c.loadPna(pnaProgram(types, R"(
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) dc;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) none;
    action a() { dc.count(); }
    action b() { none.count(); }
    table t { key = { hdr.eth.dst: exact; } actions = { NoAction; } pna_direct_counter = dc; }
    table u { key = { hdr.eth.src: exact; } actions = { a; b; } }
    apply { t.apply(); u.apply(); })")))
        << c.diagnostics.text();
    c.convertActions();
    c.convertControl();
    // One error for each bad call; attaching dc to t, whose action never counts, must not add a
    // third.
    EXPECT_EQ(c.diagnostics.errors(), 2u) << c.diagnostics.text();
    EXPECT_TRUE(c.diagnostics.says(
        "dc.count(): direct counter C.dc belongs to table C.t; table C.u cannot count it"))
        << c.diagnostics.text();
    EXPECT_TRUE(c.diagnostics.says("none.count(): direct counter C.none belongs to no table"))
        << c.diagnostics.text();
}

TEST(DirectMeter, ATableWithAMeterNoActionReadsIsWarnedAboutAndRunsNoMeter) {
    ExternConversion c;
    // The meter is attached to t, but the table's one action just sets meta.idx, so no field is
    // ever named to receive the colour.
    ASSERT_TRUE(c.loadPna(pnaProgram(types, R"(
    DirectMeter(PNA_MeterType_t.PACKETS) dm;
    action a() { meta.idx = 1; }
    table t { key = { hdr.eth.dst: exact; } actions = { a; } pna_direct_meter = dm; }
    apply { t.apply(); })")))
        << c.diagnostics.text();
    c.convertActions();
    c.convertControl();
    // The message below is a warning: it has to appear while the error count stays at zero.
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    EXPECT_TRUE(c.diagnostics.says(
        "C.t: no action takes the colour of direct meter C.dm; the meter is left out"))
        << c.diagnostics.text();
    // The array and the table must agree. Once the meter is left out of the array, a table still
    // naming it would refer to something the document does not hold.
    EXPECT_EQ(text(c.json->meter_arrays), "[]");
    auto *pipeline = c.json->pipelines->at(0)->to<Util::JsonObject>();
    auto *table = pipeline->getAs<Util::JsonArray>("tables")->at(0)->to<Util::JsonObject>();
    EXPECT_EQ(text(table->at("direct_meters")), "null");
}

/// Calls the target cannot run, each reported, and calls whose result
/// nobody takes, none; no primitive either way.
TEST(CounterMeterCalls, ArgumentCounts) {
    // One row is one call: oneAction puts the declaration into the main control and the statement
    // into action a, which table t runs. The message may be just a part of the full diagnostic, as
    // in the row where a bare colour-aware execute is cut off after "colour-blind".
    struct Case {
        const char *declaration;
        const char *statement;
        const char *message;  // null: no error
        bool model;           // the message is a model error
    } cases[] = {
        {"DirectCounter<bit<32>>(PNA_CounterType_t.BYTES) x;", "x.count();", nullptr, false},
        {"Meter<bit<32>>(16, PNA_MeterType_t.BYTES) x;",
         "meta.color = x.execute(meta.idx, meta.other);",
         "x.execute(meta.idx, meta.other): the target's meters are colour-blind; a "
         "colour-aware execute is not supported",
         false},
        // Colour-aware as a statement: the colour is not an index.
        {"Meter<bit<32>>(16, PNA_MeterType_t.BYTES) x;", "x.execute(meta.idx, meta.other);",
         "x.execute(meta.idx, meta.other): the target's meters are colour-blind", false},
        {"Meter<bit<32>>(16, PNA_MeterType_t.BYTES) x;", "x.execute(meta.idx);", nullptr, false},
        {"DirectMeter(PNA_MeterType_t.BYTES) x;", "meta.color = x.execute(meta.other);",
         "x.execute(meta.other): the target's direct meters are colour-blind; a colour-aware "
         "execute is not supported",
         false},
        {"DirectMeter(PNA_MeterType_t.BYTES) x;", "x.execute(meta.other);",
         "a colour-aware execute is not supported", false},
        {"DirectMeter(PNA_MeterType_t.BYTES) x;", "x.execute();", nullptr, false},
        {"Random<bit<32>>(1, 2) x;", "x.read();", nullptr, false},
    };
    for (const auto &k : cases) {
        // A new conversion for each row, so that a diagnostic or primitive left by one row cannot
        // satisfy the checks of the next.
        ExternConversion c;
        ASSERT_TRUE(c.loadPna(pnaProgram(types, oneAction(k.declaration, k.statement))))
            << c.diagnostics.text();
        c.convertActions();
        auto *primitives = c.primitives("C.a");
        // A missing action gives null and an action that writes nothing gives an empty array.
        // Ruling out null first keeps a misspelt action name from passing for an empty result.
        ASSERT_NE(primitives, nullptr);
        EXPECT_EQ(text(primitives), "[]") << k.statement;
        if (k.message == nullptr) {
            EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
        } else {
            EXPECT_TRUE(c.diagnostics.says(k.message)) << c.diagnostics.text();
            // The suffix marks a model error, a call that does not fit the architecture file.
            // These calls are well-formed P4 that the target cannot run, so their messages must
            // come without it.
            EXPECT_EQ(c.diagnostics.says(". Are you using an up-to-date v1model.p4?"), k.model)
                << c.diagnostics.text();
        }
    }
}

}  // namespace
}  // namespace P4::Test
