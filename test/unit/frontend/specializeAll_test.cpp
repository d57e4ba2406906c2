// Specialization of a program converted from P4_14, whose positions are those
// of the P4_14 source and say nothing of declaration order.

#include "frontends/p4/specializeAll.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/common/compiler_options.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "test/unit/frontend/program_builder.h"

namespace P4::Test {
namespace {

class TestOptions : public CompilerOptions {
 public:
    TestOptions() : CompilerOptions("test") {}
};

TEST(SpecializeAll, AP4_14ProgramCallsFunctionsDeclaredAtLaterPositions) {
    for (bool p4_14 : {false, true}) {
        QZMContextWithOptions<TestOptions> context;
        AutoCompileContext guard(&context);
        context.options().languageVersion = p4_14 ? ParserOptions::FrontendVersion::P4_14
                                                  : ParserOptions::FrontendVersion::P4_16;
        std::ostringstream captured;
        std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
        // The control, at line 1, calls f, declared at line 5.
        const auto* f = externFunction("f", 5, params({}));
        const auto* c = control("c", 1, params({}), {}, block(2, {call(ref("f", 3), {})}));
        TypeMap typeMap;
        FrontEndPolicy policy;
        SpecializeAll specialize(&typeMap, &policy);
        program({f, c})->apply(specialize);
        std::cerr.rdbuf(saved);
        // In P4_16 a use before the declaration is an error.
        EXPECT_EQ(context.errorReporter().getErrorCount() == 0, p4_14)
            << p4_14 << captured.str();
    }
}

}  // namespace
}  // namespace P4::Test
