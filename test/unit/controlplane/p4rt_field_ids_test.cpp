// Field ids of keys, parameters and struct fields: explicit `id`
// annotations keep their values, the others count up around them.

#include <gtest/gtest.h>

#include <vector>

#include "control-plane/fieldIdAllocator.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::ControlPlaneAPI {
namespace {

/// Parameters named p0, p1, ...; a non-negative entry of `ids` gives that
/// parameter an `id` annotation of that value.
std::vector<const IR::Parameter *> parameters(std::vector<int> ids) {
    std::vector<const IR::Parameter *> result;
    for (size_t i = 0; i < ids.size(); ++i) {
        IR::Vector<IR::Annotation> annotations;
        // Zero counts as given, which lets a test ask for the invalid id 0; only negative entries
        // leave the annotation out.
        if (ids[i] >= 0)
            annotations.push_back(
                new IR::Annotation(IR::ID("id"), new IR::Constant(ids[i]), false));
        result.push_back(new IR::Parameter(P4::Test::position(i + 1),
                                           IR::ID("p" + std::to_string(i)), annotations,
                                           IR::Direction::None, IR::Type_Bits::get(8), nullptr));
    }
    return result;
}

// Hands the whole range to the allocator at once and then reads the ids back in parameter order.
// An explicit id late in the list can therefore affect earlier parameters.
std::vector<uint32_t> allocate(std::vector<int> ids) {
    auto params = parameters(ids);
    FieldIdAllocator<const IR::Parameter *> allocator(params.begin(), params.end());
    std::vector<uint32_t> result;
    for (const auto *param : params) result.push_back(allocator.getId(param));
    return result;
}

// A parameter without an id starts from its own position and skips ids that are taken. In {3, -1,
// -1} the second gets 2, while the third finds 3 in use and gets 4. In {-1, 1, -1} the first finds
// 1 claimed and moves to 2.
TEST(FieldIdAllocator, ExplicitIdsKeepThePositionsOfTheOthers) {
    P4::Test::Diagnostics diagnostics;
    EXPECT_EQ(allocate({-1, -1, -1}), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(allocate({-1, 1, -1}), (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(allocate({3, -1, -1}), (std::vector<uint32_t>{3, 2, 4}));
    EXPECT_EQ(allocate({-1, -1, 100}), (std::vector<uint32_t>{1, 2, 100}));
    EXPECT_EQ(diagnostics.errors(), 0u);
}

// Bad ids are reported but still handed out: 0 stays 0, and both parameters keep 7. Each call adds
// one error to the shared capture, two in total.
TEST(FieldIdAllocator, ZeroAndDuplicateIdsAreReported) {
    P4::Test::Diagnostics diagnostics;
    EXPECT_EQ(allocate({0, -1}), (std::vector<uint32_t>{0, 2}));
    EXPECT_TRUE(diagnostics.says("0 is not a valid @id value"));
    EXPECT_EQ(allocate({7, 7}), (std::vector<uint32_t>{7, 7}));
    EXPECT_TRUE(diagnostics.says("@id 7 is used multiple times"));
    EXPECT_EQ(diagnostics.errors(), 2u);
}

TEST(FieldIdAllocator, AnElementOutsideTheRangeIsAnInternalError) {
    P4::Test::Diagnostics diagnostics;
    auto params = parameters({-1});
    FieldIdAllocator<const IR::Parameter *> allocator(params.begin(), params.end());
    // The fresh parameter has the same content as the one in the range but is another object, so
    // the lookup must go by identity.
    EXPECT_THROW(allocator.getId(parameters({-1})[0]), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::ControlPlaneAPI
