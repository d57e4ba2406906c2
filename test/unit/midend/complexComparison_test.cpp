// Comparisons of structured values become conjunctions of scalar ones.

#include "midend/complexComparison.h"

#include <gtest/gtest.h>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

struct CompareCase {
    const char* condition;
    // Must be the complete right-hand side as printed, parentheses included.
    const char* expected;  // the condition after the pass
};

// A struct's conjunction starts from `true`, so a struct without fields yields `true` alone and a
// nested struct brings its own `true &&` in parentheses. Headers are equal when both are invalid,
// or both are valid with equal fields; a stack applies that rule to each element. A struct
// expression standing for a header counts as valid, which prints as the literal `true`. Inequality
// is the negated equality, and a comparison of scalars is left as it is.
const CompareCase compareCases[] = {
    {"x == y", "true && x.a == y.a && x.b == y.b"},
    {"x != y", "!(true && x.a == y.a && x.b == y.b)"},
    {"h == g", "!h.isValid() && !g.isValid() || h.isValid() && g.isValid() && h.a == g.a"},
    {"x == { 8w1, 8w2 }", "true && x.a == 8w1 && x.b == 8w2"},
    // The front end makes the list a struct expression of the other side's
    // type; its components are compared, as on the right.
    {"{ 8w1, 8w2 } == x", "true && 8w1 == x.a && 8w2 == x.b"},
    {"o == p", "true && (true && o.s.a == p.s.a && o.s.b == p.s.b) && o.c == p.c"},
    {"hs == gs",
     "true && (!hs[0].isValid() && !gs[0].isValid() || hs[0].isValid() && gs[0].isValid() && "
     "hs[0].a == gs[0].a) && (!hs[1].isValid() && !gs[1].isValid() || hs[1].isValid() && "
     "gs[1].isValid() && hs[1].a == gs[1].a)"},
    {"e == f", "true"},
    {"h == (H){ a = 8w3 }", "!h.isValid() && !true || h.isValid() && true && h.a == 8w3"},
    {"x.a == y.a", "x.a == y.a"},
};

class CompareCases : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareCases, Explode) {
    MidendProgram p(std::string(R"(
struct S { bit<8> a; bit<8> b; }
struct O { S s; bit<4> c; }
struct Empty { }
header H { bit<8> a; }
control C(inout S x, inout S y, inout H h, inout H g, inout O o, inout O p, inout H[2] hs,
          inout H[2] gs, inout Empty e, inout Empty f, out bool r) {
    apply { r = )") +
                    GetParam().condition + R"(; }
}
control CT(inout S x, inout S y, inout H h, inout H g, inout O o, inout O p, inout H[2] hs,
           inout H[2] gs, inout Empty e, inout Empty f, out bool r);
package Top(CT c);
Top(C()) main;
)");
    SimplifyComparisons pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // The search text runs from `r = ` to the semicolon, so an extra or missing term at either end
    // fails the case.
    EXPECT_NE(text.find(std::string("r = ") + GetParam().expected + ";"), std::string::npos)
        << text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.condition; }

INSTANTIATE_TEST_SUITE_P(Cases, CompareCases, ::testing::ValuesIn(compareCases), [](const auto& info) {
    return caseName(info.index, info.param.condition);
});

}  // namespace
}  // namespace P4::Test
