#include "frontends/p4/substituteParameters.h"

#include "frontends/common/constantFolding.h"
#include "frontends/p4/methodInstance.h"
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

const IR::ParameterList* SubstituteParameters::applyParametersOfType(
    const IR::Parameter* param) const {
    const IR::Type* type = param->type;
    if (const auto* specialized = type->to<IR::Type_Specialized>()) type = specialized->baseType;
    const auto* name = type->to<IR::Type_Name>();
    if (name == nullptr) return nullptr;
    const DeclarationLookup* lookup = refMap;
    if (lookup == nullptr) lookup = this;
    const auto* decl = throughTypedefs(lookup->getDeclaration(name->path, false), lookup);
    if (const auto* control = decl ? decl->to<IR::Type_Control>() : nullptr)
        return control->getApplyParameters();
    if (const auto* parser = decl ? decl->to<IR::Type_Parser>() : nullptr)
        return parser->getApplyParameters();
    return nullptr;
}

const IR::Node* SubstituteParameters::bindByPosition(IR::MethodCallExpression* call) {
    // A parser or control passed for a parameter of a parser or control
    // type is applied through that type: named arguments are named by the
    // type's parameters, while the block put in its place receives them by
    // position, its own parameters perhaps named otherwise.
    const auto* member = getOriginal<IR::MethodCallExpression>()->method->to<IR::Member>();
    const auto* path = member ? member->expr->to<IR::PathExpression>() : nullptr;
    if (path == nullptr || member->member.name != "apply") return call;
    bool named = false;
    for (const auto* argument : *call->arguments)
        if (!argument->name.name.isNullOrEmpty()) named = true;
    if (!named || subst->lookupByName(path->path->name.name) == nullptr) return call;
    const auto* param = declarationOf(path->path)->to<IR::Parameter>();
    if (param == nullptr || subst->lookup(param) == nullptr) return call;
    const IR::ParameterList* params = applyParametersOfType(param);
    if (params == nullptr) return call;
    auto* arguments = new IR::Vector<IR::Argument>();
    for (const auto* p : params->parameters) {
        const IR::Argument* found = nullptr;
        for (const auto* argument : *call->arguments)
            if (argument->name.name == p->name.name) found = argument;
        if (found != nullptr) {
            arguments->push_back(new IR::Argument(found->srcInfo, found->expression));
        } else if (p->defaultValue != nullptr) {
            arguments->push_back(new IR::Argument(call->srcInfo, p->defaultValue));
        } else {
            // Left out without a default (@optional): only a name can say so.
            return call;
        }
    }
    LOG1("Bound " << call->arguments << " by position as " << arguments);
    call->arguments = arguments;
    return call;
}

const IR::Node* SubstituteParameters::postorder(IR::MethodCallExpression* call) {
    if (!call->arguments->empty()) return bindByPosition(call);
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
