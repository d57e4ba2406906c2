#include "frontends/p4/substituteParameters.h"

#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

SubstituteParameters::SubstituteParameters(const DeclarationLookup* refMap,
                                           const ParameterSubstitution* subst,
                                           const TypeVariableSubstitution* bindings)
    : TypeVariableSubstitutionVisitor(bindings), refMap(refMap), subst(subst) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(subst != nullptr, "Null subst");
    INTERNAL_CHECK(bindings != nullptr, "Null bindings");
    setName("SubstituteParameters");
    LOG1("Will substitute " << subst << bindings);
}

const IR::Node* SubstituteParameters::postorder(IR::PathExpression* expression) {
    // The map knows the paths of the program as it was before this copy.
    const auto* original = getOriginal<IR::PathExpression>();
    const IR::IDeclaration* decl = refMap->getDeclaration(original->path, true);
    if (const auto* param = decl->to<IR::Parameter>()) {
        if (const IR::Argument* value = subst->lookup(param)) {
            LOG1("Replaced " << IR::dbp(expression) << " with " << IR::dbp(value->expression));
            return value->expression;
        }
    }
    // Every other use gets a path of its own in the copy.
    return new IR::PathExpression(expression->srcInfo, expression->type,
                                  new IR::Path(expression->path->srcInfo,
                                               expression->path->name,
                                               expression->path->absolute));
}

const IR::Node* SubstituteParameters::postorder(IR::Type_Name* type) {
    const auto* original = getOriginal<IR::Type_Name>();
    const IR::IDeclaration* decl = refMap->getDeclaration(original->path, true);
    if (const auto* var = decl->to<IR::Type_Var>())
        if (const IR::Type* bound = bindings->lookup(var)) return bound;
    return type;
}

}  // namespace P4
