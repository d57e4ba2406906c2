// Deparsers: the emit order, the primitives, and what a deparser cannot do.

#include "backends/veska/common/deparser.h"

#include <gtest/gtest.h>

#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Util::JsonObject;

// The main control does nothing, so only the deparser body varies between tests. The header stack
// st is there for the emit that must be refused.
std::string programWith(const std::string &deparserBody) {
    return pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<8> ttl; bit<16> csum; }
header small_t { bit<8> a; }
struct headers_t { eth_t eth; ip_t ip; small_t[2] st; }
struct meta_t { bit<8> x; })",
                      "apply {}", deparserBody);
}

TEST(DeparserConverter, OrderAndAssignPrimitives) {
    Conversion c;
    ASSERT_TRUE(c.load(programWith(R"(
        hdr.ip.csum = 0;
        pkt.emit(hdr.eth);
        { pkt.emit(hdr.ip); }
    )"))) << c.diagnostics.text();
    // The setting is tried with both values, false here and true further down, so a converter that
    // left it at a fixed value would fail one of the checks.
    c.conv->simpleExpressionsOnly = false;
    c.convertDeparser();
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    ASSERT_EQ(c.json->deparsers->size(), 1u);
    auto *deparser = c.json->deparsers->at(0)->to<JsonObject>();
    std::string keys;
    for (const auto &entry : *deparser) keys += entry.first.string() + " ";
    EXPECT_EQ(keys, "name id source_info order primitives ");
    EXPECT_EQ(text(deparser->find("name")->second), R"("main_deparser")");
    // The nested block is flattened: the emit of ip inside it follows that of eth in the same
    // list.
    EXPECT_EQ(text(deparser->find("order")->second), R"(["eth","ip"])");
    // Emits appear only in the order, assignments only here. The constant 0 is padded to the 16
    // bits of csum, 0x0000.
    EXPECT_EQ(text(deparser->find("primitives")->second),
              R"([{"parameters":[{"type":"field","value":["ip","csum"]},)"
              R"({"type":"hexstr","value":"0x0000"}],"op":"assign"}])");
    // The converter's setting is what it was before.
    EXPECT_FALSE(c.conv->simpleExpressionsOnly);
    c.conv->simpleExpressionsOnly = true;
    c.convertDeparser();
    EXPECT_TRUE(c.conv->simpleExpressionsOnly);
}

struct Refused {
    const char *body;
    const char *message;
};

class DeparserRefuses : public ::testing::TestWithParam<Refused> {};

// Each body contains one refused statement and a valid emit of hdr.eth.
TEST_P(DeparserRefuses, ReportsAndGoesOn) {
    Conversion c;
    ASSERT_TRUE(c.load(programWith(GetParam().body))) << c.diagnostics.text();
    c.convertDeparser();
    EXPECT_TRUE(c.diagnostics.says(GetParam().message)) << c.diagnostics.text();
    // What follows is still converted.
    auto *deparser = c.json->deparsers->at(0)->to<JsonObject>();
    // Also shows that the refused statement left nothing in the order: the stack st is missing
    // from it.
    EXPECT_EQ(text(deparser->find("order")->second), R"(["eth"])");
}

// An assignment is not refused as such, since a constant written before the emit is converted.
// Here it fails for its arithmetic, for standing inside an if, or for its place: eth.type = 2
// comes after eth was emitted.
INSTANTIATE_TEST_SUITE_P(
    Statements, DeparserRefuses,
    ::testing::Values(
        Refused{"pkt.emit(hdr.st); pkt.emit(hdr.eth);",
                "hdr.st: emit only supports header arguments, not header small_t[2]"},
        Refused{"if (hdr.eth.type == 1) { hdr.eth.type = 2; } pkt.emit(hdr.eth);",
                "not supported within a deparser on this target"},
        Refused{"hdr.eth.type = hdr.eth.type + 1; pkt.emit(hdr.eth);",
                "not supported within a deparser on this target"},
        // The target would send the written value. Quoted as written.
        Refused{"pkt.emit(hdr.eth); hdr.eth.type = 2;",
                "hdr.eth.type = 2: writes hdr.eth after the deparser has emitted it"},
        Refused{"hdr.eth.type = hdr.eth.type - 1; pkt.emit(hdr.eth);",
                "hdr.eth.type = hdr.eth.type - 1: not supported within a deparser"}));

}  // namespace
}  // namespace P4::Test
