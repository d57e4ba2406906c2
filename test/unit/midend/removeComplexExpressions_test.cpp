// Complex-expression removal, as the back end runs it over the PNA NIC mid
// end's result.
#include <gtest/gtest.h>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"
#include "midend/removeComplexExpressions.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class RemoveComplexExpressionsTest : public Test::MidendTest {
 protected:
    /// The mid end's result for `text` after a fresh type check and the
    /// pass.
    const IR::P4Program* removed(const char* text,
                                 RemoveComplexExpressionsPolicy* policy = nullptr) {
        // The mid end's own hoisting would take the extern calls this
        // pass is tested on; copy propagation would take away the locals
        // the tests place temporaries next to.
        options.excludeMidendPasses = true;
        options.midendPassesToExclude = {cstring("P4::SimplifyExternMethodCalls"),
                                         cstring("P4::LocalCopyPropagation")};
        VESKA::PnaNicMidEnd mid(options);
        const auto* p = midEnd(mid, text);
        if (p == nullptr) return nullptr;
        TypeChecking typeChecking(&mid.refMap, &mid.typeMap, false);
        p = p->apply(typeChecking);
        RemoveComplexExpressions pass(&mid.typeMap, policy);
        p = p->apply(pass);
        // The result must type-check again.
        TypeChecking again(&mid.refMap, &mid.typeMap, false);
        p = p->apply(again);
        return errorCount() == 0 ? p : nullptr;
    }
};

const char* declarations = R"(
extern void f<T>(in T v);
extern bit<8> g(in bit<8> v);
header H { bit<8> a; bit<8> b; }
struct Hdrs { H h; H[2] s; }
struct P2 { bit<8> x; bit<8> y; }
)";

TEST_F(RemoveComplexExpressionsTest, CallArguments) {
    std::string text = std::string(declarations) + R"(
control C(inout Hdrs hdr, inout bit<8> i) {
    bit<8> tmp = 0;
    action act() { hdr.h.a = tmp; }
    table t { key = { hdr.h.a : exact; } actions = { act; } }
    apply {
        t.apply();
        hdr.h.setValid();
        f(i);
        f(hdr.h.isValid());
        f(hdr.h.a + hdr.h.b);
        if (i == 2) { f(g(hdr.h.a + i)); }
        f((P2){ x = i, y = i + 1 });
        f({ i, i + 1 });
    }
}
control CT(inout Hdrs hdr, inout bit<8> i);
package Top(CT c);
Top(C()) main;
)";
    const auto* p = removed(text.c_str());
    ASSERT_NE(p, nullptr) << diagnostics();
    std::string c = squash(this->text(p, "C"));
    // The program's own tmp keeps its name; the temporaries come first.
    EXPECT_TRUE(contains(c, "{ bool tmp_0; bit<8> tmp_1; bit<8> tmp_2; bit<8> tmp_3; "
                            "bit<8> tmp_4; bit<8> tmp_5; bit<8> tmp_6; bit<8> tmp_7; bit<8> tmp; "
                            "action act()"));
    // Applies, built-in methods and simple arguments stay; the inner call's
    // argument is assigned before the outer one's; a struct's fields all
    // move (the mid end made the list one too).
    EXPECT_TRUE(contains(c, "apply { tmp = 8w0; t.apply(); hdr.h.setValid(); f<bit<8>>(i); "
                            "tmp_0 = hdr.h.isValid(); f<bool>(tmp_0); "
                            "tmp_1 = hdr.h.a + hdr.h.b; f<bit<8>>(tmp_1); "
                            "if (i == 8w2) { tmp_2 = hdr.h.a + i; tmp_3 = g(tmp_2); "
                            "f<bit<8>>(tmp_3); } "
                            "tmp_4 = i; tmp_5 = i + 8w1; f<P2>((P2){x = tmp_4,y = tmp_5}); "
                            "tmp_6 = i; tmp_7 = i + 8w1; "
                            "f<tuple_0>((tuple_0){f0 = tmp_6,f1 = tmp_7}); }"));
}

