// The back-end library's complex-expression removal: the data of a digest
// call move into temporaries however simple they are.
#include <gtest/gtest.h>

#include "backends/veska/common/removeComplexExpressions.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "test/unit/midend/midend_harness.h"

namespace P4 {
namespace {

using Test::contains;

class VeskaRemoveComplexTest : public Test::MidendTest {
 protected:
    // Takes the program text through the mid end, type checks the outcome again and applies the
    // pass under test. Returns null when the mid end yields no program.
    const IR::P4Program *removed(const std::string &text) {
        options.excludeMidendPasses = true;
        // The flag and the list work together: the one turns exclusion on, the other names the
        // pass to leave out.
        options.midendPassesToExclude = {cstring("P4::SimplifyExternMethodCalls")};
        VESKA::PnaNicMidEnd mid(options);
        const auto *p = midEnd(mid, text);
        if (p == nullptr) return nullptr;
        // Fills the maps for the program the mid end returned, because the pass below works from
        // this type map. Both maps belong to the local mid end, so the pass has to run before this
        // method returns.
        TypeChecking typeChecking(&mid.refMap, &mid.typeMap, false);
        p = p->apply(typeChecking);
        VESKA::RemoveComplexExpressions pass(&mid.typeMap);
        p = p->apply(pass);
        return p;
    }
};

// digest and other have the same signature, so a difference in how their calls are treated can
// come only from the name.
const char *declarations = R"(
extern void digest<T>(in bit<32> receiver, in T data);
extern void other<T>(in bit<32> receiver, in T data);
header H { bit<8> a; bit<8> b; }
struct Hdrs { H h; }
)";

TEST_F(VeskaRemoveComplexTest, DigestDataMoveOtherCallsAsInTheBase) {
    std::string text = std::string(declarations) + R"(
control C(inout Hdrs hdr, inout bit<8> i) {
    apply {
        digest((bit<32>)(i + 1), { i, hdr.h.a });
        digest(32w2, hdr.h.b);
        other((bit<32>)(i + 2), hdr.h.b);
    }
}
control CT(inout Hdrs hdr, inout bit<8> i);
package Top(CT c);
Top(C()) main;
)";
    const auto *p = removed(text);
    ASSERT_NE(p, nullptr) << captured.str();
    std::string c = squash(this->text(p, "C"));
    // The receiver stays as written; every datum moves, in order, a plain
    // field too.
    EXPECT_TRUE(contains(c, "tmp = i; tmp_0 = hdr.h.a; "
                            "digest<tuple_0>((bit<32>)(i + 8w1), (tuple_0){f0 = tmp,f1 = tmp_0});"));
    // The numbering runs on through the control: the first call used tmp and tmp_0, so this datum
    // becomes tmp_1.
    EXPECT_TRUE(contains(c, "tmp_1 = hdr.h.b; digest<bit<8>>(32w2, tmp_1);"));
    // Another extern function moves only what is complex.
    EXPECT_TRUE(contains(c, "tmp_2 = (bit<32>)(i + 8w2); other<bit<8>>(tmp_2, hdr.h.b);"));
}

// digest is declared here with one parameter, so the call agrees with its declaration and it is
// the pass that has to complain. Only the captured message is checked; the returned program is
// ignored.
TEST_F(VeskaRemoveComplexTest, DigestWithOtherThanTwoArguments) {
    std::string text = R"(
extern void digest(in bit<32> receiver);
control C(inout bit<8> i) {
    apply { digest(32w1); }
}
control CT(inout bit<8> i);
package Top(CT c);
Top(C()) main;
)";
    removed(text);
    EXPECT_TRUE(contains(captured.str(), "expected 2 arguments"));
}

}  // namespace
}  // namespace P4
