// Removal of casts to the operand's own type.

#include "frontends/p4/uselessCasts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Parses the text, applies the pass and prints the program it returns. The type map starts empty,
// so the types come from the pass itself. With a null `errors` any reported error fails the test;
// a caller that expects errors passes a counter instead.
std::string run(const char* text, unsigned* errors = nullptr) {
    Diagnostics diagnostics;
    std::istringstream in(text);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    EXPECT_NE(program, nullptr);
    TypeMap typeMap;
    UselessCasts pass(&typeMap);
    const auto* result = program->apply(pass);
    if (errors != nullptr)
        *errors = diagnostics.errors();
    else
        EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    return result ? toP4(result) : std::string();
}

TEST(UselessCasts, OnlyCastsToTheOperandsTypeGo) {
    std::string text = run(R"(
control C(inout bit<8> x, inout bit<16> y, inout int<8> z) {
    apply {
        x = (bit<8>)x;
        y = (bit<16>)x;
        z = (int<8>)x;
        y = (bit<16>)(bit<8>)x;
        x = (bit<8>)(bit<8>)x;
    }
}
)");
    struct {
        const char* line;
    } expected[] = {
        {"x = x;"}, {"y = (bit<16>)x;"}, {"z = (int<8>)x;"}, {"y = (bit<16>)x;\n"}, {"x = x;\n"}};
    size_t at = 0;
    for (const auto& e : expected) {
        // Each search starts one character past the previous match, so the lines must appear in
        // this order. That is what makes the second "y = (bit<16>)x;" match its own statement, the
        // one that lost its inner cast.
        size_t found = text.find(e.line, at);
        EXPECT_NE(found, std::string::npos) << e.line << "\n" << text;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(text.find("(bit<8>)"), std::string::npos) << text;
}

TEST(UselessCasts, ATypeErrorKeepsEveryCast) {
    unsigned errors = 0;
    std::string text = run(R"(
control C(inout bit<8> x) {
    apply {
        x = (bit<8>)x;
        x = (bit<8>)nosuch;
    }
}
)",
                           &errors);
    EXPECT_GT(errors, 0u);
    // The first cast is to the type of x and would go in a well-typed program; the unknown name in
    // the next statement keeps it.
    EXPECT_EQ(text.find("x = x;"), std::string::npos) << text;
}

}  // namespace
}  // namespace P4::Test
