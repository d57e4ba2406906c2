#include "frontends/p4/substituteParameters.h"

#include "frontends/common/constantFolding.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

SubstituteParameters::SubstituteParameters(const DeclarationLookup* refMap,
                                           const ParameterSubstitution* subst,
                                           const TypeVariableSubstitution* bindings)
    : TypeVariableSubstitutionVisitor(bindings), refMap(refMap), subst(subst) {
    INTERNAL_CHECK(subst != nullptr, "Null subst");
    INTERNAL_CHECK(bindings != nullptr, "Null bindings");
    setName("SubstituteParameters");
    LOG1("Will substitute " << subst << bindings);
}

const IR::IDeclaration* SubstituteParameters::declarationOf(const IR::Path* path) const {
    if (refMap != nullptr) return refMap->getDeclaration(path, true);
    return getDeclaration(path, true);
}

const IR::Node* SubstituteParameters::postorder(IR::PathExpression* expression) {
    // The map knows the paths of the program as it was before this copy.
    const auto* original = getOriginal<IR::PathExpression>();
    // Parameters are bound by name: a path of another name is no use of
    // one, and looking it up walks every scope around it.
    const IR::IDeclaration* decl = subst->lookupByName(original->path->name.name) != nullptr
                                       ? declarationOf(original->path)
                                       : nullptr;
    if (const auto* param = decl ? decl->to<IR::Parameter>() : nullptr) {
        if (const IR::Argument* value = subst->lookup(param)) {
            LOG1("Replaced " << IR::dbp(expression) << " with " << IR::dbp(value->expression));
            // Each use gets a node of its own, placed where the use was.
            auto* copy = value->expression->clone();
            copy->srcInfo = expression->srcInfo;
            return copy;
        }
    }
    // Every other use gets a path of its own in the copy.
    auto* result = new IR::PathExpression(expression->srcInfo, expression->type,
                                          new IR::Path(expression->path->srcInfo,
                                                       expression->path->name,
                                                       expression->path->absolute));
    LOG1("Cloned " << IR::dbp(original) << " into " << IR::dbp(result));
    return result;
}

const IR::Node* SubstituteParameters::postorder(IR::Type_Name* type) {
    if (bindings->isEmpty()) return type;
    const auto* original = getOriginal<IR::Type_Name>();
    const IR::IDeclaration* decl = declarationOf(original->path);
    if (const auto* var = decl->to<IR::Type_Var>())
        if (const IR::Type* bound = bindings->lookup(var)) {
            LOG1("Replaced " << IR::dbp(original) << " with " << IR::dbp(bound));
            return bound;
        }
    // Type names stay shared: the type map knows them.
    return type;
}

const IR::Node* SubstituteParameters::postorder(IR::MethodCallExpression* call) {
    // A header parameter given a header literal ({ ... } or {#}): its
    // isValid() is known here, and no later type check may fold it.
    const auto* member = call->method->to<IR::Member>();
    if (member == nullptr || member->member.name != IR::Type_Header::isValid ||
        !call->arguments->empty())
        return call;
    const auto* original = getOriginal<IR::MethodCallExpression>()->method->to<IR::Member>();
    if (original == nullptr || !original->expr->is<IR::PathExpression>()) return call;
    if (const auto* ctxt = getContext(); ctxt != nullptr && ctxt->node->is<IR::MethodCallStatement>())
        return call;
    std::optional<bool> valid = headerLiteralValidity(member->expr);
    if (!valid) return call;
    LOG1("Folded " << IR::dbp(call) << " to " << *valid);
    return new IR::BoolLiteral(call->srcInfo, IR::Type_Boolean::get(), *valid);
}

const IR::Node* SubstituteParameters::postorder(IR::This* expression) {
    auto* result = new IR::This(expression->srcInfo);
    LOG1("Cloned " << IR::dbp(getOriginal()) << " into " << IR::dbp(result));
    return result;
}

}  // namespace P4
