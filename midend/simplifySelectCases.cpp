#include "midend/simplifySelectCases.h"

#include "frontends/p4/enumInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

void DoSimplifySelectCases::checkSimpleConstant(const IR::Expression* expression) const {
    INTERNAL_CHECK_NULL(expression);
    if (expression->is<IR::Constant>() || expression->is<IR::BoolLiteral>() ||
        expression->is<IR::DefaultExpression>())
        return;
    if (const auto* binary = expression->to<IR::Operation_Binary>()) {
        if (expression->is<IR::Mask>() || expression->is<IR::Range>()) {
            checkSimpleConstant(binary->left);
            checkSimpleConstant(binary->right);
            return;
        }
    }
    if (const auto* list = expression->to<IR::ListExpression>()) {
        for (const auto* component : list->components) checkSimpleConstant(component);
        return;
    }
    if (EnumInstance::resolve(expression, typeMap) != nullptr) return;
    if (expression->is<IR::PathExpression>()) {
        // A value set's name.
        const IR::Type* type = typeMap->getType(expression, true);
        if (type->is<IR::Type_Set>()) return;
    }
    error(ErrorType::ERR_INVALID, "%1%: must be a compile-time constant", expression);
}

const IR::Node* DoSimplifySelectCases::preorder(IR::SelectExpression* expression) {
    IR::Vector<IR::SelectCase> kept;
    const IR::SelectCase* firstDefault = nullptr;
    bool dropped = false;
    for (const auto* selectCase : expression->selectCases) {
        if (firstDefault != nullptr) {
            dropped = true;
            warn(ErrorType::WARN_PARSER_TRANSITION, "%1%: unreachable", selectCase);
            continue;
        }
        kept.push_back(selectCase);
        if (selectCase->keyset->is<IR::DefaultExpression>()) firstDefault = selectCase;
        if (requireConstants) checkSimpleConstant(selectCase->keyset);
    }
    if (!dropped) return expression;
    if (kept.size() == 1) {
        warn(ErrorType::WARN_PARSER_TRANSITION,
             "'%1%': transition does not depend on select argument", expression->select);
        return kept.front()->state;
    }
    expression->selectCases = kept;
    return expression;
}

}  // namespace P4
