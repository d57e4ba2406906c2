// The realistic PNA programs through the converters right after the front
// end: what only the mid end lowers (new types, stack emits, extern calls in
// expressions) is reported, and every converter runs to its end.

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

class RealisticProgram : public ::testing::TestWithParam<const char *> {};

TEST_P(RealisticProgram, ConvertsWithoutInternalFailures) {
    Conversion c;
    std::string path = std::string(QZM_P4INCLUDE_DIR) + "/../test/programs/pna/" + GetParam();
    ASSERT_TRUE(c.load(readFile(path))) << c.diagnostics.text();
    c.convertParser();
    c.convertActions();
    c.convertControl();
    c.convertDeparser();
    EXPECT_EQ(c.json->parsers->size(), 1u);
    EXPECT_EQ(c.json->deparsers->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pna, RealisticProgram,
                         ::testing::Values("conn_tracker.p4", "l2_switch.p4", "l3_router.p4",
                                           "load_balancer.p4", "mpls_stack.p4",
                                           "vxlan_encap.p4"));

}  // namespace
}  // namespace P4::Test
