/*
 * Rewrites compound assignments into plain ones: each `EXPAND` line pairs a statement class with
 * its binary operator, and `expand` builds the result, so `x += e` becomes `x = x + e`.
 */
#include "frontends/p4/removeOpAssign.h"

#include <sstream>

#include "frontends/p4/cloner.h"
#include "frontends/p4/sideEffects.h"
#include "lib/exceptions.h"

namespace P4 {

template <class Op>
const IR::Node* RemoveOpAssign::expand(const IR::OpAssignmentStatement* statement) {
    prune();
    // The target is evaluated twice after the rewrite, so a side effect in it would happen twice.
    if (SideEffects::check(statement->left, this, nullptr, getChildContext())) {
        std::ostringstream text;
        statement->dbprint(text);
        INTERNAL_BUG("side effects in LHS of %s", text.str() + statement->srcInfo.toPositionString());
    }
    // The written target gets nodes of its own, separate from those of the one that is read.
    CloneExpressions cloner;
    const auto* target = statement->left->apply(cloner)->to<IR::Expression>();
    const auto* value = new Op(statement->left, statement->right);
    return new IR::AssignmentStatement(statement->srcInfo, target, value);
}

#define EXPAND(Assign, Op) \
    const IR::Node* RemoveOpAssign::preorder(IR::Assign* s) { return expand<IR::Op>(s); }
EXPAND(MulAssign, Mul)
EXPAND(DivAssign, Div)
EXPAND(ModAssign, Mod)
EXPAND(AddAssign, Add)
EXPAND(SubAssign, Sub)
EXPAND(AddSatAssign, AddSat)
EXPAND(SubSatAssign, SubSat)
EXPAND(ShlAssign, Shl)
EXPAND(ShrAssign, Shr)
EXPAND(BAndAssign, BAnd)
EXPAND(BOrAssign, BOr)
EXPAND(BXorAssign, BXor)
#undef EXPAND

}  // namespace P4
