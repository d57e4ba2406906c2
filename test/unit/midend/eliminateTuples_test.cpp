// Tuple types become generated structs; constant indexes become fields.

#include "midend/eliminateTuples.h"

#include <gtest/gtest.h>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Element n of the tuple becomes field `fn`, so the constant index in `t[1]` turns into `t_0.f1`.
// The struct is a program-level declaration and has to precede the control that uses it.
TEST(EliminateTuples, LocalTupleBecomesAStructDeclaredBeforeTheControl) {
    MidendProgram p(R"(
control C(inout bit<16> x) {
    apply {
        tuple<bit<8>, bit<16>> t = { 1, 2 };
        x = t[1];
    }
}
control CT(inout bit<16> x);
package Top(CT c);
Top(C()) main;
)");
    EliminateTuples pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // The double space after `bit<8>` is the printer lining up the field names, so the search
    // depends on the widest type in the struct.
    auto st = text.find("struct tuple_0 {\n    bit<8>  f0;\n    bit<16> f1;\n}");
    auto control = text.find("control C(");
    ASSERT_NE(st, std::string::npos) << text;
    EXPECT_LT(st, control) << text;
    EXPECT_NE(text.find("tuple_0 t_0;"), std::string::npos) << text;
    EXPECT_NE(text.find("x = t_0.f1;"), std::string::npos) << text;
}

TEST(EliminateTuples, NestedTuplesAndTuplesOutsideControlsAreDeclaredBeforeUse) {
    // The tuple type is reached through a typedef and used by an action outside every control, so
    // placing the structs before the control would be too late.
    MidendProgram p(R"(
struct S { bit<4> s; }
typedef tuple<bit<8>, tuple<bit<16>, S>> Pair;
action a(inout Pair p) { p[1][0] = 3; }
control C(inout Pair x) {
    apply { a(x); }
}
control CT(inout Pair x);
package Top(CT c);
Top(C()) main;
)",
                    false);
    EliminateTuples pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    std::string text = p.print();
    // The inner tuple's walk ends first, so it is named first.
    auto inner = text.find("struct tuple_0 {\n    bit<16> f0;\n    S       f1;\n}");
    // The outer struct names `tuple_0` as the type of `f1`, and the typedef names `tuple_1`. P4
    // wants types declared before use, which fixes the order checked below: inner, outer, typedef.
    auto outer = text.find("struct tuple_1 {\n    bit<8>  f0;\n    tuple_0 f1;\n}");
    auto typedefAt = text.find("typedef tuple_1 Pair;");
    ASSERT_NE(inner, std::string::npos) << text;
    ASSERT_NE(outer, std::string::npos) << text;
    EXPECT_LT(inner, outer);
    EXPECT_LT(outer, typedefAt);
    // Both indexes of `p[1][0]` are rewritten, the outer to `f1` and the inner to `f0`.
    EXPECT_NE(text.find("p.f1.f0 = "), std::string::npos) << text;
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

// Value sets and generic tuples keep their tuple types: the worker changes
// nothing.
TEST(EliminateTuples, ValueSetsAndGenericTuplesStay) {
    MidendProgram p(R"(
extern E<T> { E(); void put(in tuple<T, bit<8>> value); }
parser P(packet_in pkt, out bit<8> r) {
    value_set<tuple<bit<8>, bit<8>>>(4) pairs;
    state start {
        r = pkt.lookahead<bit<8>>();
        transition select(r, r) {
            pairs: accept;
            default: accept;
        }
    }
}
parser PT(packet_in pkt, out bit<8> r);
package Top(PT p);
Top(P()) main;
)");
    ASSERT_NE(p.program, nullptr) << p.diag.text();
    // The worker is applied on its own below, so the type map has to be filled first.
    PassManager typing({new TypeChecking(nullptr, &p.typeMap)});
    p.apply(typing);
    // Taken after type checking, because that may itself replace the program.
    const auto* before = p.program;
    DoReplaceTuples worker(&p.typeMap);
    // Compares node pointers, not text: a transform that changes nothing hands back the same root,
    // so even an equal rebuilt copy would fail.
    EXPECT_EQ(p.apply(worker), before) << p.print();
    expectInOrder(p.print(), {"void put(in tuple<T, bit<8>> value);",
                              "value_set<tuple<bit<8>, bit<8>>>(4) pairs"});
}

}  // namespace
}  // namespace P4::Test
