// The PNA target's own converters: Hash, InternetChecksum and Register.

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "frontends/p4/methodInstance.h"
#include "test/unit/externs/externs_fixture.h"

namespace P4::Test {
namespace {

using VESKA::ExternConverter;
using VESKA::JsonObjects;

// Checks how Register, Hash and InternetChecksum calls become primitives, arrays and extern
// instances. The fragments below are joined by program() into one P4 source with a checksum in the
// parser, another in the deparser and a main control that can be replaced. The Pna fixture loads
// that source and converts its actions; its tests then run the further steps whose output they
// read, control for registers and hashes, parser and deparser for checksums. The last tests pass
// other controls through the same builder, to see what is reported and what is still written.
const char *types = R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<8> ttl; bit<8> proto; bit<16> csum; bit<32> src; }
struct headers_t { eth_t eth; ip_t ip; }
struct meta_t { bit<32> idx; bit<16> value; bit<16> h1; bit<32> h2; bool ok; bit<16> sum; })";

// The two hash calls differ in form as well as in algorithm: h16 takes just the data, while hd
// takes a base of 10, the data and a bound of 1024. HashForms expects a different primitive for
// each.
const char *control = R"(
    Register<bit<16>, bit<32>>(1024) r;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h16;
    Hash<bit<32>>(PNA_HashAlgorithm_t.TARGET_DEFAULT) hd;
    action rw() {
        meta.value = r.read(meta.idx);
        r.write(meta.idx, meta.value);
    }
    action hashes() {
        meta.h1 = h16.get_hash({hdr.eth.src});
        meta.h2 = hd.get_hash(32w10, {hdr.eth.type}, 32w1024);
    }
    table t { key = { hdr.eth.dst: exact; } actions = { rw; hashes; } }
    apply { t.apply(); })";

// Parser text with its own checksum instance. The comparison of ck.get() with the header's
// checksum is meant to be converted as a unit, so splitting it into two statements would change
// which primitive the test sees.
const char *states = R"(
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.eth);
        pkt.extract(hdr.ip);
        ck.clear();
        ck.add({hdr.ip.ttl, hdr.ip.proto, hdr.ip.src});
        meta.ok = (ck.get() == hdr.ip.csum);
        meta.sum = ck.get_state();
        transition accept;
    })";

const char *deparser = R"(
        dck.subtract({hdr.ip.ttl, hdr.ip.proto});
        dck.set_state(meta.sum);
        hdr.ip.csum = dck.get();
        pkt.emit(hdr.eth);)";

// Builds the full source, with the parser and deparser text fixed and the main control given by
// the caller. A control passed in place of the default must fit the names in the types above, such
// as hdr.eth and meta.idx.
std::string program(const std::string &controlText = control) {
    std::string text = pnaProgram(types, controlText, deparser, states);
    // The deparser's own checksum instance.
    auto at = text.find("    apply {\n" + std::string(deparser).substr(0, 10));
    // The searched text is the apply line followed by the first ten characters of the deparser
    // body: a newline, eight spaces and a "d". That picks the deparser's apply block and not the
    // main control's, and the declaration lands just before it. If the layout of the generated
    // program changes and nothing matches, insert throws std::out_of_range.
    return text.insert(at, "    InternetChecksum() dck;\n");
}

class Pna : public ::testing::Test {
 protected:
    ExternConversion c;
    void SetUp() override {
        ASSERT_TRUE(c.loadPna(program())) << c.diagnostics.text();
        c.convertActions();
    }
    /// The primitives of the main parser's (only) state, or the deparser.
    Util::JsonArray *parserOps() {
        // Reads what convertParser wrote, so a test must call that first. The first parse state is
        // start, the one state in the parser text; deparser output is read from c.json->deparsers
        // instead.
        auto *parser = c.json->parsers->at(0)->to<Util::JsonObject>();
        auto *state = parser->getAs<Util::JsonArray>("parse_states")->at(0);
        return state->to<Util::JsonObject>()->getAs<Util::JsonArray>("parser_ops");
    }
};

TEST_F(Pna, RegisterReadAndWrite) {
    auto *primitives = c.primitives("C.rw");
    ASSERT_NE(primitives, nullptr);
    ASSERT_EQ(primitives->size(), 2u);
    // A register access is a plain assign whose first parameter is the destination. Here the
    // register cell, given as its name and index, is the source; in the write below the same pair
    // comes first.
    EXPECT_EQ(shape(primitives->at(0)),
              R"({"op":"assign","parameters":[)"
              R"({"type":"field","value":["scalars","meta_t.value"]},)"
              R"({"type":"register","value":["C.r",)"
              R"({"type":"field","value":["scalars","meta_t.idx"]}]}],"source_info":{}})");
    EXPECT_EQ(shape(primitives->at(1)),
              R"({"op":"assign","parameters":[{"type":"register","value":["C.r",)"
              R"({"type":"field","value":["scalars","meta_t.idx"]}]},)"
              R"({"type":"field","value":["scalars","meta_t.value"]}],"source_info":{}})");
    // The primitives come from the actions converted in SetUp, but the register array needs the
    // control. Its bitwidth 16 is the cell type bit<16>, not the 32-bit index type.
    c.convertControl();
    EXPECT_EQ(shape(c.json->register_arrays),
              R"([{"name":"C.r","id":#,"source_info":{},"size":1024,"bitwidth":16}])");
}

