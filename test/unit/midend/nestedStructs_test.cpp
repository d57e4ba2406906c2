// Locals of nested struct types become one variable per leaf.

#include "midend/nestedStructs.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Checks that NestedStructs replaces a local of a nested struct type by one variable per leaf and
// rewrites its uses. Each test wraps locals and statements in a P4 program, runs the front end
// through MidendProgram, applies the pass with that program's type map, and looks at the printed
// P4 or the diagnostics. The types cover a struct with a header inside, a flat struct, and externs
// that read or write a whole value.
const char* types = R"(
header H { bit<8> f; }
struct In { bit<8> x; H h; }
struct S { bit<8> a; In i; bit<4> b; }
struct Flat { bit<8> a; bit<8> b; }
extern void take(in In value);
extern void takeAll(in S value);
extern void fill(out S value);
)";

// The locals are declared in the control, ahead of its apply block, and the statements go inside
// it.
std::string controlProgram(const std::string& locals, const std::string& statements) {
    return std::string(types) + R"(
control C(inout bit<8> r, inout H o) {
    )" + locals +
           R"(
    apply {
        )" +
           statements + R"(
    }
}
control CT(inout bit<8> r, inout H o);
package Top(CT c);
Top(C()) main;
)";
}

TEST(NestedStructs, LocalIsSplitIntoLeavesAndUsesRewritten) {
    MidendProgram p(
        controlProgram("S s;",
                       "s.i.h = o; s.i.x = r; r = s.i.h.f; if (s.i.h.isValid()) { take(s.i); } "
                       "takeAll(s);"));
    NestedStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    // A leaf's name joins the variable and the path with underscores, so i.x of s_0 becomes
    // s_0_i_x. The header h is a leaf of its own and can still be assigned and tested for
    // validity. Where a whole struct is read, as by take, it is rebuilt from the variables, nested
    // parts included.
    expectInOrder(p.print(),
                  {"bit<8> s_0_a;", "bit<8> s_0_i_x;", "H s_0_i_h;", "bit<4> s_0_b;",
                   "s_0_i_h = o;", "s_0_i_x = r;", "r = s_0_i_h.f;", "if (s_0_i_h.isValid())",
                   "take((In){x = s_0_i_x,h = s_0_i_h});",
                   "takeAll((S){a = s_0_a,i = (In){x = s_0_i_x,h = s_0_i_h},b = s_0_b});"});
}

TEST(NestedStructs, FlatStructsAndParametersStay) {
    MidendProgram p(controlProgram("Flat f;", "f.a = r; r = f.b;"));
    NestedStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    // The _0 is present although nothing was split, so it is not part of the leaf naming.
    expectInOrder(p.print(), {"Flat f_0;", "f_0.a = r;", "r = f_0.b;"});
}

// The name annotation goes with the declaration; the others go to every
// leaf.
TEST(NestedStructs, AnnotationsOtherThanTheNameGoToEveryLeaf) {
    MidendProgram p(controlProgram("@hidden @foo(1) S s;", "s.a = r;"));
    NestedStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    expectInOrder(text, {"@hidden @foo(1) bit<8> s_0_a;", "@hidden @foo(1) bit<8> s_0_i_x;",
                         "@hidden @foo(1) H s_0_i_h;", "@hidden @foo(1) bit<4> s_0_b;"});
    // A name repeated on four variables would give them all the same name, C.s.
    EXPECT_EQ(text.find("@name(\"C.s\")"), std::string::npos) << text;
}

TEST(NestedStructs, ExternOutArgumentIsRejected) {
    // An in argument can be rebuilt as a struct expression, but such an expression cannot receive
    // what an out parameter writes.
    MidendProgram p(controlProgram("S s;", "fill(s);"));
    NestedStructs pass(&p.typeMap);
    p.apply(pass);
    EXPECT_EQ(p.diag.errors(), 1u) << p.diag.text();
    EXPECT_TRUE(
        p.diag.says("extern functions with 'out' nested struct argument (value) "
                    "not supported"))
        << p.diag.text();
}

// The front end moves every initializer of a local into an assignment, so
// the split never meets one: in a control, an action and a parser state.
TEST(NestedStructs, FrontEndLeavesNoInitializer) {
    MidendProgram p(std::string(types) + R"(
control C(inout bit<8> r) {
    S c = { a = 1, i = { x = 2, h = { f = 3 } }, b = 4 };
    action act() {
        S a = { a = 1, i = { x = 2, h = { f = 3 } }, b = 4 };
        r = a.i.x;
    }
    apply { act(); r = r + c.a; }
}
parser P(packet_in pkt, out bit<8> r) {
    state start {
        S s = { a = 1, i = { x = 2, h = { f = 3 } }, b = 4 };
        r = s.i.h.f;
        transition accept;
    }
}
control CT(inout bit<8> r);
parser PT(packet_in pkt, out bit<8> r);
package Top(PT p, CT c);
Top(P(), C()) main;
)");
    NestedStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    std::string text = p.print();
    // Looks for the start of a declaration of type S, which also matches a renamed variable such
    // as c_0, so a local left unsplit in any of the three places is found.
    EXPECT_EQ(text.find("S c"), std::string::npos) << text;
    EXPECT_EQ(text.find("S a"), std::string::npos) << text;
    EXPECT_EQ(text.find("S s"), std::string::npos) << text;
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// In a function body the leaves stand where the variable stood.
TEST(NestedStructs, LocalOfAFunctionIsSplitInItsBody) {
    // The final false keeps the inliners out, so that pick is still a function with its own body
    // when the pass runs.
    MidendProgram p(std::string(types) + R"(
bit<8> pick(in bit<8> v) {
    S s;
    s.i.x = v;
    return s.i.x;
}
control C(inout bit<8> r) {
    apply { r = pick(r); }
}
control CT(inout bit<8> r);
package Top(CT c);
Top(C()) main;
)",
                    false);
    NestedStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    // The order matters: the leaves must come after the head of pick and before the assignment
    // that uses one of them.
    expectInOrder(p.print(), {"bit<8> pick(", "bit<8> s_0_a;", "bit<4> s_0_b;", "s_0_i_x = v"});
}

}  // namespace
}  // namespace P4::Test
