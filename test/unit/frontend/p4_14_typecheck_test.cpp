// The repetition of the P4_14 type inference: it ends when an iteration
// changes nothing, and warns when its limit stops it while types change.

#include <gtest/gtest.h>

#include "frontends/p4-14/typecheck.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {
namespace {

/// Changes the program on each of its first `changes` runs.
class Changing : public Transform {
    int &changes;

 public:
    explicit Changing(int &changes) : changes(changes) {}
    const IR::Node *preorder(IR::V1Program *program) override {
        prune();
        if (changes <= 0) return program;
        --changes;
        return new IR::V1Program();
    }
};

struct Run {
    unsigned warnings;
    unsigned errors;
};

Run rounds(int changes, unsigned limit) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    TypeCheck::InferenceRounds repeat({new Changing(changes)}, limit);
    (new IR::V1Program())->apply(repeat);
    return {context.errorReporter().getWarningCount(), context.errorReporter().getErrorCount()};
}

TEST(TypeCheckRounds, WarnsOnlyWhenTheLimitStopsAChangingRepetition) {
    // Settles in the second iteration, within the limit.
    EXPECT_EQ(rounds(1, 3).warnings, 0u);
    // Changes in every one of the limit + 1 iterations.
    EXPECT_EQ(rounds(100, 3).warnings, 1u);
    // The last allowed iteration changes nothing.
    EXPECT_EQ(rounds(3, 3).warnings, 0u);
    EXPECT_EQ(rounds(100, 3).errors, 0u);
}

}  // namespace
}  // namespace P4::Test
