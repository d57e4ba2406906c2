#include "backends/veska/pna_nic/lowerSelectByDirection.h"

#include "frontends/p4/methodInstance.h"

namespace P4::VESKA {

bool LowerSelectByDirection::isSelectByDirection(const IR::MethodCallExpression *call) const {
    // Every call and call statement asks: only a call of a function by its
    // name is resolved.
    if (call->arguments->size() != 3 || !call->method->is<IR::PathExpression>()) return false;
    const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    return function != nullptr && function->method->name.name == "SelectByDirection";
}

const IR::Node *LowerSelectByDirection::preorder(IR::MethodCallStatement *statement) {
    // A call whose result is not used (its assignment was found dead) does
    // nothing, and a statement cannot hold the conditional operator.
    if (isSelectByDirection(getOriginal<IR::MethodCallStatement>()->methodCall)) {
        prune();
        return new IR::EmptyStatement(statement->srcInfo);
    }
    return statement;
}

const IR::Node *LowerSelectByDirection::postorder(IR::MethodCallExpression *call) {
    const auto *original = getOriginal<IR::MethodCallExpression>();
    if (!isSelectByDirection(original)) return call;
    // The arguments stand in parameter order here; being pure, the call
    // loses nothing when only the chosen value is read.
    const auto *type = typeMap->getType(original, true);
    return new IR::Mux(call->srcInfo, type, call->arguments->at(0)->expression,
                       call->arguments->at(1)->expression, call->arguments->at(2)->expression);
}

}  // namespace P4::VESKA
