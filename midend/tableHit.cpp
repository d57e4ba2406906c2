/*
 * Splits an assignment whose right side is a table hit test into two branch statements with
 * constant right sides, and joins them in an if on that test. Each compound operator keeps just
 * the branch that can change the target and leaves the other empty. A statement whose right side
 * is no hit test goes back unchanged.
 */
#include "midend/tableHit.h"

#include "frontends/p4/tableApply.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

DoTableHit::DoTableHit(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoTableHit");
}

const IR::Node* DoTableHit::process(IR::BaseAssignmentStatement* statement, op_t op) {
    LOG3("Visiting " << getOriginal());
    const IR::Expression* test = statement->right;
    bool negated = false;
    if (const auto* negation = test->to<IR::LNot>()) {
        negated = true;
        test = negation->expr;
    }
    if (TableApplySolver::isHit(test, this, typeMap) == nullptr) return statement;

    const IR::Expression* left = statement->left;
    const IR::Statement* onHit = nullptr;
    const IR::Statement* onMiss = nullptr;
    switch (op) {
        case Plain:
            // The two branches share no left-hand node.
            onHit = new IR::AssignmentStatement(left->clone()->checkedTo<IR::Expression>(), new IR::BoolLiteral(true));
            onMiss = new IR::AssignmentStatement(left, new IR::BoolLiteral(false));
            break;
        // x &= hit leaves x alone on a hit, since x & true is x, and clears it on a miss.
        case And:
            onHit = new IR::EmptyStatement();
            onMiss = new IR::AssignmentStatement(left, new IR::BoolLiteral(false));
            break;
        case Or:
            onHit = new IR::AssignmentStatement(left, new IR::BoolLiteral(true));
            onMiss = new IR::EmptyStatement();
            break;
        case Xor:
            onHit = new IR::BXorAssign(left, new IR::BoolLiteral(true));
            onMiss = new IR::EmptyStatement();
            break;
        default:
            INTERNAL_BUG("invalid op_t in DoTableHit");
    }
    // The test has lost its negation, so the branches trade places: x = !hit stores false on a
    // hit.
    if (negated) std::swap(onHit, onMiss);
    return new IR::IfStatement(test, onHit, onMiss);
}

}  // namespace P4
