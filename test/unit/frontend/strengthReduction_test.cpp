// Strength reduction and the folding group it belongs to.

#include "frontends/p4/strengthReduction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/constantFolding.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/uselessCasts.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// With constants on both sides a swap would undo itself in the next round,
// and a group repeated until nothing changes would never end.
TEST(StrengthReduction, ConstantsOnBothSidesKeepTheirPlaces) {
    const auto* bits = IR::Type_Bits::get(8);
    std::vector<const IR::Operation_Binary*> cases = {
        new IR::Add(bits, new IR::Constant(bits, 1), new IR::Constant(bits, 2)),
        new IR::AddSat(bits, new IR::Constant(bits, 1), new IR::Constant(bits, 2)),
        new IR::Mul(bits, new IR::Constant(bits, 3), new IR::Constant(bits, 5)),
        new IR::BAnd(bits, new IR::Constant(bits, 3), new IR::Constant(bits, 5)),
        new IR::BOr(bits, new IR::Constant(bits, 3), new IR::Constant(bits, 5)),
        new IR::BXor(bits, new IR::Constant(bits, 3), new IR::Constant(bits, 5)),
    };
    for (const auto* e : cases) {
        DoStrengthReduction pass;
        const auto* result = e->apply(pass)->to<IR::Operation_Binary>();
        ASSERT_NE(result, nullptr) << e;
        EXPECT_TRUE(result->left->equiv(*e->left)) << e << " became " << result;
        EXPECT_TRUE(result->right->equiv(*e->right)) << e << " became " << result;
    }
    // A lone constant on the left still moves.
    const auto* x = new IR::PathExpression(bits, new IR::Path(IR::ID("x")));
    DoStrengthReduction pass;
    const auto* moved = (new IR::Add(bits, new IR::Constant(bits, 1), x))->apply(pass);
    EXPECT_EQ(moved->to<IR::Add>()->right->to<IR::Constant>()->value, 1);
}

// Every member of the front end's folding group returns the very program
// it was given once there is nothing left to do, even for a constant
// initialized by a cast to a new type.
TEST(StrengthReduction, TheFoldingGroupSettles) {
    Diagnostics diagnostics;
    std::istringstream in(R"(type bit<32> T;
const T c = (T)5;
control C(inout bit<8> x, inout bit<8> y) {
    apply { x = (x + 1) + 2; y = 3 * (y << 1)[7:0] - 0; }
}
)");
    const IR::Node* program = P4ParserDriver::parse(in, "test.p4");
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    program = program->apply(*new TypeInference(&typeMap, false));
    ASSERT_NE(program, nullptr) << diagnostics.text();
    bool settled = false;
    for (int round = 0; round < 6 && !settled; round++) {
        const IR::Node* before = program;
        for (Visitor* pass : std::vector<Visitor*>{
                 new ConstantFolding(&typeMap, true, nullptr, nullptr),
                 new StrengthReduction(&typeMap, nullptr, true), new Reassociation(),
                 new UselessCasts(&typeMap)})
            program = program->apply(*pass);
        settled = program == before;
    }
    EXPECT_TRUE(settled);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
}

}  // namespace
}  // namespace P4::Test
