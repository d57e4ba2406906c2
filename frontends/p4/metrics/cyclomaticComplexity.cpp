/*
 * Counts calls and tables for the calculator, and has the pass run a new calculator over each
 * control and parser it meets, storing the total under the block's name.
 */
#include "frontends/p4/metrics/cyclomaticComplexity.h"

namespace P4 {

void CyclomaticComplexityCalculator::postorder(const IR::MethodCallExpression *call) {
    // A member call such as `x.verify()` has no path expression as its method, so it adds nothing.
    const auto *path = call->method->to<IR::PathExpression>();
    if (path != nullptr && path->path->name.name == "verify") ++complexity;
}

bool CyclomaticComplexityCalculator::preorder(const IR::P4Table *table) {
    // Type checking guarantees an action list; a table without one adds nothing.
    const auto *decl = table->properties->properties.getDeclaration(
        IR::TableProperties::actionsPropertyName);
    const auto *property = decl ? decl->to<IR::Property>() : nullptr;
    const auto *actions = property ? property->value->to<IR::ActionList>() : nullptr;
    // Three listed actions take a fresh count from 1 to 4.
    if (actions != nullptr) complexity += actions->actionList.size();
    return false;
}

bool CyclomaticComplexityPass::preorder(const IR::P4Control *control) {
    // The count is not reset between runs, so each block needs its own calculator.
    CyclomaticComplexityCalculator calculator;
    control->apply(calculator);
    metrics.cyclomaticComplexity[control->getName().name] = calculator.getComplexity();
    return false;
}

bool CyclomaticComplexityPass::preorder(const IR::P4Parser *parser) {
    CyclomaticComplexityCalculator calculator;
    parser->apply(calculator);
    metrics.cyclomaticComplexity[parser->getName().name] = calculator.getComplexity();
    return false;
}

}  // namespace P4
