// Compile-time values of tables: the size and literal key fields.

#include "frontends/p4/checkConstants.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/parseAnnotations.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

struct TableCase {
    const char* properties;
    // Errors expected from one run; the test runs each case twice.
    unsigned errors;
    unsigned warnings;
    const char* says;
};

// N is a constant equal to 4, but as a table size it is still a name and not a literal, since
// nothing folds constants before the check. For the same reason the key x draws no warning, while
// 1 and true do.
const TableCase tableCases[] = {
    {"size = 16;", 0, 0, ""},
    {"", 0, 0, ""},
    {"size = true;", 1, 0, "size must be a constant numeric expression"},
    {"size = N;", 1, 0, "size must be a constant numeric expression"},
    {"key = { 1 : exact; }", 0, 1, "1: Constant key field"},
    {"key = { true : exact; }", 0, 1, "true: Constant key field"},
    {"key = { x : exact; }", 0, 0, ""},
};

class CheckConstantsTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(CheckConstantsTables, Reports) {
    Diagnostics diag;
    const TableCase& c = GetParam();
    // Both runs report into the same Diagnostics, so the counts below are totals over the two
    // variants.
    for (const char* annotation : {"", "@noWarn(\"mismatch\")"}) {
        std::string text = std::string(R"(const bit<8> N = 4;
control c(inout bit<8> x) {
    action a() {}
    )") + annotation + " table t { " + c.properties + R"( actions = { a; } }
    apply {}
})";
        std::istringstream in(text);
        const auto* program = P4ParserDriver::parse(in, "test.p4");
        ASSERT_NE(program, nullptr) << diag.text();
        // Parses the annotation bodies first, so that the check can read the names inside @noWarn.
        ParseAnnotations bodies;
        program = program->apply(bodies);
        // Left empty: no type inference runs here, so the check works from the syntax.
        TypeMap typeMap;
        DoCheckConstants check(&typeMap);
        program->apply(check);
    }
    // The warning is given only where "noWarn" does not name it.
    EXPECT_EQ(diag.errors(), 2 * c.errors) << diag.text();
    // Not doubled like the errors, because the annotated run adds no warning: 1 + 0 = 1.
    EXPECT_EQ(diag.warnings(), c.warnings) << diag.text();
    EXPECT_TRUE(diag.says(c.says)) << diag.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckConstantsTables, ::testing::ValuesIn(tableCases));

}  // namespace
}  // namespace P4::Test
