// Copy propagation applied directly: the mid end rejects loops before it,
// so the loop handling is tested here; and the dead-code removal of an
// assignment whose side effect is no call.
#include <gtest/gtest.h>

#include <string>

#include "midend/local_copyprop.h"
#include "test/unit/midend/midend_harness.h"
#include "test/unit/midend/midend_program.h"

namespace P4::Test {

namespace {

std::string propagated(const std::string& body, const std::string& locals = "") {
    std::string text = R"(
header H { bit<8> f; }
struct Hdrs { H[2] s; }
extern bit<8> count();
control C(inout Hdrs h, inout bit<8> a, inout bit<8> b);
package Top(C c);
control Pipe(inout Hdrs h, inout bit<8> a, inout bit<8> b) {
    )" + locals + R"(
    apply { )" + body + R"( }
}
Top(Pipe()) main;
)";
    MidendProgram prog(text, false);
    if (prog.program == nullptr) return "<front end failed> " + prog.diag.text();
    LocalCopyPropagation pass(&prog.typeMap, nullptr,
                              [](const Visitor_Context*, const IR::Expression*,
                                 const DeclarationLookup*) { return true; },
                              false);
    if (prog.apply(pass) == nullptr) return "<stopped> " + prog.diag.text();
    return prog.print();
}

}  // namespace

TEST(LocalCopyPropagation, ALoopForgetsWhatItWritesBeforeItsBody) {
    // The element written with a computed index may be the one t copied:
    // the read of t in the next iteration must not see the element.
    std::string out = propagated(
        "bit<8> t = h.s[1].f; for (bit<8> i = 0; i < 2; i = i + 1) { b = t; h.s[i].f = 5; }");
    EXPECT_EQ(out.find("b = h.s[1].f"), std::string::npos) << out;
    // A value the loop does not change stays throughout.
    out = propagated(
        "bit<8> t = a; for (bit<8> i = 0; i < 2; i = i + 1) { h.s[i].f = t; } b = t;");
    EXPECT_NE(out.find("h.s[i"), std::string::npos) << out;
    EXPECT_NE(out.find("b = a;"), std::string::npos) << out;
    // One written by name in the loop has no value inside or after it.
    out = propagated(
        "bit<8> t = a; for (bit<8> i = 0; i < 2; i = i + 1) { b = t; t = 3; } a = t;");
    EXPECT_EQ(out.find("b = a;"), std::string::npos) << out;
    EXPECT_EQ(out.find("a = 8w3;"), std::string::npos) << out;
    // A for-in loop over a range, and a break that leaves it early.
    out = propagated("bit<8> t = a; for (bit<8> e in 0 .. 3) { b = t; t = e; } a = t;");
    EXPECT_EQ(out.find("b = a;"), std::string::npos) << out;
    EXPECT_NE(out.find("a = t"), std::string::npos) << out;
    out = propagated(
        "bit<8> t = a; for (bit<8> i = 0; i < 4; i = i + 1) { if (i == b) { t = 1; break; } "
        "t = 2; } b = t;");
    EXPECT_NE(out.find("b = t"), std::string::npos) << out;
}

TEST(LocalCopyPropagation, ADeadAssignmentKeepsItsSideEffect) {
    // The call alone stays where the dead variable took its result.
    std::string out = propagated("bit<8> t; t = (bit<8>)count(); b = a;");
    EXPECT_NE(out.find("count();"), std::string::npos) << out;
    EXPECT_EQ(out.find("t = "), std::string::npos) << out;
}

TEST(LocalCopyPropagation, ADeadValueWhoseSideEffectIsNoCallStays) {
    // Straight from the parser, as the front end would split the call out:
    // a side effect under a binary operation cannot stand alone, so the
    // dead assignment stays instead of stopping the compiler.
    auto run = preprocessProgram(R"(#include <core.p4>
extern bit<8> count();
control C(inout bit<8> a, inout bit<8> b);
package Top(C c);
control Pipe(inout bit<8> a, inout bit<8> b) {
    bit<8> t;
    bit<8> u;
    apply { t = count() + 8w1; u = (bit<8>)count(); b = a; }
}
Top(Pipe()) main;
)");
    std::istringstream in(run.out);
    Diagnostics diag;
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    LocalCopyPropagation pass(&typeMap, nullptr,
                              [](const Visitor_Context*, const IR::Expression*,
                                 const DeclarationLookup*) { return true; },
                              false);
    program = program->apply(pass);
    ASSERT_NE(program, nullptr) << diag.text();
    std::string out = toP4(program);
    EXPECT_NE(out.find("t = count() + 8w1;"), std::string::npos) << out;
    // A call under a cast is kept alone.
    EXPECT_EQ(out.find("u = "), std::string::npos) << out;
    EXPECT_NE(out.find("apply {\n        t = count() + 8w1;\n        count();"), std::string::npos)
        << out;
}

}  // namespace P4::Test

namespace P4::Test {

class UnusedLocals : public MidendTest {
 protected:
    std::string pipe(bool removeUnusedTables) {
        const auto* program = frontEnd(R"(
control C(inout bit<8> a, inout bit<8> b);
package Top(C c);
control Pipe(inout bit<8> a, inout bit<8> b) {
    bit<8> k;
    action set() { b = 1; }
    action unused() { b = 2; }
    table t { key = { a : exact; } actions = { set; } }
    table never { key = { k : exact; } actions = { set; } }
    apply { k = b; t.apply(); }
}
Top(Pipe()) main;
)");
        if (program == nullptr) return "<front end failed> " + diagnostics();
        LocalCopyPropagation pass(&typeMap, nullptr,
                                  [](const Visitor_Context*, const IR::Expression*,
                                     const DeclarationLookup*) { return true; },
                                  removeUnusedTables);
        return after(program, pass, "Pipe");
    }
};

TEST_F(UnusedLocals, StayUnlessAskedToGo) {
    // Kept, an unapplied table reads its key at the end of the control.
    std::string kept = pipe(false);
    EXPECT_TRUE(contains(kept, "action unused()"));
    EXPECT_TRUE(contains(kept, "table never"));
    EXPECT_TRUE(contains(kept, "apply { k = b; t.apply(); }"));
    std::string removed = pipe(true);
    EXPECT_FALSE(contains(removed, "action unused()"));
    EXPECT_FALSE(contains(removed, "table never"));
    EXPECT_TRUE(contains(removed, "apply { t.apply(); }"));
    EXPECT_TRUE(contains(removed, "action set()"));
}

}  // namespace P4::Test
