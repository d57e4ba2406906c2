// Key simplification after the front end.
#include <gtest/gtest.h>

#include "lib/exceptions.h"
#include "midend/simplifyKey.h"
#include "midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class SimplifyKeyTest : public Test::MidendTest {
 protected:
    IsValid isValid{&typeMap};
    IsMask isMask;
    OrPolicy policy{&isValid, &isMask};
};

TEST_F(SimplifyKeyTest, InitializerThatAppliesTheTableGetsTheAssignments) {
    // Declarations stay where they are written.
    options.frontendPassesToExclude.push_back(cstring("MoveDeclarations"));
    options.frontendPassesToExclude.push_back(cstring("MoveInitializers"));
    const auto* p = frontEnd(R"(
control C(inout bit<8> x, inout bool b) {
    action a() { }
    table t { key = { x + 1 : exact @name("k"); } actions = { a; } }
    apply {
        bool h = t.apply().hit;
        b = h;
    }
}
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    SimplifyKey pass(&typeMap, &policy);
    std::string c = after(p, pass, "C");
    EXPECT_TRUE(contains(c, "bit<8> key_0; table t { key = { key_0: exact @name(\"k\"); }"));
    // The declaration stays in its block, so that its name stays visible.
    EXPECT_TRUE(contains(c, "apply { key_0 = x + 8w1; bool h = t.apply().hit; b = h; }"));
}

TEST_F(SimplifyKeyTest, NamesAreFreshAcrossTablesAndControls) {
    const auto* p = frontEnd(R"(
extern bit<8> f(in bit<8> v);
header H { bit<8> f; }
header_union U { H a; H b; }
struct Hdrs { H h; U u; }
control C(inout Hdrs hdr, inout bit<8> key_0) {
    action a() { }
    table t {
        key = {
            hdr.u.isValid() : exact;
            f(hdr.h.f) : exact @name("call");
        }
        actions = { a; }
    }
    table plain { key = { hdr.h.f : exact; hdr.h.isValid() : exact; } actions = { a; } }
    table none { actions = { a; } }
    apply {
        if (hdr.h.f == key_0) { t.apply(); } else { plain.apply(); }
        none.apply();
    }
}
control D(inout Hdrs hdr, inout bit<8> key_0) {
    action a() { }
    table t { key = { (bit<4>)hdr.h.f : exact @name("low"); } actions = { a; } }
    apply { t.apply(); }
}
control CT(inout Hdrs hdr, inout bit<8> key_0);
package Top(CT c, CT d);
Top(C(), D()) main;
)");
    ASSERT_NE(p, nullptr) << diagnostics();
    SimplifyKey pass(&typeMap, &policy);
    std::string c = after(p, pass, "C");
    std::string d = squash(text(p, "D"));
    // key_0 is taken by the program.
    EXPECT_TRUE(contains(c, "bool key_1; bit<8> key_2; table t { key = { key_1: exact"));
    // The if applies no table itself; its branches are wrapped.
    EXPECT_TRUE(contains(c, "apply { if (hdr.h.f == key_0) { key_1 = hdr.u.isValid(); "
                            "key_2 = f(hdr.h.f); t.apply(); } else { plain.apply(); } "
                            "none.apply(); }"));
    EXPECT_TRUE(contains(c, "table plain { key = { hdr.h.f : exact"));
    EXPECT_TRUE(contains(d, "bit<4> key_3; table t { key = { key_3: exact"));
    EXPECT_TRUE(contains(d, "apply { { key_3 = (bit<4>)hdr.h.f; t.apply(); } }"));
}

TEST_F(SimplifyKeyTest, NullArguments) {
    EXPECT_THROW(DoSimplifyKey(nullptr, &policy), Util::CompilerBug);
    EXPECT_THROW(DoSimplifyKey(&typeMap, nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
