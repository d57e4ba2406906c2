/*
 * Grows a set of type variable bindings while keeping earlier entries up to date. Composition
 * first rejects unsuitable types, then rewrites the recorded types that mention the new variable,
 * and only then stores the new binding. The bulk operations insert without rewriting. Every
 * insertion also enters the variable in the open list, through which a later composition finds the
 * types it may have to refine.
 */
#include "frontends/p4/typeChecking/typeSubstitution.h"

#include <iostream>

#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

cstring TypeVariableSubstitution::compose(const IR::ITypeVar* var, const IR::Type* type) {
    LOG3("Adding " << IR::dbp(var) << "->" << IR::dbp(type) << "=" << type->toString()
                   << " to substitution");
    if (type->is<IR::Type_Dontcare>()) return cstring::empty;

    if (var->is<IR::Type_InfInt>()) {
        // An integer literal used as a value of a new type or serializable
        // enum takes the underlying bit<> or int<> type.
        while (const auto* newtype = type->to<IR::Type_Newtype>()) type = newtype->type;
        // Newtypes are peeled off first because they can wrap an enum: a newtype of an enum over
        // bit<8> binds the literal to bit<8>.
        if (const auto* serEnum = type->to<IR::Type_SerEnum>()) type = serEnum->type;
        if (!type->is<IR::Type_InfInt>() && !type->is<IR::Type_Bits>() &&
            !type->is<IR::Type_Any>())
            return "'%1%' type can only be unified with 'int', 'bit<>', or 'signed<>' types, "
                   "not with '%2%'"_cs;
    }

    // A type without variables holds neither `var` nor anything the new
    // binding could refine.
    TypeOccursVisitor occurs(var);
    if (containsTypeVariables(type)) type->apply(occurs);
    if (occurs.occurs) return "'%1%' cannot be replaced with '%2%' which already contains it"_cs;

    if (const IR::Type* existing = lookup(var))
        INTERNAL_BUG("Two bindings for the same variable %1%: %2% and %3%",
                     var->getNode()->toString(), type->toString(), existing->toString());

    auto* single = new TypeVariableSubstitution();
    if (!single->setBinding(var, type)) INTERNAL_BUG("Cannot set binding");
    // The visitor sees only the new pair, so a recorded type changes just where var stands.
    // Unbound int variables keep their nodes, by which bindings are looked up.
    TypeVariableSubstitutionVisitor substitute(single, false, false);

    bool implied = false;
    size_t kept = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        const IR::ITypeVar* v = open[i];
        const IR::Type*& t = binding.find(v)->second;
        // Skipping the copy below drops v from the list. With A -> tuple<B> recorded, composing B
        // -> bit<8> gives A -> tuple<bit<8>>, and A stays listed until the next call finds its
        // type free of variables.
        if (!containsTypeVariables(t)) continue;
        open[kept++] = v;
        const IR::Node* replaced = substitute.substitute(t);
        if (replaced == nullptr) {
            // The rest stays to be looked at.
            open.erase(open.begin() + kept, open.begin() + i + 1);
            return "Could not replace '%1%' with '%2%'"_cs;
        }
        if (replaced == t) continue;
        if (replaced == v->getNode()) {
            // v -> var -> v would close a cycle: the new binding is implied.
            implied = true;
            continue;
        }
        LOG3("Refining substitution for " << IR::dbp(v) << " to " << IR::dbp(replaced));
        t = replaced->checkedTo<IR::Type>();
    }
    open.resize(kept);
    // Other refinements stand even so: with A -> B and C -> B, composing B -> A keeps A -> B and
    // leaves C -> A.
    if (implied) {
        LOG3("Ignoring substitution already implied " << IR::dbp(var) << "->" << IR::dbp(type));
        return cstring::empty;
    }
    LOG3("Actual binding " << IR::dbp(var) << " " << IR::dbp(var) << "->" << IR::dbp(type) << "="
                           << type->toString());
    // The override would enter var in the open list itself, and the push below would then list it
    // twice.
    if (!TypeSubstitution::setBinding(var, type)) INTERNAL_BUG("Failed to insert binding");
    open.push_back(var);
    return cstring::empty;
}

void TypeVariableSubstitution::simpleCompose(const TypeVariableSubstitution* other) {
    INTERNAL_CHECK(other != nullptr, "Null other");
    for (const auto& [v, t] : other->binding) {
        // Even an identical binding on both sides counts as a conflict.
        if (const IR::Type* old = lookup(v))
            INTERNAL_BUG("Changing binding for %1% from %2% to %3%", v, old, t);
        LOG3("Setting substitution for " << IR::dbp(v) << " to " << IR::dbp(t));
        binding.emplace(v, t);
        open.push_back(v);
    }
}

bool TypeVariableSubstitution::setBindings(const IR::Node* errorNode,
                                           const IR::TypeParameters* params,
                                           const IR::Vector<IR::Type>* args) {
    if (params == nullptr || args == nullptr)
        INTERNAL_BUG("Nullptr argument to setBindings");
    if (params->parameters.size() != args->size()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1% has %2% type parameters, invoked with %3%",
              errorNode, params->parameters.size(), args->size());
        return false;
    }
    auto arg = args->begin();
    for (const IR::Type_Var* tv : params->parameters) {
        const IR::Type* t = *arg++;
        INTERNAL_CHECK(tv != nullptr, "Null id");
        INTERNAL_CHECK(t != nullptr, "Null type");
        // Types are compared by node, not by structure. A conflict at the third parameter leaves
        // the first two bound.
        if (const IR::Type* bound = lookup(tv)) {
            if (bound == t) continue;
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot bind %2% to %3%", errorNode, tv, t);
            return false;
        }
        binding.emplace(tv, t);
        open.push_back(tv);
    }
    return true;
}

void dump(TypeVariableSubstitution& substitution) { dump(&substitution); }

// The pointer must not be null; an empty substitution still prints a line.
void dump(TypeVariableSubstitution* substitution) {
    substitution->dbprint(std::cout);
    std::cout << std::endl;
}

}  // namespace P4
