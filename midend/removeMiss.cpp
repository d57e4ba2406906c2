/*
 * Both rewrites ask TableApplySolver whether an expression is a miss test and put a `hit` member
 * on the same table application in its place. An if statement is handled before its condition is
 * walked, so the member rewrite then finds `hit` there and adds no negation.
 */
#include "midend/removeMiss.h"

#include "frontends/p4/tableApply.h"
#include "lib/exceptions.h"

namespace P4 {

DoRemoveMiss::DoRemoveMiss(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoRemoveMiss");
    // A condition shared by several statements is rewritten under each.
    visitSharedOnce = false;
}

namespace {

const IR::Member* hitOf(const IR::Expression* missTest) {
    return new IR::Member(missTest->checkedTo<IR::Member>()->expr, IR::Type_Table::hit);
}

}  // namespace

const IR::Node* DoRemoveMiss::preorder(IR::IfStatement* statement) {
    if (TableApplySolver::isMiss(statement->condition, this, typeMap) == nullptr) return statement;
    statement->condition = hitOf(statement->condition);
    const IR::Statement* otherwise = statement->ifFalse;
    // `if (miss) A` without an else becomes `if (hit) ; else A`, so the true branch needs an empty
    // statement.
    if (otherwise == nullptr) otherwise = new IR::EmptyStatement();
    statement->ifFalse = statement->ifTrue;
    statement->ifTrue = otherwise;
    return statement;
}

const IR::Node* DoRemoveMiss::preorder(IR::Member* expression) {
    if (TableApplySolver::isMiss(expression, this, typeMap) == nullptr) return expression;
    return new IR::LNot(hitOf(expression));
}

}  // namespace P4
