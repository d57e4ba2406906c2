#include "midend/simplifyKey.h"

#include "frontends/p4/methodInstance.h"
#include "lib/exceptions.h"

namespace P4 {

IsValid::IsValid(TypeMap* typeMap) : typeMap(typeMap) { INTERNAL_CHECK_NULL(typeMap); }

bool IsValid::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    const auto* call = expression->to<IR::MethodCallExpression>();
    if (call == nullptr) return false;
    const auto* instance = MethodInstance::resolve(call, this, typeMap, false, ctxt, false);
    const auto* builtin = instance ? instance->to<BuiltInMethod>() : nullptr;
    if (builtin == nullptr || builtin->name.name != IR::Type_Header::isValid) return false;
    // A union's validity is a choice among headers, not one bit.
    const IR::Type* type = typeMap->getType(builtin->appliedTo, true);
    return !type->is<IR::Type_HeaderUnion>();
}

bool IsLikeLeftValue::isSimple(const IR::Expression* expression, const Visitor_Context*) {
    expression->apply(*this);
    return simpleSoFar;
}

bool IsMask::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    if (const auto* mask = expression->to<IR::BAnd>()) {
        if (mask->right->is<IR::Constant>()) expression = mask->left;
        else if (mask->left->is<IR::Constant>()) expression = mask->right;
    }
    return IsLikeLeftValue::isSimple(expression, ctxt);
}

OrPolicy::OrPolicy(KeyIsSimple* left, KeyIsSimple* right) : left(left), right(right) {
    INTERNAL_CHECK_NULL(left);
    INTERNAL_CHECK_NULL(right);
}

bool OrPolicy::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    return left->isSimple(expression, ctxt) || right->isSimple(expression, ctxt);
}

}  // namespace P4
