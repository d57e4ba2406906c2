// The one-line-per-node dump of IR trees and of visitor contexts.

#include "ir/dump.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "ir/ir.h"

namespace P4 {
namespace {

/// The dump with the node ids replaced by "#", so cases read as text.
std::string dumped(const IR::Node* node, unsigned maxDepth = ~0u) {
    std::ostringstream out;
    dump(out, node, maxDepth);
    std::string text = out.str(), result;
    // The inner loop stops on the last digit and the loop's own step moves past it, so the closing
    // bracket is copied by the next round: `[123] Add` becomes `[#] Add`. A `[` with no digit
    // behind it is copied as it stands.
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '[' && i + 1 < text.size() && isdigit(text[i + 1])) {
            result += "[#";
            while (i + 1 < text.size() && isdigit(text[i + 1])) i++;
        } else {
            result += text[i];
        }
    }
    return result;
}

const IR::Expression* path(const char* name) {
    return new IR::PathExpression(IR::Type_Bits::get(8, false), new IR::Path(IR::ID(name), false));
}

// Leaves recur in full; a node with children recurs as "...".
TEST(Dump, TypesFirstSharedSubtreesOnce) {
    const IR::Expression* x = path("x");
    // The same node x is both operands, and the sum is in the vector twice, so each has a second
    // occurrence to shorten.
    const IR::Expression* sum = new IR::Add(IR::Type_Bits::get(8, false), x, x);
    auto* both = new IR::Vector<IR::Expression>({sum, sum});
    EXPECT_EQ(dumped(both),
              "[#] Vector<Expression>\n"
              "  [#] Add\n"
              "    type: [#] Type_Bits size=8 isSigned=0\n"
              "    left: [#] PathExpression\n"
              // Its null width expression counts as a child visit.
              "      type: [#] Type_Bits size=8 isSigned=0...\n"
              "      path: [#] Path name=x absolute=0\n"
              "    right: [#] PathExpression...\n"
              "  [#] Add...\n");
    // The depth counts levels below the root. At depth 1 the second sum still ends in `...`,
    // although the first one's children were cut off.
    EXPECT_EQ(dumped(both, 0), "[#] Vector<Expression>\n");
    EXPECT_EQ(dumped(both, 1),
              "[#] Vector<Expression>\n"
              "  [#] Add\n"
              "  [#] Add...\n");
    EXPECT_EQ(dumpToString(sum).substr(0, 1), "[");
}

TEST(Dump, ConstantTypeOnce) {
    auto* k = new IR::Constant(IR::Type_Bits::get(4, false), 3, 16);
    EXPECT_EQ(dumped(k),
              "[#] Constant value=3 base=16\n"
              "  type: [#] Type_Bits size=4 isSigned=0\n");
}

TEST(Dump, ContextChainOutermostFirst) {
    std::ostringstream none;
    // The cast selects the overload for contexts, and an empty chain writes nothing.
    dump(none, static_cast<const Visitor_Context*>(nullptr));
    EXPECT_EQ(none.str(), "");

    const IR::Expression* x = path("x");
    const IR::Expression* sum = new IR::Add(x, path("y"));
    Visitor_Context root{nullptr, sum, sum, "right", 1, 1};
    // The dump is given the innermost context and has to follow the parent pointer to `root`, yet
    // print the root's line first.
    Visitor_Context child{&root, x, x, nullptr, 0, 2};
    std::ostringstream out;
    dump(out, &child);
    std::string text = out.str();
    size_t add = text.find("] Add");
    size_t right = text.find("  right: 0x");
    ASSERT_NE(add, std::string::npos) << text;
    ASSERT_NE(right, std::string::npos) << text;
    EXPECT_LT(add, right);
}

}  // namespace
}  // namespace P4
