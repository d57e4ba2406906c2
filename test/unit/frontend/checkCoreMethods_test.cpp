// The packet methods of core.p4 and `verify`, on typed programs.

#include "frontends/p4/checkCoreMethods.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/createBuiltins.h"
#include "frontends/p4/parseAnnotations.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

struct CoreCase {
    const char* parserBody;   // statements of the parser's start state
    const char* deparserBody; // statements of the deparser
    const char* says;         // null: no report
};

// The packet-method cases (extract, lookahead, emit) need the typing of
// extern method calls, which type inference does not give yet.
const CoreCase coreCases[] = {
    {"verify(true, error.NoError);", "", nullptr},
    {"", "verify(true, error.NoError);", "may only be invoked in parsers"},
};

class CoreMethods : public ::testing::TestWithParam<CoreCase> {};

TEST_P(CoreMethods, Reports) {
    const CoreCase& c = GetParam();
    std::string text = std::string(R"(#include <core.p4>
header A { bit<8> f; }
header V { bit<8> f; varbit<32> rest; }
struct Hs { A a; V v; }
parser P(packet_in p, out Hs h) {
    state start {
        )") + c.parserBody + R"(
        transition accept;
    }
}
control D(packet_out o, in Hs h) {
    apply {
        )" + c.deparserBody + R"(
    }
})";
    auto run = preprocessProgram(text);
    Diagnostics diag;
    std::istringstream in(run.out);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr) << diag.text();
    ParseAnnotations bodies;
    program = program->apply(bodies);
    CreateBuiltins builtins;
    program = program->apply(builtins);
    // As the front end runs it: a first inference, then the checks.
    TypeMap typeMap;
    TypeInference infer(&typeMap, false, false);
    program = program->apply(infer);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    CheckCoreMethods check(&typeMap);
    program->apply(check);
    if (c.says == nullptr) {
        EXPECT_EQ(diag.errors(), 0u) << diag.text();
    } else {
        EXPECT_EQ(diag.errors(), 1u) << diag.text();
        EXPECT_TRUE(diag.says(c.says)) << diag.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreMethods, ::testing::ValuesIn(coreCases));

}  // namespace
}  // namespace P4::Test
