/*
 * Matches an expression against the shape "member of a table apply call" and gives back the table.
 * The three public tests differ in the member name they hand to one helper, which does the
 * matching and resolves the call.
 */
#include "frontends/p4/tableApply.h"

#include "frontends/p4/methodInstance.h"

namespace P4 {

namespace {

// The cheap tests on shape and name come first, so a call is resolved only when the member fits.
// An apply on an object that is not a table, such as a control, also gives null.
const IR::P4Table* appliedTable(const IR::Expression* expression, const IR::ID& memberName,
                                const DeclarationLookup* refMap, TypeMap* typeMap) {
    const auto* member = expression->to<IR::Member>();
    if (member == nullptr || member->member.name != memberName.name) return nullptr;
    const auto* call = member->expr->to<IR::MethodCallExpression>();
    if (call == nullptr) return nullptr;
    const MethodInstance* mi = MethodInstance::resolve(call, refMap, typeMap);
    if (mi == nullptr || !mi->isApply()) return nullptr;
    return mi->object ? mi->object->to<IR::P4Table>() : nullptr;
}

}  // namespace

const IR::P4Table* TableApplySolver::isHit(const IR::Expression* expression,
                                           const DeclarationLookup* refMap, TypeMap* typeMap) {
    return appliedTable(expression, IR::Type_Table::hit, refMap, typeMap);
}

const IR::P4Table* TableApplySolver::isMiss(const IR::Expression* expression,
                                            const DeclarationLookup* refMap, TypeMap* typeMap) {
    return appliedTable(expression, IR::Type_Table::miss, refMap, typeMap);
}

const IR::P4Table* TableApplySolver::isActionRun(const IR::Expression* expression,
                                                 const DeclarationLookup* refMap,
                                                 TypeMap* typeMap) {
    return appliedTable(expression, IR::Type_Table::action_run, refMap, typeMap);
}

}  // namespace P4
