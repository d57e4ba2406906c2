#include <gtest/gtest.h>

#include "backends/veska/common/helpers.h"

namespace P4::VESKA {
namespace {

// Names no other test draws from, so the first ids are known.
TEST(NextId, CountsPerNameFromZero) {
    EXPECT_EQ(nextId("next_id_test.tables"), 0u);
    EXPECT_EQ(nextId("next_id_test.tables"), 1u);
    EXPECT_EQ(nextId("next_id_test.actions"), 0u);
    EXPECT_EQ(nextId("next_id_test.tables"), 2u);
    EXPECT_EQ(nextId("next_id_test.actions"), 1u);
}

}  // namespace
}  // namespace P4::VESKA
