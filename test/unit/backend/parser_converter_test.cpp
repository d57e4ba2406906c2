// Parsers: states, operations, transition keys and the value/mask pairs of
// combined select keys, value sets.

#include "backends/veska/common/parser.h"

#include <gtest/gtest.h>

#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Util::JsonArray;
using Util::JsonObject;

// The arguments are the type declarations, the control body, the deparser statement and the parser
// body. The states split the cases between them: start selects on one key with a value set, ip on
// two keys, masked on a mask with a reject, and stack has the remaining operations and no select.
// The expected JSON below is written against this text, so a change to a state or a field must be
// carried over to it.
const std::string program = pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<4> version; bit<4> ihl; bit<8> proto; }
header small_t { bit<8> a; }
struct headers_t { eth_t eth; ip_t ip; small_t[2] st; }
struct meta_t { bit<8> x; bool flag; })",
    R"(
    apply {})",
    "pkt.emit(hdr.eth);",
    R"(
    value_set<bit<16>>(4) vs;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
            0x0800: ip;
            0x86dd: stack;
            vs: stack;
            default: accept;
        }
    }
    state ip {
        pkt.extract(hdr.ip);
        meta.x = hdr.ip.proto;
        meta.flag = hdr.ip.isValid();
        transition select(hdr.ip.proto, hdr.ip.ihl) {
            (1, _): masked;
            (2, 5): stack;
            (_, _): accept;
        }
    }
    state masked {
        transition select(hdr.ip.proto) {
            0x10 &&& 0xf0: stack;
            _: reject;
        }
    }
    state stack {
        pkt.extract(hdr.st.next);
        pkt.advance(32);
        verify(hdr.eth.type != 0, error.NoMatch);
        hdr.st[0].setInvalid();
        transition accept;
    })");

class ParserConverterTest : public ::testing::Test {
 protected:
    Conversion c;
    // Points into the JSON held by c and is filled by SetUp.
    JsonObject *parser = nullptr;
    // A fatal failure here keeps the test body from running, so the bodies use the parser without
    // checking it again.
    void SetUp() override {
        ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
        c.convertParser();
        ASSERT_EQ(c.json->parsers->size(), 1u);
        parser = c.json->parsers->at(0)->to<JsonObject>();
    }
    JsonObject *state(const char *name) {
        return VESKA::JsonObjects::find_object_by_name(parser->getAs<JsonArray>("parse_states"),
                                                      cstring(name));
    }
    // A missing state gives a readable marker instead of a crash, but the key must exist in the
    // state because the lookup result is dereferenced directly.
    std::string member(const char *stateName, const char *key) {
        auto *s = state(stateName);
        return s ? text(s->find(key)->second) : "<no state>";
    }
};

// The parser goes by its block name, main_parser, while the value set keeps the name of the
// declaring parser, P. Transitions follow the order of the select cases, and accept becomes a null
// next state.
TEST_F(ParserConverterTest, TransitionsOverOneKey) {
    EXPECT_EQ(text(parser->find("name")->second), R"("main_parser")");
    EXPECT_EQ(text(parser->find("init_state")->second), R"("start")");
    EXPECT_EQ(member("start", "transition_key"), R"([{"type":"field","value":["eth","type"]}])");
    EXPECT_EQ(member("start", "transitions"),
              R"([{"type":"hexstr","value":"0x0800","mask":null,"next_state":"ip"},)"
              R"({"type":"hexstr","value":"0x86dd","mask":null,"next_state":"stack"},)"
              R"({"type":"parse_vset","value":"P.vs","mask":null,"next_state":"stack"},)"
              R"({"type":"default","value":null,"mask":null,"next_state":null}])");
    // The match stops before the value of the id, so the test does not depend on which number was
    // drawn.
    EXPECT_TRUE(startsWith(text(c.json->parse_vsets), R"([{"name":"P.vs","id":)"));
    EXPECT_NE(text(c.json->parse_vsets).find(R"("compressed_bitwidth":16,"max_size":4)"),
              std::string::npos);
}