TEST_F(RemoveComplexExpressionsTest, ListsMoveOnlyTheirComplexElements) {
    // The mid end leaves no list arguments: a list typed by hand.
    const auto* b8 = IR::Type_Bits::get(8);
    const auto* i = new IR::PathExpression(b8, new IR::Path(IR::ID("i")));
    const auto* sum = new IR::Add(b8, i, new IR::Constant(b8, 1));
    typeMap.setType(i, b8);
    typeMap.setType(sum, b8);
    IR::Vector<IR::Expression> components;
    components.push_back(i);
    components.push_back(sum);
    const auto* list = new IR::ListExpression(components);
    RemoveComplexExpressions pass(&typeMap);
    const auto* result = pass.simplifyExpression(list, false);
    EXPECT_EQ(toP4(result), "{ i, tmp }");
    EXPECT_EQ(pass.simplifyExpression(i, false), i);
    EXPECT_EQ(toP4(pass.simplifyExpression(i, true)), "tmp_0");
}

TEST_F(RemoveComplexExpressionsTest, ParserStatesAndSelects) {
    std::string text = std::string(declarations) + R"(
header V { varbit<64> v; }
struct Vs { H h; V v; }
parser P(packet_in pkt, out Vs hdr) {
    state start {
        pkt.extract(hdr.h);
        pkt.lookahead<bit<16>>();
        transition select(hdr.h.a + hdr.h.b, hdr.h.a) {
            (1, 2): more;
            default: accept;
        }
    }
    state more {
        pkt.extract(hdr.v, (bit<32>)(hdr.h.b * 8));
        transition accept;
    }
}
parser PT(packet_in pkt, out Vs hdr);
package Top(PT p);
Top(P()) main;
)";
    const auto* p = removed(text.c_str());
    ASSERT_NE(p, nullptr) << diagnostics();
    std::string parser = squash(this->text(p, "P"));
    EXPECT_TRUE(contains(parser, "{ bit<16> tmp; bit<8> tmp_0; bit<32> tmp_1; state start {"));
    // The select's key is assigned after the state's own statements; the
    // call whose parent is the state gets a block.
    EXPECT_TRUE(contains(parser, "pkt.extract<H>(hdr.h); tmp = pkt.lookahead<bit<16>>(); "
                                 "tmp_0 = hdr.h.a + hdr.h.b; transition select(tmp_0, hdr.h.a) {"));
    EXPECT_TRUE(contains(parser, "state more { { tmp_1 = (bit<32>)(hdr.h.b << 3); "
                                 "pkt.extract<V>(hdr.v, tmp_1); } transition accept; }"));
}

struct Refuse : public RemoveComplexExpressionsPolicy {
    bool convert(const IR::P4Control*) const override { return false; }
};

const char* topLevel = R"(
extern void f<T>(in T v);
action top(inout bit<8> x) { f(x + 1); }
bit<8> twice(in bit<8> x) { f(x + x); return x; }
control C(inout bit<8> x) {
    apply { top(x); x = twice(x); f(x + 2); }
}
control CT(inout bit<8> x);
package Top(CT c);
Top(C()) main;
)";

TEST_F(RemoveComplexExpressionsTest, TopLevelActionsAndFunctionsDeclareTheirTemporaries) {
    const auto* p = removed(topLevel);
    ASSERT_NE(p, nullptr) << diagnostics();
    // Without a control around it, a temporary goes to the front of its
    // own body, never undeclared.
    EXPECT_TRUE(contains(squash(text(p, "top")), "{ bit<8> tmp; tmp = x_1 + 8w1; f<bit<8>>(tmp); }"));
    EXPECT_TRUE(contains(squash(text(p, "twice")), "{ bit<8> tmp_0; bool hasReturned;"));
    EXPECT_TRUE(contains(squash(text(p, "twice")), "tmp_0 = x + x; f<bit<8>>(tmp_0);"));
    EXPECT_TRUE(contains(squash(text(p, "C")), "{ bit<8> tmp_1; @hidden table tbl_top"));
}

TEST_F(RemoveComplexExpressionsTest, RefusedControlKeepsItsExpressions) {
    Refuse refuse;
    const auto* p = removed(topLevel, &refuse);
    ASSERT_NE(p, nullptr) << diagnostics();
    std::string c = squash(text(p, "C"));
    EXPECT_TRUE(contains(c, "f<bit<8>>(x + 8w2);"));
    EXPECT_FALSE(contains(c, "tmp"));
    EXPECT_THROW(RemoveComplexExpressions(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
