// Emits of aggregates become one emit per header, in order.

#include "midend/expandEmit.h"

#include <gtest/gtest.h>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Wraps the statements in the body of a deparser for `Hs`, which `types` has to declare. The
// indentation matters to callers that match the printed body.
std::string deparserProgram(const std::string& types, const std::string& statements) {
    return types + R"(
control D(packet_out o, in Hs h) {
    apply {
        )" +
           statements + R"(
    }
}
control DT(packet_out o, in Hs h);
package Top(DT d);
Top(D()) main;
)";
}

// The field order of `Hs` is the order in which an emit of the whole struct has to write its
// headers. Two header types are used so that the type argument of each generated emit can be
// checked as well.
const char* headers = R"(
header E { bit<8> x; }
header I { bit<16> y; }
struct M { E a; I b; }
struct Empty { }
struct Hs { E ethernet; I ipv4; M meta; E[3] st; Empty none; }
)";

struct EmitCase {
    const char* statement;
    // Starts at the first statement of the body, whose leading indentation is already part of the
    // search text.
    const char* expected;  // the deparser body after the pass
};

// An emit of a single header merely gains its type argument. An aggregate is replaced by a block
// with one emit per header: three for `E[3]`, list order for a list expression, and an empty block
// for a struct without headers.
const EmitCase emitCases[] = {
    {"o.emit(h.ethernet);", "o.emit<E>(h.ethernet);\n"},
    {"o.emit(h.st);",
     "{\n            o.emit<E>(h.st[0]);\n            o.emit<E>(h.st[1]);\n"
     "            o.emit<E>(h.st[2]);\n        }\n"},
    {"o.emit({ h.ethernet, h.meta.b });",
     "{\n            o.emit<E>(h.ethernet);\n            o.emit<I>(h.meta.b);\n        }\n"},
    {"o.emit(h.none);", "{\n        }\n"},
};

class EmitCases : public ::testing::TestWithParam<EmitCase> {};

TEST_P(EmitCases, Expand) {
    MidendProgram p(deparserProgram(headers, GetParam().statement));
    ExpandEmit pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // Including `apply {` ties the expected text to the start of the body, so nothing may be
    // printed before it.
    EXPECT_NE(text.find(std::string("apply {\n        ") + GetParam().expected), std::string::npos)
        << text;
}

void PrintTo(const EmitCase& c, std::ostream* os) { *os << c.statement; }

INSTANTIATE_TEST_SUITE_P(Cases, EmitCases, ::testing::ValuesIn(emitCases), [](const auto& info) {
    return caseName(info.index, info.param.statement);
});

TEST(ExpandEmit, StructOfHeadersStackAndTupleInOrder) {
    // The whole struct expands depth first into seven emits: two for the direct headers, two for
    // `meta` and three for the stack. The empty member `none` adds nothing.
    MidendProgram p(deparserProgram(headers, "o.emit(h); o.emit(h.meta);"));
    ExpandEmit pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // The closing and opening braces in the middle are part of the check: each original emit keeps
    // a block of its own, and the second starts after the first has ended.
    EXPECT_NE(text.find("o.emit<E>(h.ethernet);\n"
                        "            o.emit<I>(h.ipv4);\n"
                        "            o.emit<E>(h.meta.a);\n"
                        "            o.emit<I>(h.meta.b);\n"
                        "            o.emit<E>(h.st[0]);\n"
                        "            o.emit<E>(h.st[1]);\n"
                        "            o.emit<E>(h.st[2]);\n"
                        "        }\n"
                        "        {\n"
                        "            o.emit<E>(h.meta.a);\n"
                        "            o.emit<I>(h.meta.b);\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// The argument's name `data` has to be repeated on each generated emit, not just on the first one.
TEST(ExpandEmit, NamedArgumentKeepsItsName) {
    MidendProgram p(deparserProgram(headers, "o.emit(data = h.meta);"));
    ExpandEmit pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    expectInOrder(p.print(), {"o.emit<E>(data = h.meta.a);", "o.emit<I>(data = h.meta.b);"});
}

}  // namespace
}  // namespace P4::Test
