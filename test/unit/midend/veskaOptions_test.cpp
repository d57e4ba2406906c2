// The back-end options held by a compile context.

#include <gtest/gtest.h>

#include "backends/veska/pna_nic/options.h"
#include "frontends/common/qzm_context.h"

namespace P4::Test {
namespace {

TEST(VeskaOptions, EmitExternsSetsItsFlag) {
    using Context = QZMContextWithOptions<VESKA::VESKAOptions>;
    AutoCompileContext guard{new Context()};
    VESKA::VESKAOptions &options = Context::get().options();
    EXPECT_FALSE(options.emitExterns);
    char program[] = "qzm-pna", emit[] = "--emit-externs", file[] = "x.p4";
    char *argv[] = {program, emit, file};
    auto *rest = options.process(3, argv);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(options.emitExterns);
    // The context hands out the very options object it holds.
    EXPECT_EQ(&Context::get().options(), &options);
}

}  // namespace
}  // namespace P4::Test
