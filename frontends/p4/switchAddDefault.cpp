/*
 * Collects the labels of a switch and walks the action list of the table behind it until one
 * action has no label, then appends the empty default. A switch that already has a default, or
 * whose expression has no action enum type, is left as it is.
 */
#include "frontends/p4/switchAddDefault.h"

#include <set>

namespace P4 {

void SwitchAddDefault::postorder(IR::SwitchStatement* statement) {
    std::set<cstring> labels;
    for (const auto* switchCase : statement->cases) {
        if (switchCase->label->is<IR::DefaultExpression>()) return;
        if (const auto* path = switchCase->label->to<IR::PathExpression>())
            labels.insert(path->path->name.name);
    }
    const auto* actions = statement->expression->type->to<IR::Type_ActionEnum>();
    if (actions == nullptr || actions->actionList == nullptr) return;
    for (const auto* element : actions->actionList->actionList) {
        const auto* call = element->expression->to<IR::MethodCallExpression>();
        const auto* method = call ? call->method->to<IR::PathExpression>() : nullptr;
        // An element that is not a call through a plain path matches no label, so it also brings
        // in the default.
        if (method != nullptr && labels.count(method->path->name.name) != 0) continue;
        statement->cases.push_back(new IR::SwitchCase(
            new IR::DefaultExpression(IR::Type_Dontcare::get()), new IR::BlockStatement()));
        return;
    }
}

}  // namespace P4
