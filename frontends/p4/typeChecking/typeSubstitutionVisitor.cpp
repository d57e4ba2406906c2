#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "lib/log.h"

namespace P4 {

bool containsTypeVariables(const IR::Node* node) {
    return node != nullptr &&
           IR::subtreeHolds(node, {IR::Type_Var::static_typeId(), IR::Type_InfInt::static_typeId(),
                                   IR::Type_Any::static_typeId()});
}

bool TypeOccursVisitor::preorder(const IR::Type_Var* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
}

bool TypeOccursVisitor::preorder(const IR::Type_InfInt* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
}

namespace {

/// Substitution without the rewriting walk for the shapes most calls meet:
/// a method signature whose type variables stand alone as its parameter
/// types, its result or its type parameters. It builds the nodes the walk
/// would build (copies of the originals with the new children, the same
/// fresh `int` types in the same order), so either way gives the same tree.
class DirectTypeSubstitution {
    const TypeVariableSubstitution* bindings;
    bool renameTypeParameters;
    bool freshInfIntTypes;
    /// What each node met so far became, as the walk remembers a shared node.
    std::vector<std::pair<const IR::Node*, const IR::Node*>> done;

    /// The end of the chain of bindings from `var`: its last bound non-variable,
    /// else its last bound variable, else null.
    const IR::Type* chase(const IR::ITypeVar* var) const {
        const IR::ITypeVar* current = var;
        const IR::Type* lastVariable = nullptr;
        while (const IR::Type* bound = bindings->lookup(current)) {
            const auto* next = bound->to<IR::ITypeVar>();
            if (next == nullptr) return bound;
            lastVariable = bound;
            current = next;
        }
        return lastVariable;
    }
    /// Whether the walk would keep a bound value as it stands; one holding
    /// variables would be walked in turn.
    bool settled(const IR::Type* bound) const {
        return bound == nullptr || bound->is<IR::ITypeVar>() || !containsTypeVariables(bound);
    }
    bool handlesVariable(const IR::Node* node) const {
        const auto* var = node->to<IR::ITypeVar>();
        if (var == nullptr) return false;
        const IR::Type* bound = chase(var);
        // The walk answers a later meeting of such an `int` with the `int`
        // itself, not with a fresh one.
        if (freshInfIntTypes && bound != nullptr && bound->is<IR::Type_InfInt>()) return false;
        return settled(bound);
    }
    bool handlesParameter(const IR::Parameter* param) const {
        if (!containsTypeVariables(param)) return true;
        for (const auto* annotation : param->annotations)
            if (containsTypeVariables(annotation)) return false;
        if (containsTypeVariables(param->defaultValue)) return false;
        return !containsTypeVariables(param->type) || handlesVariable(param->type);
    }
    bool handlesTypeParameters(const IR::TypeParameters* params) const {
        for (const auto* tv : params->parameters) {
            const IR::Type* bound = bindings->lookup(tv);
            if (bound == nullptr) continue;
            // A renaming to a non-variable is a fault the walk reports.
            if (renameTypeParameters && !bound->is<IR::Type_Var>()) return false;
            if (renameTypeParameters && !handlesVariable(tv)) return false;
        }
        return true;
    }

    /// What `node` is already known to become: itself when it holds no
    /// variable; else null.
    template <class N>
    const N* known(const N* node) const {
        if (!containsTypeVariables(node)) return node;
        for (const auto& [original, result] : done)
            if (original == node) return result->template checkedTo<N>();
        return nullptr;
    }
    /// Remembers what `node` becomes: a copy of it whose `field` is `value`
    /// when that changed, else `node` itself.
    template <class N, class F, class V>
    const N* rebuilt(const N* node, bool changed, F N::*field, V&& value) {
        const N* result = node;
        if (changed) {
            auto* copy = node->clone();
            copy->*field = std::forward<V>(value);
            result = copy;
        }
        done.emplace_back(node, result);
        return result;
    }

    const IR::Node* variable(const IR::Node* node) {
        for (const auto& [original, result] : done)
            if (original == node) return result;
        const IR::Node* unchanged = node;
        // The walk makes the fresh `int` before it looks at the bindings.
        if (freshInfIntTypes && node->is<IR::Type_InfInt>()) unchanged = IR::Type_InfInt::get();
        const IR::Type* bound = chase(node->to<IR::ITypeVar>());
        if (bound != nullptr)
            LOG2("Replacing " << IR::dbp(node) << " with " << IR::dbp(bound));
        done.emplace_back(node, bound != nullptr ? bound : unchanged);
        return done.back().second;
    }
    const IR::Type* type(const IR::Type* node) {
        if (!containsTypeVariables(node)) return node;
        return variable(node)->checkedTo<IR::Type>();
    }
    const IR::TypeParameters* typeParameters(const IR::TypeParameters* params) {
        if (const auto* result = known(params)) return result;
        IR::IndexedVector<IR::Type_Var> kept;
        bool changed = false;
        for (const auto* tv : params->parameters) {
            if (!renameTypeParameters && bindings->lookup(tv) != nullptr) {
                LOG3("Removing from generic parameters " << IR::dbp(tv));
                changed = true;
                continue;
            }
            const auto* result = type(tv)->checkedTo<IR::Type_Var>();
            if (result != tv) changed = true;
            kept.push_back(result);
        }
        return rebuilt(params, changed, &IR::TypeParameters::parameters, std::move(kept));
    }
    const IR::Parameter* parameter(const IR::Parameter* param) {
        if (const auto* result = known(param)) return result;
        const IR::Type* newType = type(param->type);
        return rebuilt(param, newType != param->type, &IR::Parameter::type, newType);
    }
    const IR::ParameterList* parameterList(const IR::ParameterList* list) {
        if (const auto* result = known(list)) return result;
        IR::IndexedVector<IR::Parameter> parameters;
        bool changed = false;
        for (const auto* param : list->parameters) {
            const auto* result = parameter(param);
            if (result != param) changed = true;
            parameters.push_back(result);
        }
        return rebuilt(list, changed, &IR::ParameterList::parameters, std::move(parameters));
    }