TEST_F(Pna, HashForms) {
    auto *primitives = c.primitives("C.hashes");
    ASSERT_NE(primitives, nullptr);
    ASSERT_EQ(primitives->size(), 2u);
    // The assigned field is passed as the parameter after the instance, since the primitive itself
    // stores the result. The data stays a field list even with a single member.
    EXPECT_EQ(shape(primitives->at(0)),
              R"({"op":"_Hash_get_hash","parameters":[{"type":"extern","value":"C.h16"},)"
              R"({"type":"field","value":["scalars","meta_t.h1"]},)"
              R"({"type":"field_list","value":[{"type":"field","value":["eth","src"]}]}],)"
              R"("source_info":{}})");
    // The three-argument call becomes the _mod primitive, its arguments kept in order after the
    // destination: base 10 as 0x0000000a, the data, then 1024 as 0x00000400.
    EXPECT_EQ(shape(primitives->at(1)),
              R"({"op":"_Hash_get_hash_mod","parameters":[{"type":"extern","value":"C.hd"},)"
              R"({"type":"field","value":["scalars","meta_t.h2"]},)"
              R"({"type":"hexstr","value":"0x0000000a"},)"
              R"({"type":"field_list","value":[{"type":"field","value":["eth","type"]}]},)"
              R"({"type":"hexstr","value":"0x00000400"}],"source_info":{}})");
    c.convertControl();
    EXPECT_EQ(shape(JsonObjects::find_object_by_name(c.json->extern_instances, "C.h16"_cs)),
              R"({"name":"C.h16","id":#,"type":"Hash","source_info":{},"attribute_values":[)"
              R"({"name":"algo","type":"string","value":"crc16"}]})");
    // The target's own default.
    EXPECT_EQ(shape(JsonObjects::find_object_by_name(c.json->extern_instances, "C.hd"_cs)),
              R"({"name":"C.hd","id":#,"type":"Hash","source_info":{},"attribute_values":[)"
              R"({"name":"algo","type":"string","value":"crc16"}]})");
}

TEST_F(Pna, InternetChecksumInParserAndDeparser) {
    c.convertParser();
    c.convertDeparser();
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    std::string ops = shape(parserOps());
    // Looks for fragments rather than comparing the whole text, as the header extracts are among
    // the parser's operations too. Presence is checked, not order. The fragments stop at the end
    // of the parameter list. Note the third one: get() == csum folds into a single get_verify that
    // takes the bool to write and the field to compare with.
    for (const char *expected : {
             R"({"op":"_InternetChecksum_clear","parameters":[{"type":"extern","value":"P.ck"}])",
             R"({"op":"_InternetChecksum_add","parameters":[{"type":"extern","value":"P.ck"},)"
             R"({"type":"field_list","value":[{"type":"field","value":["ip","ttl"]},)"
             R"({"type":"field","value":["ip","proto"]},{"type":"field","value":["ip","src"]}]}])",
             R"({"op":"_InternetChecksum_get_verify","parameters":[)"
             R"({"type":"extern","value":"P.ck"},{"type":"field","value":["scalars","meta_t.ok"]},)"
             R"({"type":"field","value":["ip","csum"]}])",
             R"({"op":"_InternetChecksum_get_state","parameters":[)"
             R"({"type":"extern","value":"P.ck"},)"
             R"({"type":"field","value":["scalars","meta_t.sum"]}])"})
        EXPECT_NE(ops.find(expected), std::string::npos) << expected << "\nin " << ops;
    std::string deparse = shape(c.json->deparsers);
    // With no comparison around it, get() becomes the plain primitive here, with the header field
    // as its destination.
    for (const char *expected : {
             R"({"op":"_InternetChecksum_subtract","parameters":[)"
             R"({"type":"extern","value":"D.dck"},)"
             R"({"type":"field_list","value":[{"type":"field","value":["ip","ttl"]},)"
             R"({"type":"field","value":["ip","proto"]}]}])",
             R"({"op":"_InternetChecksum_set_state","parameters":[)"
             R"({"type":"extern","value":"D.dck"},)"
             R"({"type":"field","value":["scalars","meta_t.sum"]}])",
             R"({"op":"_InternetChecksum_get","parameters":[{"type":"extern","value":"D.dck"},)"
             R"({"type":"field","value":["ip","csum"]}])"})
        EXPECT_NE(deparse.find(expected), std::string::npos) << expected << "\nin " << deparse;
    // The main control is not converted in this test, so its register and hashes are absent and
    // the two checksums stand alone, parser first. They take no constructor arguments and have no
    // attribute_values.
    EXPECT_EQ(shape(c.json->extern_instances),
              R"([{"name":"P.ck","id":#,"type":"InternetChecksum","source_info":{}},)"
              R"({"name":"D.dck","id":#,"type":"InternetChecksum","source_info":{}}])");
}

