// Unique action parameters and the named arguments of direct action calls.

#include "frontends/p4/uniqueNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/pass_manager.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

TEST(UniqueParameters, ActionParametersAndTheirNamedArgumentsAreRenamed) {
    Diagnostics diagnostics;
    std::istringstream in(R"(
bit<8> f(in bit<8> port) { return port; }
control C(inout bit<8> x) {
    action a(bit<8> port) { x = port; }
    apply {
        a(port = 1);
        x = f(port = 2);
    }
}
)");
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    // The program is typed by the rewriting inference first, as in the front end.
    ReferenceMap refMap;
    PassManager typing({new ResolveReferences(&refMap), new TypeInference(&typeMap, false)});
    program = program->apply(typing);
    ASSERT_NE(program, nullptr);
    UniqueParameters pass(&typeMap);
    const auto* result = program->apply(pass);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    std::string text = toP4(result);
    for (const char* expected : {"@name(\"port\") bit<8> port_0", "x = port_0;", "a(port_0 = ",
                                 // A function's parameter and its call keep their names.
                                 "bit<8> f(in bit<8> port)", "return port;", "x = f(port = "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
}  // namespace P4::Test
