// Switch elimination: nested switches and the core library's match kind.
#include <gtest/gtest.h>

#include <sstream>

#include "frontends/parsers/parserDriver.h"
#include "lib/exceptions.h"
#include "midend/eliminateSwitch.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class EliminateSwitchTest : public Test::MidendTest {};

TEST_F(EliminateSwitchTest, InnerSwitchesComeFirst) {
    // The switch on `y` lies in a case of the switch on `x`, so the replacement of one has to
    // survive inside the replacement of the other.
    const auto* p = frontEnd(R"(
control C(inout bit<8> x, inout bit<8> y) {
    apply {
        switch (x) {
            1: {
                switch (y) { 2: { x = y; } }
            }
        }
    }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    EliminateSwitch pass(&typeMap);
    std::string c = after(p, pass, "C");
    // The inner switch took its names first, and its declarations come
    // first.
    EXPECT_TRUE(contains(c, "{ bit<8> switch_0_key; @hidden action switch_0_case() { } "
                            "@hidden action switch_0_case_0() { } @hidden table switch_0_table"));
    // The outer switch's declarations follow the last one of the inner switch, under the next
    // number.
    EXPECT_TRUE(contains(c, "} bit<8> switch_1_key;"));
    // Each switch value is first stored in its key variable, then the generated table is applied
    // and the branch picked by the action that ran. The inner replacement sits whole in the outer
    // one's `switch_1_case` branch.
    EXPECT_TRUE(contains(c, "apply { { switch_1_key = x; switch (switch_1_table.apply().action_run) "
                            "{ switch_1_case: { { switch_0_key = y; "
                            "switch (switch_0_table.apply().action_run) {"));
    EXPECT_EQ(errorCount(), 0u) << diagnostics();
}

TEST_F(EliminateSwitchTest, WithoutTheExactMatchKind) {
    // Parsed without the core library: no match kind `exact`.
    std::istringstream in(R"(
control C(inout bit<8> x) {
    apply { switch (x) { 1: { x = 2; } default: { } } }
}
)");
    // Parses the stream directly and runs the front end on the result, which succeeds without the
    // core library; the missing match kind is noticed when the pass needs it for its table.
    const IR::Node* p = FrontEnd().run(options, P4ParserDriver::parse(in, "t.p4"));
    ASSERT_NE(p, nullptr) << diagnostics();
    EliminateSwitch pass(&typeMap);
    p = p->apply(pass);
    EXPECT_TRUE(contains(diagnostics(),
                         "[--Werror=not-found] error: Could not find declaration for "
                         "'match_kind.exact', which is needed to implement switch statements; "
                         "did you include core.p4?"));
    // A null type map is refused on construction, before any program is visited.
    EXPECT_THROW(DoEliminateSwitch(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
