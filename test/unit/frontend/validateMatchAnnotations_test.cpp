// "match" annotations of struct fields name a match kind.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/parseAnnotations.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/validateStringAnnotations.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

struct MatchCase {
    const char* annotated;
    unsigned errors;
    const char* says;
};

const MatchCase matchCases[] = {
    {"struct S { @match(ternary) bit<8> f; }", 0, ""},
    {"struct S { @match(3) bit<8> f; }", 1, "3: value must be a match_kind"},
    // Two arguments: the count, and the kind of the first.
    {"struct S { @match[1, 2] bit<8> f; }", 2, "annotation must have exactly 1 argument"},
    // Elsewhere than on a struct field the annotation is not checked here.
    {"@match(3) extern void g();", 0, ""},
};

class MatchAnnotations : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchAnnotations, Reports) {
    Diagnostics diag;
    const MatchCase& c = GetParam();
    std::string text = std::string("match_kind { exact, ternary }\n") + c.annotated + "\n";
    std::istringstream in(text);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr) << diag.text();
    ParseAnnotations bodies;
    program = program->apply(bodies);
    TypeMap typeMap;
    TypeInference infer(&typeMap, false, false);
    program = program->apply(infer);
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    ValidateMatchAnnotations check(&typeMap);
    program->apply(check);
    EXPECT_EQ(diag.errors(), c.errors) << diag.text();
    EXPECT_TRUE(diag.says(c.says)) << diag.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchAnnotations, ::testing::ValuesIn(matchCases));

}  // namespace
}  // namespace P4::Test
