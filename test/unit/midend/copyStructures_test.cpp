// Copies of structured values become copies of their parts.

#include "midend/copyStructures.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Shared by the tests that need structured types; the body-less `make` provides a call whose
// result is a struct.
const char* types = R"(
header H { bit<8> a; bit<8> b; }
header_union U { H a; H b; }
struct S { bit<8> a; bit<8> b; }
struct O { S inner; bit<8> x; }
struct Empty { }
extern S make();
)";

struct CopyCase {
    const char* statements;             // the control's apply body
    // Each piece has to follow the one before it, so the order of the list matters as much as its
    // text.
    std::vector<const char*> expected;  // in the printed program, in order
    // When false, a header copy stays one assignment. When true, it becomes a test of the source's
    // validity, since copying an invalid header must leave the target invalid too.
    bool splitHeaders = false;
};

// Fields are assigned in the order of the type, not of the source: `{ b = 8w2, a = 8w1 }` sets `a`
// first. A copy whose source may overlap its target goes through a temporary: `s = s` does, and so
// does `st[i] = st[0]`, as `i` may be 0 at run time. `st[1] = st[0]` has two different constant
// indexes and is copied directly. A copy of an empty struct disappears, so `s.a = 8w1` becomes the
// first statement of the body.
const CopyCase copyCases[] = {
    {"s = { b = 8w2, a = 8w1 };", {"s.a = 8w1;\n        s.b = 8w2;"}},
    {"o = p;", {"o.inner.a = p.inner.a;\n        o.inner.b = p.inner.b;\n        o.x = p.x;"}},
    {"s = s;",
     {"control C(", "S tmp;", "tmp.a = s.a;\n            tmp.b = s.b;",
      "s.a = tmp.a;\n            s.b = tmp.b;"}},
    // A union stays one copy: member copies would each make the others
    // invalid.
    {"u = v;", {"u = v;"}},
    {"st = gt;", {"st[0] = gt[0];\n        st[1] = gt[1];"}},
    {"h = g;", {"h = g;"}},
    {"h = g;",
     {"if (g.isValid()) {\n            h.setValid();\n            h.a = g.a;\n"
      "            h.b = g.b;\n        } else {\n            h.setInvalid();\n        }"},
     true},
    {"st[i] = st[0]; st[1] = st[0];",
     {"H tmp;", "tmp = st[0];\n            st[i] = tmp;", "st[1] = st[0];"}},
    {"e = f; s.a = 8w1;", {"apply {\n        s.a = 8w1;"}},
};

class CopyCases : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyCases, Split) {
    MidendProgram p(std::string(types) + R"(
control C(inout S s, inout O o, inout O p, inout H h, inout H g, inout U u, inout U v,
          inout H[2] st, inout H[2] gt, inout Empty e, inout Empty f, in bit<1> i) {
    apply { )" + GetParam().statements +
                    R"( }
}
control CT(inout S s, inout O o, inout O p, inout H h, inout H g, inout U u, inout U v,
           inout H[2] st, inout H[2] gt, inout Empty e, inout Empty f, in bit<1> i);
package Top(CT c);
Top(C()) main;
)");
    // The same `h = g` appears twice in the table with different expectations; this last argument
    // is what tells the two runs apart.
    CopyStructures pass(&p.typeMap, true, GetParam().splitHeaders);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    expectInOrder(text, GetParam().expected);
}

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.statements; }

INSTANTIATE_TEST_SUITE_P(Cases, CopyCases, ::testing::ValuesIn(copyCases), [](const auto& info) {
    return caseName(info.index, info.param.statements);
});

// In a P4 parser a header stack also has a next index, used by `next` and `last`, which copies of
// single elements could not carry over. The same kind of assignment in a control is split, as the
// `st = gt` case shows.
TEST(CopyStructures, StackCopyInAParserStaysWhole) {
    MidendProgram p(R"(
header H { bit<8> a; }
parser P(packet_in pkt, out H[2] st) {
    H[2] local;
    state start {
        local[0].setValid();
        local[1].setInvalid();
        st = local;
        transition accept;
    }
}
parser PT(packet_in pkt, out H[2] st);
package Top(PT p);
Top(P()) main;
)");
    CopyStructures pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_NE(p.print().find("st = local"), std::string::npos) << p.print();
}

TEST(CopyStructures, CallSourceIsRejected) {
    MidendProgram p(std::string(types) + R"(
control C(inout S s) {
    apply { s = make(); }
}
control CT(inout S s);
package Top(CT c);
Top(C()) main;
)");
    CopyStructures pass(&p.typeMap);
    // The result is dropped because the reported error is what counts here.
    p.apply(pass);
    EXPECT_EQ(p.diag.errors(), 1u);
    EXPECT_TRUE(p.diag.says(
        "make(): functions or methods returning structures are not supported on this target"))
        << p.diag.text();
}

// A temporary for a copy in an action or function outside every control is
// declared at the front of its body, not in the next control.
TEST(CopyStructures, TemporaryOutsideControlsGoesToTheFrontOfItsBody) {
    // Both bodies assign a field before the self-copy, so a temporary declared next to the copy
    // would be told apart from one at the front.
    MidendProgram p(std::string(types) + R"(
action swap(inout S s) { s.a = 8w1; s = s; }
bit<8> pick(inout S s) { s.b = 8w2; s = s; return s.a; }
control C(inout S s, inout bit<8> r) {
    apply { swap(s); r = pick(s); }
}
control CT(inout S s, inout bit<8> r);
package Top(CT c);
Top(C()) main;
)",
                    false);
    CopyStructures pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // The temporary precedes the first assignment in each body. The second is called `tmp_0`
    // because the names are unique across the program. The last piece leaves no room for a
    // declaration between the control's header and its `apply`.
    expectInOrder(text, {"action swap(", "    S tmp;\n    s_1.a = 8w1;",
                         "bit<8> pick(inout S s) {\n    S tmp_0;\n",
                         "control C(inout S s, inout bit<8> r) {\n    apply"});
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// Type checking turns the list value of a former tuple into a struct
// expression; should one still reach the split, it is split by position.
TEST(CopyStructures, ListSourceIsSplitByPosition) {
    Diagnostics diag;
    TypeMap typeMap;
    auto* type = new IR::Type_Struct("S", IR::IndexedVector<IR::StructField>(
                                              {new IR::StructField("f0", IR::Type_Bits::get(8)),
                                               new IR::StructField("f1", IR::Type_Bits::get(16))}));
    auto* target = new IR::PathExpression(type, new IR::Path("t"));
    // No type checking runs in this test, so the target's type is entered in the map by hand.
    typeMap.setType(target, type);
    auto* list = new IR::ListExpression(
        {new IR::Constant(IR::Type_Bits::get(8), 1), new IR::Constant(IR::Type_Bits::get(16), 2)});
    const IR::Node* block = new IR::BlockStatement({new IR::AssignmentStatement(target, list)});
    // Applies the worker itself rather than `CopyStructures`, so that the list arrives as a list.
    // Element 0 then goes to `f0` and element 1 to `f1`.
    DoCopyStructures split(&typeMap, true, false, false);
    block = block->apply(split);
    EXPECT_EQ(toP4(block), "{\n    t.f0 = 8w1;\n    t.f1 = 16w2;\n}") << toP4(block);
}

}  // namespace
}  // namespace P4::Test
