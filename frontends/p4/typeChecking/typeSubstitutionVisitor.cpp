#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"

#include "lib/log.h"

namespace P4 {

bool TypeOccursVisitor::preorder(const IR::Type_Var* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
}

bool TypeOccursVisitor::preorder(const IR::Type_InfInt* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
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
