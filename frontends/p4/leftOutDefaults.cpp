/*
 * Reports an error for calls, constructor calls and instances whose bindings lack a parameter that
 * has a default value. Type checking runs first and fills the type map, from which each call or
 * instance is resolved to its parameter bindings. One test on those bindings then decides for all
 * three kinds of node.
 */
#include "frontends/p4/leftOutDefaults.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"

namespace P4 {

namespace {

bool leavesOutDefault(const ParameterSubstitution& substitution) {
    const IR::ParameterList* params = substitution.getParameterList();
    if (params == nullptr) return false;
    // For f(in bit<8> a, in bit<8> b = 3) called as f(1), b has a default and no binding, so the
    // answer is true.
    for (const auto* param : params->parameters)
        if (param->defaultValue != nullptr && !substitution.contains(param)) return true;
    return false;
}

}  // namespace

void refuseLeftOutDefault(const IR::Node* call) {
    error(ErrorType::ERR_UNSUPPORTED,
          "%1%: a parameter left out takes its default value only by P4::PassRepeated, "
          "which cannot be excluded here",
          call);
}

DoRefuseLeftOutDefaults::DoRefuseLeftOutDefaults(TypeMap* typeMap) : typeMap(typeMap) {
    setName("DoRefuseLeftOutDefaults");
}

void DoRefuseLeftOutDefaults::postorder(const IR::MethodCallExpression* expression) {
    const MethodInstance* mi = MethodInstance::resolve(expression, this, typeMap);
    // resolve gives null when an extern has no method that fits the call; then there are no
    // bindings to test.
    if (mi != nullptr && leavesOutDefault(mi->substitution)) refuseLeftOutDefault(expression);
}

void DoRefuseLeftOutDefaults::postorder(const IR::ConstructorCallExpression* expression) {
    const ConstructorCall* cc = ConstructorCall::resolve(expression, this, typeMap);
    if (leavesOutDefault(cc->substitution)) refuseLeftOutDefault(expression);
}

void DoRefuseLeftOutDefaults::postorder(const IR::Declaration_Instance* instance) {
    const Instantiation* inst = Instantiation::resolve(instance, this, typeMap);
    if (leavesOutDefault(inst->substitution)) refuseLeftOutDefault(instance);
}

RefuseLeftOutDefaults::RefuseLeftOutDefaults(TypeMap* typeMap) {
    setName("RefuseLeftOutDefaults");
    addPasses({new TypeChecking(nullptr, typeMap, false), new DoRefuseLeftOutDefaults(typeMap)});
}

}  // namespace P4
