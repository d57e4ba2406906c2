// Which expressions may name overlapping storage.

#include "frontends/p4/alias.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/parsers/parserDriver.h"
#include "lib/exceptions.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Asks whether the two sides of every assignment may alias, in its scope.
class AskAlias : public Inspector {
 public:
    // Filled in step with rightSets: index n in both belongs to the n-th assignment visited.
    std::vector<bool> answers;
    std::vector<std::string> rightSets;
    // The child context includes the assignment itself, so names are looked up from inside its
    // scope. Returning false keeps the visitor out of the operands, which are handled here.
    bool preorder(const IR::AssignmentStatement* s) override {
        ReadsWrites rw;
        answers.push_back(rw.mayAlias(s->left, s->right, getChildContext()));
        std::ostringstream text;
        // A fresh ReadsWrites computes the set again, so the recorded text does not depend on what
        // mayAlias left in rw.
        ReadsWrites().get(s->right, getChildContext())->dbprint(text);
        rightSets.push_back(text.str());
        return false;
    }
};

const IR::P4Program* parse(const std::string& text) {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

TEST(ReadsWrites, OverlapOfLocations) {
    Diagnostics diag;
    const auto* program = parse(R"(header E { bit<8> dst; bit<8> src; }
header I { bit<8> ttl; }
struct Hs { E eth; I ipv4; E[4] stk; }
enum En { A, B }
control c(inout Hs hdr, inout bit<16> x, inout bit<8> i) {
    apply {
        hdr.eth.dst = hdr.eth;
        hdr.eth = hdr.ipv4;
        hdr = hdr.ipv4.ttl;
        hdr.stk[0] = hdr.stk[1];
        hdr.stk[i] = hdr.stk[1];
        i = hdr.stk[i].dst;
        hdr.stk.last = hdr.stk[1];
        x[7:0] = x[15:8];
        x = 8w1 + 8w2;
        x = En.A;
        hdr.eth = hdr.eth.isValid();
        i = i;
        x = (bit<16>)i |+| (i == 1 ? x : 16w0);
    }
})");
    // Applying a visitor needs a program, so a parse failure stops here and prints the
    // diagnostics.
    ASSERT_NE(program, nullptr) << diag.text();
    AskAlias asker;
    program->apply(asker);
    // One answer for each assignment, in source order. A whole and its part overlap in either
    // direction (0 and 2), siblings do not (1), distinct constant indexes do not (3), and a
    // variable index may hit any element (4). Slices count as the whole variable, so x[7:0] and
    // x[15:8] overlap (7).
    EXPECT_EQ(asker.answers, (std::vector<bool>{true, false, true, false, true, true, false, true,
                                                false, false, true, true, true}))
        << diag.text();
    // Guards the indexing below.
    ASSERT_EQ(asker.rightSets.size(), 13u);
    // The index is read too, so i joins the set, and the member step is appended to both
    // locations. The result i.dst still overlaps the target i, because i is a prefix of it; that
    // makes answer 5 true.
    EXPECT_EQ(asker.rightSets[5], "hdr.stk.*.dst\ni.dst\n");
    EXPECT_EQ(asker.rightSets[6], "hdr.stk.1\n");
    EXPECT_EQ(asker.rightSets[8], "");
    EXPECT_EQ(asker.rightSets[9], "");
    // The method name is a path step like a field, so the call overlaps hdr.eth on the left.
    EXPECT_EQ(asker.rightSets[10], "hdr.eth.isValid\n");
}

// Roots are compared by identity; "*" matches any step, a name matches only
// itself; an empty set overlaps nothing.
TEST(ReadsWrites, PathRules) {
    // Same name and type, but two separate objects, so the two roots differ.
    const auto* t1 = new IR::Declaration_Variable(IR::ID("t"), IR::Type_Bits::get(8));
    const auto* t2 = new IR::Declaration_Variable(IR::ID("t"), IR::Type_Bits::get(8));
    const auto* a = new LocationPath(t1);
    const auto* b = new LocationPath(t2);
    EXPECT_FALSE(a->overlaps(b));
    EXPECT_TRUE(a->overlaps(a->append("f"_cs)->append("-1"_cs)));
    EXPECT_TRUE(a->append("*"_cs)->overlaps(a->append("-1"_cs)));
    EXPECT_FALSE(a->append("1"_cs)->overlaps(a->append("-1"_cs)));
    const SetOfLocations empty;
    EXPECT_FALSE(empty.overlaps(&empty));
    const auto* both = SetOfLocations(a).join(new SetOfLocations(b));
    // Both locations would print as t, yet the join keeps them apart.
    EXPECT_EQ(both->locations.size(), 2u);
    EXPECT_TRUE(both->overlaps(new SetOfLocations(b)));
    EXPECT_EQ(empty.append("f"_cs)->locations.size(), 0u);
    EXPECT_THROW(LocationPath(nullptr), Util::CompilerBug);
}

TEST(ReadsWrites, ACallWithoutArgumentsSharesItsMethodsSet) {
    Diagnostics diag;
    const auto* program = parse(R"(header E { bit<8> dst; }
control c(inout E h, inout bool b) {
    apply { b = h.isValid(); }
})");
    ASSERT_NE(program, nullptr) << diag.text();
    struct Ask : public Inspector {
        bool same = false;
        bool preorder(const IR::AssignmentStatement* s) override {
            ReadsWrites rw;
            const auto* call = s->right->to<IR::MethodCallExpression>();
            // Compares pointers: one ReadsWrites must return the very same set object for the call
            // and for its method, not an equal copy. The null test comes first because the right
            // side might not be a call.
            same = call != nullptr &&
                   rw.get(call, getChildContext()) == rw.get(call->method, getChildContext());
            return false;
        }
    } ask;
    program->apply(ask);
    EXPECT_TRUE(ask.same);
}

}  // namespace
}  // namespace P4::Test
