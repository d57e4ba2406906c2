/*
 * Simplifies the arguments of method calls: a call to the digest extern of v1model keeps the outer
 * list or struct of its data and has only the components simplified, while other calls go to the
 * base class.
 */
#include "backends/veska/common/removeComplexExpressions.h"

#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/methodInstance.h"
#include "lib/error.h"

namespace P4::VESKA {

const IR::Node *RemoveComplexExpressions::postorder(IR::MethodCallExpression *call) {
    if (call->arguments->empty()) return P4::RemoveComplexExpressions::postorder(call);
    const auto *instance = MethodInstance::resolve(call, this, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    // `function` is null when the call does not resolve or is no extern function, so this test
    // must precede the name comparison.
    if (function == nullptr ||
        function->method->name.name != P4V1::V1Model::instance.digestReceiver.name)
        return P4::RemoveComplexExpressions::postorder(call);

    keepType(call);
    // The code below reads arguments 0 and 1, so any other count returns with the arguments
    // unchanged.
    if (call->arguments->size() != 2) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected 2 arguments", call);
        return call;
    }
    auto *arguments = new IR::Vector<IR::Argument>();
    arguments->push_back(call->arguments->at(0));
    const auto *data = call->arguments->at(1)->expression;
    // For `{a + b, c}` the list stays and `a + b` and `c` are simplified one by one.
    if (const auto *list = data->to<IR::ListExpression>()) {
        auto *simplified =
            new IR::ListExpression(list->srcInfo, *simplifyExpressions(&list->components, true));
        arguments->push_back(new IR::Argument(simplified));
    } else if (const auto *structure = data->to<IR::StructExpression>()) {
        auto *simplified = new IR::StructExpression(structure->srcInfo, structure->structType,
                                                    structure->structType,
                                                    *simplifyExpressions(&structure->components));
        arguments->push_back(new IR::Argument(simplified));
    } else {
        // Data that is neither list nor struct, such as a lone field, is replaced whole.
        arguments->push_back(
            new IR::Argument(call->arguments->at(1)->srcInfo, createTemporary(data)));
    }
    call->arguments = arguments;
    return call;
}

}  // namespace P4::VESKA
