// Tables sharing an action selector, and the idle-timeout property.

#include "backends/veska/common/sharedActionSelectorCheck.h"

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Check = VESKA::SharedActionSelectorCheck<VESKA::Standard::Arch::PNA>;

// Builds a PNA program whose main control holds the given tables. They are pasted after sel, prof
// and a, so they can refer to these by name, and the apply block comes last. The default apply
// block uses no table.
std::string programWith(const std::string &tables, const std::string &apply = "apply {}") {
    return pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> x; })",
                      R"(
    ActionSelector(PNA_HashAlgorithm_t.CRC16, 128, 10) sel;
    ActionProfile(64) prof;
    action a() {}
)" + tables + "\n" + apply);
}

// One group of tables that share the selector sel, and whether their selector keys differ so that
// an error is due.
struct Sharing {
    const char *tables;
    bool error;
};

class SelectorSharing : public ::testing::TestWithParam<Sharing> {};

// Loads the tables, runs the check over the bound control and then looks at two results: the
// diagnostics, and the selector inputs left in the context. The second part also runs for the
// error cases, so a conflict must not overwrite or extend what the first table recorded.
TEST_P(SelectorSharing, SameInputsOrAnError) {
    Conversion c;
    // Tables never applied are gone after the front end.
    std::string apply = "apply { s1.apply(); s2.apply(); ";
    // Only one case declares p, and applying an undeclared table would make the load fail. The
    // search text includes the blank after the name, so a declaration has to be written as "table
    // p {" to be found.
    if (std::string(GetParam().tables).find("table p ") != std::string::npos) apply += "p.apply(); ";
    ASSERT_TRUE(c.load(programWith(GetParam().tables, apply + "}"))) << c.diagnostics.text();
    Check check(c.ctx);
    c.bound<IR::P4Control>("main_control")->apply(check);
    // Compares in both directions: a conflict must give an error, and matching keys must give
    // none.
    EXPECT_EQ(c.diagnostics.errors() > 0, GetParam().error) << c.diagnostics.text();
    if (GetParam().error) {
        EXPECT_TRUE(c.diagnostics.says(
            "Action selector C.sel is used by multiple tables with different selector inputs"))
            << c.diagnostics.text();
    }
    // One record, the first table's selector keys.
    ASSERT_EQ(c.ctx->selectorInputs.size(), 1u);
    // The size assertion above has to come first, because begin() of an empty map must not be
    // dereferenced.
    const auto &inputs = c.ctx->selectorInputs.begin()->second;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]->toString(), "hdr.eth.src");
    EXPECT_EQ(inputs[1]->toString(), "hdr.eth.dst");
}

// In the first group both tables select on src, dst. The second group has the same two keys in
// swapped order, and the third leaves dst out of s2; both count as different inputs, so order and
// number matter.
INSTANTIATE_TEST_SUITE_P(
    Tables, SelectorSharing,
    ::testing::Values(
        // Other match kinds between the selector keys play no part.
        Sharing{R"(
    table s1 { key = { hdr.eth.type: exact; hdr.eth.src: selector; hdr.eth.dst: selector; }
               actions = { a; } pna_implementation = sel; }
    table s2 { key = { hdr.eth.src: selector; hdr.eth.type: ternary; hdr.eth.dst: selector; }
               actions = { a; } pna_implementation = sel; }
    table p { key = { hdr.eth.type: exact; } actions = { a; } pna_implementation = prof; })",
                false},
        Sharing{R"(
    table s1 { key = { hdr.eth.src: selector; hdr.eth.dst: selector; }
               actions = { a; } pna_implementation = sel; }
    table s2 { key = { hdr.eth.dst: selector; hdr.eth.src: selector; }
               actions = { a; } pna_implementation = sel; })",
                true},
        Sharing{R"(
    table s1 { key = { hdr.eth.src: selector; hdr.eth.dst: selector; }
               actions = { a; } pna_implementation = sel; }
    table s2 { key = { hdr.eth.src: selector; }
               actions = { a; } pna_implementation = sel; })",
                true}));

// The nodes compared are separate objects, so equality has to come from their content: h.a matches
// another h.a, but not g.a.
TEST(SelectorKeys, AlikeOnlyWhenWrittenAlike) {
    auto *zero = new IR::Constant(0);
    EXPECT_TRUE(Check::checkSameKeyExpr(zero, new IR::Constant(0)));
    EXPECT_FALSE(Check::checkSameKeyExpr(zero, new IR::Constant(1)));
    auto *a = new IR::Member(new IR::PathExpression("h"), "a");
    EXPECT_TRUE(Check::checkSameKeyExpr(a, new IR::Member(new IR::PathExpression("h"), "a")));
    EXPECT_FALSE(Check::checkSameKeyExpr(a, new IR::Member(new IR::PathExpression("g"), "a")));
    // Same last name but a different kind of node: the member h.a against the plain path a.
    EXPECT_FALSE(Check::checkSameKeyExpr(a, new IR::PathExpression("a")));
}

// Tables whose only interesting property is their idle timeout; the v1model
// name of the property is not the architecture's, and is left out.
TEST(IdleTimeout, ModesAndLiterals) {
    // All four tables are applied, since the front end drops those that are not.
    Conversion c;
    ASSERT_TRUE(c.load(programWith(R"(
    table none { actions = { a; } pna_idle_timeout = PNA_IdleTimeout_t.NO_TIMEOUT; }
    table notify { actions = { a; } pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL; }
    table remove { actions = { a; } pna_idle_timeout = PNA_IdleTimeout_t.AUTO_DELETE; }
    table literal { actions = { a; } support_timeout = true; })",
                                   "apply { none.apply(); notify.apply(); remove.apply(); "
                                   "literal.apply(); }")))
        << c.diagnostics.text();
    c.convertActions();
    c.convertControl();
    ASSERT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    // One word per table, in the order of the JSON array, so a missing or extra table changes the
    // string as well as a wrong value.
    std::string timeouts;
    for (auto *t : *c.json->pipelines->at(0)->to<Util::JsonObject>()->getAs<Util::JsonArray>(
             "tables"))
        timeouts += text(t->to<Util::JsonObject>()->find("support_timeout")->second) + " ";
    // In declaration order: NO_TIMEOUT gives false, NOTIFY_CONTROL and AUTO_DELETE both give true,
    // and the literal table falls back to false although its property says true.
    EXPECT_EQ(timeouts, "false true true false ");
}

}  // namespace
}  // namespace P4::Test