TEST_F(Pna, AnInternetChecksumMethodOutsideTheSixIsReported) {
    auto [clear, em] = c.externCall("ck.clear");
    // This check covers both results, because externCall returns the statement and the method as
    // null together when no statement matches.
    ASSERT_NE(em, nullptr);
    // The same call, as if an architecture file declared one more method.
    auto *other = new IR::Method(IR::ID("reset"), em->method->type);
    // Everything but the method is taken over from the resolved call, so the name "reset" is the
    // one thing the converter can object to.
    ExternMethod reset(em->mce, em->object, other, em->originalExternType,
                       em->originalMethodType->to<IR::Type_Method>(), em->actualExternType,
                       em->actualMethodType->to<IR::Type_Method>(), false);
    EXPECT_EQ(ExternConverter::cvtExternObject(c.ctx, &reset, clear->methodCall, clear, true),
              nullptr);
    // The message quotes the call expression, which was left unchanged, and so reads ck.clear()
    // although the method handed over is named reset.
    EXPECT_TRUE(c.diagnostics.says("Unsupported InternetChecksum method ck.clear(). Are you "
                                   "using an up-to-date v1model.p4?"))
        << c.diagnostics.text();
}

/// Instances the target cannot hold, each with what it reports and what
/// is written all the same.
TEST(PnaInstances, Reports) {
    // An error does not always keep an instance out of the document. The first two rows still
    // expect their register, the direct one with size 0, while a register of bool is not written
    // at all. The hash and checksum rows expect no registers and are checked further in the loop.
    struct Case {
        const char *declaration;
        const char *use;
        const char *message;
        const char *registers;  // "register_arrays", ids shown as #
    } cases[] = {
        {"Register<bit<16>, bit<32>>(8, 7) x;", "meta.value = x.read(meta.idx);",
         "C.x: a register with an initial value is not supported on this target",
         R"([{"name":"C.x","id":#,"source_info":{},"size":8,"bitwidth":16}])"},
        {"Register<bit<16>, bit<32>>(0) x;", "meta.value = x.read(meta.idx);",
         "C.x: direct registers are not supported",
         R"([{"name":"C.x","id":#,"source_info":{},"size":0,"bitwidth":16}])"},
        {"Register<bool, bit<32>>(8) x;", "meta.ok = x.read(meta.idx);",
         "registers with types other than bit<> or int<> are not suppoted", "[]"},
        {"Hash<bit<16>>(PNA_HashAlgorithm_t.ONES_COMPLEMENT16) x;",
         "meta.h1 = x.get_hash({hdr.eth.src});",
         "ONES_COMPLEMENT16: unsupported hash algorithm for Hash", "[]"},
        {"InternetChecksum() x;", "x.clear();",
         "InternetChecksum: not supported in pipeline on this target", "[]"},
    };
    for (const auto &k : cases) {
        ExternConversion c;
        ASSERT_TRUE(c.loadPna(program(oneAction(k.declaration, k.use))))
            << c.diagnostics.text();
        c.convertActions();
        c.convertControl();
        EXPECT_TRUE(c.diagnostics.says(k.message)) << k.declaration << "\n"
                                                   << c.diagnostics.text();
        EXPECT_EQ(shape(c.json->register_arrays), k.registers) << k.declaration;
        if (std::string(k.declaration).find("Hash") != std::string::npos) {
            // Listed, but with no algorithm the target would not run.
            EXPECT_EQ(shape(JsonObjects::find_object_by_name(c.json->extern_instances, "C.x"_cs)),
                      R"({"name":"C.x","id":#,"type":"Hash","source_info":{},)"
                      R"("attribute_values":[]})");
        }
        // Reported as unsupported in the pipeline, yet still listed. The name C.x tells it apart
        // from the checksum instances that program() puts into the parser and deparser.
        if (std::string(k.declaration).find("InternetChecksum") != std::string::npos) {
            EXPECT_NE(JsonObjects::find_object_by_name(c.json->extern_instances, "C.x"_cs),
                      nullptr);
        }
    }
}

/// A value-returning call whose result nobody takes writes nothing and is
/// no error.
TEST(PnaCalls, UnusedResults) {
    struct Case {
        const char *declaration;
        const char *statement;
    } cases[] = {
        {"Register<bit<16>, bit<32>>(8) x;", "x.read(meta.idx);"},
        {"Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) x;", "x.get_hash({hdr.eth.src});"},
    };
    for (const auto &k : cases) {
        ExternConversion c;
        ASSERT_TRUE(c.loadPna(program(oneAction(k.declaration, k.statement))))
            << c.diagnostics.text();
        c.convertActions();
        // No separate null check is needed: a missing action is printed as "null", which differs
        // from the "[]" of an action without primitives.
        EXPECT_EQ(text(c.primitives("C.a")), "[]") << k.statement;
        EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    }
}

}  // namespace
}  // namespace P4::Test