 public:
    DirectTypeSubstitution(const TypeVariableSubstitution* bindings, bool renameTypeParameters,
                           bool freshInfIntTypes)
        : bindings(bindings),
          renameTypeParameters(renameTypeParameters),
          freshInfIntTypes(freshInfIntTypes) {}

    /// Whether `node` is of a shape this handles; asked before anything is
    /// built, so that a refusal leaves the walk everything to do.
    bool handles(const IR::Node* node) const {
        if (node->is<IR::ITypeVar>()) return handlesVariable(node);
        const auto* method = node->to<IR::Type_Method>();
        if (method == nullptr || typeid(*method) != typeid(IR::Type_Method)) return false;
        if (method->typeParameters != nullptr && !handlesTypeParameters(method->typeParameters))
            return false;
        if (containsTypeVariables(method->returnType) && !handlesVariable(method->returnType))
            return false;
        if (method->parameters == nullptr) return true;
        for (const auto* param : method->parameters->parameters)
            if (!handlesParameter(param)) return false;
        return true;
    }

    const IR::Node* substitute(const IR::Node* node) {
        if (node->is<IR::ITypeVar>()) return variable(node);
        const auto* method = node->checkedTo<IR::Type_Method>();
        const auto* typeParams =
            method->typeParameters ? typeParameters(method->typeParameters) : nullptr;
        const IR::Type* returnType = method->returnType ? type(method->returnType) : nullptr;
        const auto* params = method->parameters ? parameterList(method->parameters) : nullptr;
        if (typeParams == method->typeParameters && returnType == method->returnType &&
            params == method->parameters)
            return method;
        auto* copy = method->clone();
        copy->typeParameters = typeParams;
        copy->returnType = returnType;
        copy->parameters = params;
        return copy;
    }
};

/// The rewriting walk that leaves out every subtree without a type
/// variable: it would give such a subtree back as it is, and a canonical
/// type can be a chain of structs as deep as the program is long.
class VariableFreeSubtreesSkipped final : public TypeVariableSubstitutionVisitor {
 public:
    using TypeVariableSubstitutionVisitor::preorder;
    using TypeVariableSubstitutionVisitor::TypeVariableSubstitutionVisitor;
    const IR::Node* preorder(IR::Node* node) override {
        if (!containsTypeVariables(getOriginal())) prune();
        return node;
    }
};

}  // namespace

const IR::Node* TypeVariableSubstitutionVisitor::substitute(const IR::Node* node,
                                                            const Visitor_Context* context) {
    if (typeid(*this) != typeid(TypeVariableSubstitutionVisitor))
        return node->apply(*this, context);
    if (!containsTypeVariables(node)) return node;
    // Nothing to replace: the walk would give the tree back as it is (the
    // constructor of a container without type parameters, say, whose type
    // holds the generic methods of the externs its parameters name).
    if (bindings->isEmpty() &&
        (!freshInfIntTypes || !IR::subtreeHolds(node, {IR::Type_InfInt::static_typeId()})))
        return node;
    DirectTypeSubstitution direct(bindings, renameTypeParameters, freshInfIntTypes);
    if (direct.handles(node)) return direct.substitute(node);
    VariableFreeSubtreesSkipped walk(bindings, renameTypeParameters, freshInfIntTypes);
    walk.setCalledBy(this);
    return node->apply(walk, context);
}

const IR::Node* TypeVariableSubstitutionVisitor::replacement(const IR::ITypeVar* var,
                                                             const IR::Node* node) {
    LOG3("Visiting " << IR::dbp(var));
    const IR::ITypeVar* current = var;
    const IR::Node* lastVariable = nullptr;
    const IR::Node* result = nullptr;
    while (const IR::Type* bound = bindings->lookup(current)) {
        if (const auto* next = bound->to<IR::ITypeVar>()) {
            lastVariable = bound;
            current = next;
            continue;
        }
        result = bound;
        break;
    }
    if (result == nullptr) {
        if (lastVariable == nullptr) return node;
        result = lastVariable;
    }
    LOG2("Replacing " << IR::dbp(getOriginal()) << " with " << IR::dbp(result));
    return result;
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_Any* type) {
    return replacement(getOriginal<IR::ITypeVar>(), type);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_Var* type) {
    return replacement(getOriginal<IR::ITypeVar>(), type);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_InfInt* type) {
    const IR::Node* unchanged = freshInfIntTypes ? IR::Type_InfInt::get() : type;
    return replacement(getOriginal<IR::ITypeVar>(), unchanged);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::TypeParameters* params) {
    for (auto it = params->parameters.begin(); it != params->parameters.end();) {
        const IR::Type_Var* tv = *it;
        const IR::Type* bound = bindings->lookup(tv);
        if (bound == nullptr) {
            ++it;
            continue;
        }
        if (!renameTypeParameters) {
            LOG3("Removing from generic parameters " << IR::dbp(tv));
            it = params->parameters.erase(it);
            continue;
        }
        if (!bound->is<IR::Type_Var>())
            INTERNAL_BUG("cannot replace a type parameter %1% with %2%:", tv, bound);
        ++it;
    }
    return params;
}

}  // namespace P4
