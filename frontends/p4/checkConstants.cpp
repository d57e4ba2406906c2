/*
 * Reports header stack counts and table sizes that are not constants as errors, and literal key
 * fields as warnings. The three visitors work independently and change nothing in the program.
 * Calls are resolved through the type map, so types must have been inferred before this runs.
 */
#include "frontends/p4/checkConstants.h"

#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

DoCheckConstants::DoCheckConstants(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoCheckConstants");
}

void DoCheckConstants::postorder(const IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap);
    const auto* bim = mi ? mi->to<BuiltInMethod>() : nullptr;
    if (bim == nullptr) return;
    if (bim->name.name != IR::Type_Array::push_front && bim->name.name != IR::Type_Array::pop_front)
        return;
    // Type checking has settled the number of arguments by now, so another count is a compiler bug
    // and not a user error.
    INTERNAL_CHECK(call->arguments->size() == 1, "Expected 1 argument for %1%", call);
    const IR::Expression* count = call->arguments->at(0)->expression;
    if (!count->is<IR::Constant>())
        error(ErrorType::ERR_INVALID, "%1%: argument must be a constant", count);
}

void DoCheckConstants::postorder(const IR::KeyElement* element) {
    // Testing the warning's state here also spares the search for the written key when nobody
    // would see it.
    if (!element->expression->is<IR::Literal>() || !warning_enabled(ErrorType::WARN_MISMATCH))
        return;
    // A named constant, or a constructor parameter of a specialised copy,
    // became the literal: the key is at the element and quoted as written,
    // once for the element.
    auto& reporter = BaseCompileContext::get().errorReporter();
    if (reporter.alreadyReported(ErrorType::WARN_MISMATCH, element->srcInfo)) return;
    cstring written = writtenKey(element);
    // Without written text the literal itself is quoted.
    if (written.isNullOrEmpty())
        warning(ErrorType::WARN_MISMATCH, "%1%: Constant key field", element->expression);
    else
        warning(ErrorType::WARN_MISMATCH, "%1%%2%: Constant key field", element->srcInfo, written);
}

// A table without a size property passes. With one, `size = 1024` passes, while a size that is
// still a name or an unfolded expression is reported, as is a property value that is no
// expression.
void DoCheckConstants::postorder(const IR::P4Table* table) {
    const IR::IDeclaration* decl =
        table->properties->properties.getDeclaration(IR::TableProperties::sizePropertyName);
    const auto* property = decl ? decl->to<IR::Property>() : nullptr;
    if (property == nullptr) return;
    if (const auto* value = property->value->to<IR::ExpressionValue>())
        if (value->expression != nullptr && value->expression->is<IR::Constant>()) return;
    error(ErrorType::ERR_INVALID, "%1% must be a constant numeric expression", property);
}

}  // namespace P4
