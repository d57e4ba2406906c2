// Action synthesis and moving actions into tables, as the back end runs
// them over the PNA NIC mid end's result.
#include <gtest/gtest.h>

#include "lib/exceptions.h"
#include "midend/actionSynthesis.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class ActionSynthesisTest : public Test::MidendTest {};

TEST_F(ActionSynthesisTest, NamesComeFromFileAndLine) {
    // Positions come from a parse of one line at a time under a file name.
    struct Case {
        const char* file;
        unsigned line;
        const char* base;
    } cases[] = {
        {"/src/my-prog.p4", 42, "myprog42"},
        {"test1.p4", 7, "test1l7"},
        {"1st.p4", 3, "st3"},
        {"dir.v2/x.y.p4", 5, "x5"},
        {"123.p4", 9, "p4l9"},
        {"12-34", 9, "act"},
    };
    for (const auto& c : cases) {
        std::string text;
        for (unsigned i = 1; i < c.line; ++i) text += "\n";
        text += "const bit<8> k = 1;\n";
        const auto* program = parse(text, c.file);
        ASSERT_NE(program, nullptr) << c.file;
        const auto* k = program->objects.back();
        EXPECT_EQ(actionNameBase(k->srcInfo), c.base) << c.file;
    }
    EXPECT_EQ(actionNameBase(Util::SourceInfo()), "act");
}

const char* program = R"(
header H { bit<8> f; bit<8> g; }
struct Hdrs { H h; }
control C(inout Hdrs hdr, inout bit<8> x) {
    action a() { hdr.h.f = x; }
    table t { key = { hdr.h.f : exact; } actions = { a; } }
    apply {
        x = hdr.h.f;
        hdr.h.g = x;
        t.apply();
        hdr.h.setValid();
        if (x == 1) { x = 2; } else { exit; }
        a();
        hdr.h.f = 3;
    }
}
control D(inout Hdrs hdr, inout bit<8> x) {
    apply { x = 1; }
}
control CT(inout Hdrs hdr, inout bit<8> x);
package Top(CT c, CT d);
Top(C(), D()) main;
)";

struct SkipNamed : public ActionSynthesisPolicy {
    bool convert(const Visitor_Context*, const IR::P4Control* control) override {
        return control->name.name != "D";
    }
};

TEST_F(ActionSynthesisTest, RunsBecomeActionsCalledByTables) {
    // Copy propagation would fold the runs' values into each other.
    options.excludeMidendPasses = true;
    options.midendPassesToExclude = {cstring("P4::LocalCopyPropagation")};
    VESKA::PnaNicMidEnd mid(options);
    const auto* p = midEnd(mid, program, "prog.p4");
    ASSERT_NE(p, nullptr) << diagnostics();
    SkipNamed policy;
    SynthesizeActions synthesize(&mid.refMap, &mid.typeMap, &policy);
    std::string c = after(p, synthesize, "C");
    // Runs split at the apply, the table the mid end made for the action
    // call, and the if; the branches get actions of their own; exit joins
    // its run. (The front end moved the statements after the if into its
    // branch.) The if's branches are named before the run in front of it.
    EXPECT_TRUE(contains(c, "@hidden action prog8() { x = hdr.h.f; hdr.h.g = x; } "
                            "@hidden action prog12() { x = 8w2; } "
                            "@hidden action prog14() { hdr.h.f = 8w3; } "
                            "@hidden action prog12_0() { exit; } "
                            "@hidden action prog11() { hdr.h.setValid(); } "
                            "apply { prog8(); t.apply(); prog11(); if (x == 8w1) { prog12(); "
                            "tbl_a.apply(); prog14(); } else { prog12_0(); } }"));
    // A skipped control keeps its statements.
    EXPECT_TRUE(contains(squash(text(p, "D")), "apply { x = 8w1; }"));

    MoveActionsToTables move(&mid.refMap, &mid.typeMap);
    c = after(p, move, "C");
    EXPECT_TRUE(contains(c, "@hidden table tbl_prog8 { actions = { prog8(); } "
                            "const default_action = prog8(); }"));
    EXPECT_TRUE(contains(c, "apply { tbl_prog8.apply(); t.apply(); tbl_prog11.apply(); "
                            "if (x == 8w1) { tbl_prog12.apply(); tbl_a.apply(); "
                            "tbl_prog14.apply(); } else { tbl_prog12_0.apply(); } }"));
    EXPECT_EQ(errorCount(), 0u) << diagnostics();
}

TEST_F(ActionSynthesisTest, NothingToMoveLeavesTheControl) {
    VESKA::PnaNicMidEnd mid(options);
    const auto* p = midEnd(mid, R"(
control C(inout bit<8> x) {
    action a() { x = x; }
    table t { key = { x : exact; } actions = { a; } }
    apply { t.apply(); }
}
control CT(inout bit<8> x);
package Top(CT c);
Top(C()) main;
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    const std::string before = text(p, "C");
    SynthesizeActions synthesize(&mid.refMap, &mid.typeMap);
    p = p->apply(synthesize);
    EXPECT_EQ(text(p, "C"), before);
}

TEST_F(ActionSynthesisTest, LoopHeadersAndActionsStay) {
    const auto* p = frontEnd(R"(
control C(inout bit<8> x, inout bit<8> y) {
    action a() { x = y; }
    apply {
        for (bit<8> i = y; i < x; i = i + y) { x = x + i; }
        if (x == y) x = y; else y = x;
    }
}
)",
                             "loop.p4");
    ASSERT_NE(p, nullptr) << diagnostics();
    ReferenceMap refMap;
    SynthesizeActions pass(&refMap, &typeMap);
    std::string c = after(p, pass, "C");
    EXPECT_TRUE(contains(c, "action a() { x = y; }"));
    EXPECT_TRUE(contains(c, "for (i = y; i < x; i = i + y) { loop5(); }")) << c;
    EXPECT_TRUE(contains(c, "if (x == y) { loop6(); } else { loop6_0(); }")) << c;
}

TEST_F(ActionSynthesisTest, NullMaps) {
    ReferenceMap refMap;
    EXPECT_THROW(DoSynthesizeActions(nullptr, &typeMap), Util::CompilerBug);
    EXPECT_THROW(DoSynthesizeActions(&refMap, nullptr), Util::CompilerBug);
    EXPECT_THROW(DoMoveActionsToTables(nullptr, &typeMap), Util::CompilerBug);
    EXPECT_THROW(DoMoveActionsToTables(&refMap, nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