// For (1, _) the 8-bit key gives 01 under mask ff and the 4-bit key gives 00 under mask 00, hence
// 0x0100 with 0xff00. For (2, 5) both keys are exact, so the value is 0x0205 and the full mask is
// written as null. A case with nothing but wildcards becomes the default transition.
TEST_F(ParserConverterTest, CombinedKeysAndMasks) {
    // An 8-bit and a 4-bit element: each takes whole bytes.
    EXPECT_EQ(member("ip", "transitions"),
              R"([{"type":"hexstr","value":"0x0100","mask":"0xff00","next_state":"masked"},)"
              R"({"type":"hexstr","value":"0x0205","mask":null,"next_state":"stack"},)"
              R"({"type":"default","value":null,"mask":null,"next_state":null}])");
    EXPECT_EQ(member("masked", "transitions"),
              R"([{"type":"hexstr","value":"0x10","mask":"0xf0","next_state":"stack"},)"
              R"({"type":"default","value":null,"mask":null,"next_state":null}])");
    // The target has no reject state.
    EXPECT_TRUE(c.diagnostics.says("Explicit transition to reject not supported on this target"))
        << c.diagnostics.text();
    // The reject is reported without counting as an error, and its transition above is still
    // written, with a null next state.
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
}

TEST_F(ParserConverterTest, Operations) {
    auto *ops = state("ip")->getAs<JsonArray>("parser_ops");
    // Fatal because the three elements are then read by index.
    ASSERT_EQ(ops->size(), 3u);
    EXPECT_EQ(text(ops->at(0)), R"({"parameters":[{"type":"regular","value":"ip"}],"op":"extract"})");
    // The target comes first and the source second. Fields of the metadata struct live in the
    // scalars header under names prefixed with their struct type, so meta.x is meta_t.x.
    EXPECT_EQ(text(ops->at(1)),
              R"({"parameters":[{"type":"field","value":["scalars","meta_t.x"]},)"
              R"({"type":"field","value":["ip","proto"]}],"op":"set"})");
    // A boolean target: the value as a number.
    EXPECT_TRUE(startsWith(text(ops->at(2)),
                           R"({"parameters":[{"type":"field","value":["scalars","meta_t.flag"]},)"
                           R"({"type":"expression","value":{"type":"expression","value":)"
                           R"({"op":"b2d")"))
        << text(ops->at(2));
    // Extracting into next names the whole stack, not an element. The advance by 32 bits is
    // written as 0x00000020, verify passes its condition followed by the error code, and
    // setInvalid is wrapped in an operation of type primitive.
    EXPECT_EQ(member("stack", "parser_ops"),
              R"([{"parameters":[{"type":"stack","value":"st"}],"op":"extract"},)"
              R"({"parameters":[{"type":"hexstr","value":"0x00000020"}],"op":"advance"},)"
              R"({"parameters":[{"type":"expression","value":{"op":"!=","left":{"type":"field",)"
              R"("value":["eth","type"]},"right":{"type":"hexstr","value":"0x0000"}}},)"
              R"({"type":"hexstr","value":"0x2"}],"op":"verify"},)"
              R"({"parameters":[{"parameters":[{"type":"header","value":"st[0]"}],)"
              R"("op":"remove_header"}],"op":"primitive"}])");
    // A state without a select has one default transition and no key.
    EXPECT_EQ(member("stack", "transitions"),
              R"([{"type":"default","value":null,"mask":null,"next_state":null}])");
    EXPECT_EQ(member("stack", "transition_key"), "[]");
}

TEST(ParserConverterUnits, SimpleKeysAndStateNames) {
    Conversion c;
    ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
    VESKA::ParserConverter converter(c.ctx, "p"_cs);
    // Both start at 7, a value that none of the conversions yields, so an output left unwritten
    // would show.
    big_int value = 7, mask = 7;
    converter.convertSimpleKey(new IR::BoolLiteral(true), value, mask);
    EXPECT_EQ(value, 1);
    // As an unbounded integer, -1 has all bits set, which makes it an exact match at whatever
    // width the key has.
    EXPECT_EQ(mask, -1);
    // Value 0 under mask 0 matches any key.
    converter.convertSimpleKey(new IR::DefaultExpression(), value, mask);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(text(converter.stateName(IR::ID("accept"))), "null");
    EXPECT_EQ(text(converter.stateName(IR::ID("next"))), R"("next")");
    EXPECT_EQ(c.diagnostics.errors(), 0u);
    // A path is no constant. This call comes after the check for no errors, so the message can
    // only stem from it.
    converter.convertSimpleKey(new IR::PathExpression("x"), value, mask);
    EXPECT_TRUE(c.diagnostics.says("x: must evaluate to a compile-time constant"));
}

}  // namespace
}  // namespace P4::Test
