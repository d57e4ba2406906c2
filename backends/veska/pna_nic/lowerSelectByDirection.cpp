#include "backends/veska/pna_nic/lowerSelectByDirection.h"

#include "frontends/p4/methodInstance.h"

namespace P4::VESKA {

const IR::Node *LowerSelectByDirection::postorder(IR::MethodCallExpression *call) {
    const auto *original = getOriginal<IR::MethodCallExpression>();
    const auto *instance = MethodInstance::resolve(original, refMap, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    if (function == nullptr || function->method->name.name != "SelectByDirection" ||
        call->arguments->size() != 3)
        return call;
    // The arguments stand in parameter order here; being pure, the call
    // loses nothing when only the chosen value is read.
    const auto *type = typeMap->getType(original, true);
    return new IR::Mux(call->srcInfo, type, call->arguments->at(0)->expression,
                       call->arguments->at(1)->expression, call->arguments->at(2)->expression);
}

}  // namespace P4::VESKA
