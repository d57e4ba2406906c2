#include "frontends/p4/defaultArguments.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {

/// Puts the types a call binds into a copy of a default value; every
/// integer literal gets a type of its own, so each copy is typed by itself.
class TypeNameSubstitutionVisitor : public TypeVariableSubstitutionVisitor {
    const TypeMap* typeMap;

 public:
    using TypeVariableSubstitutionVisitor::preorder;
    TypeNameSubstitutionVisitor(const TypeMap* typeMap, const TypeVariableSubstitution* bindings)
        : TypeVariableSubstitutionVisitor(bindings, true, false), typeMap(typeMap) {
        INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
        setName("TypeNameSubstitution");
        visitSharedOnce = false;
    }
    const IR::Node* preorder(IR::Type_Name* name) override {
        const IR::Type* type = typeMap->getTypeType(getOriginal(), true);
        if (const auto* var = type->to<IR::ITypeVar>()) {
            const auto* replaced = replacement(var, name)->to<IR::Type>();
            if (replaced != nullptr) return replaced->getP4Type();
        }
        return name;
    }
    const IR::Node* postorder(IR::Type_InfInt*) override { return IR::Type_InfInt::get(); }
};

// Null when nothing needs filling in. A parameter left out without a
// default value (an optional one) stays out: every argument is named.
// Written arguments keep their order, which is the order of evaluation and
// of copy-out; when it is the parameters' order, the defaults go in their
// places, otherwise after them (they are compile-time values).
const IR::Vector<IR::Argument>* fillDefaults(const TypeMap* typeMap,
                                             const ParameterSubstitution* substitution,
                                             const TypeVariableSubstitution* bindings) {
    const IR::ParameterList* params = substitution->getParameterList();
    if (params == nullptr || params->parameters.empty()) return nullptr;
    const auto& written = substitution->getParametersInArgumentOrder();
    bool inParameterOrder = true;
    size_t next = 0;
    for (const auto* p : params->parameters) {
        if (next < written.size() && written[next] == p)
            ++next;
        else if (substitution->contains(p))
            inParameterOrder = false;
    }
    auto* result = new IR::Vector<IR::Argument>();
    auto named = [&](const IR::Parameter* p) {
        const IR::Argument* argument = substitution->lookup(p);
        if (!argument->name.name.isNullOrEmpty())
            result->push_back(argument);
        else
            result->push_back(new IR::Argument(argument->srcInfo, p->name, argument->expression));
    };
    if (!inParameterOrder)
        for (const auto* p : written) named(p);
    bool changed = false;
    for (const auto* p : params->parameters) {
        if (substitution->contains(p)) {
            if (inParameterOrder) named(p);
            continue;
        }
        if (p->defaultValue == nullptr) continue;
        TypeNameSubstitutionVisitor substitute(typeMap, bindings);
        const auto* value = p->defaultValue->apply(substitute)->to<IR::Expression>();
        result->push_back(new IR::Argument(p->srcInfo, p->name, value));
        changed = true;
    }
    return changed ? result : nullptr;
}

}  // namespace

DoDefaultArguments::DoDefaultArguments(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoDefaultArguments");
}

const IR::Node* DoDefaultArguments::postorder(IR::MethodCallExpression* expression) {
    const MethodInstance* mi = MethodInstance::resolve(expression, this, typeMap);
    if (const auto* args = fillDefaults(typeMap, &mi->substitution, &mi->typeBindings))
        expression->arguments = args;
    return expression;
}

const IR::Node* DoDefaultArguments::postorder(IR::ConstructorCallExpression* expression) {
    const ConstructorCall* cc = ConstructorCall::resolve(expression, this, typeMap);
    if (const auto* args = fillDefaults(typeMap, &cc->substitution, &cc->typeBindings))
        expression->arguments = args;
    return expression;
}

const IR::Node* DoDefaultArguments::postorder(IR::Declaration_Instance* instance) {
    const Instantiation* inst = Instantiation::resolve(instance, this, typeMap);
    if (const auto* args = fillDefaults(typeMap, &inst->substitution, &inst->typeBindings))
        instance->arguments = args;
    return instance;
}

DefaultArguments::DefaultArguments(TypeMap* typeMap) {
    setName("DefaultArguments");
    addPasses({new TypeChecking(nullptr, typeMap, false), new DoDefaultArguments(typeMap),
               new ClearTypeMap(typeMap), new TypeInference(typeMap, false, true, false)});
}

}  // namespace P4
