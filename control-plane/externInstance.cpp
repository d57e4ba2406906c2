/*
 * Finds the extern instance that an expression denotes and gathers what describes it: name, type,
 * type arguments, constructor arguments and annotations. The general resolve picks an overload by
 * the kind of expression, and both overloads have the front end classify the node before keeping
 * it only if it is an extern. An expression that denotes something else gives no value, while a
 * null pointer is an internal error.
 */
#include "control-plane/externInstance.h"

#include "frontends/p4/methodInstance.h"
#include "lib/exceptions.h"

namespace P4 {

std::optional<ExternInstance> ExternInstance::resolve(const IR::Expression *expr,
                                                      ReferenceMap *refMap, TypeMap *typeMap,
                                                      const std::optional<cstring> &defaultName) {
    INTERNAL_CHECK(expr != nullptr, "Null expr");
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    // A declared instance has its own name, so defaultName goes only to a constructor call.
    if (const auto *path = expr->to<IR::PathExpression>()) return resolve(path, refMap, typeMap);
    if (const auto *call = expr->to<IR::ConstructorCallExpression>())
        return resolve(call, refMap, typeMap, defaultName);
    return std::nullopt;
}

std::optional<ExternInstance> ExternInstance::resolve(const IR::PathExpression *path,
                                                      ReferenceMap *refMap, TypeMap *typeMap) {
    INTERNAL_CHECK(path != nullptr, "Null path");
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    const auto *decl = refMap->getDeclaration(path->path, true);
    const auto *instance = decl->to<IR::Declaration_Instance>();
    // The path may name something that is not an instance, such as a parameter.
    if (instance == nullptr) return std::nullopt;
    INTERNAL_CHECK(typeMap->getType(instance) != nullptr,
                   "Couldn't determine the type of expression: %1%", path);
    auto *classified = Instantiation::resolve(instance, refMap, typeMap);
    const auto *externInstantiation = classified->to<ExternInstantiation>();
    if (externInstantiation == nullptr) return std::nullopt;
    // The values follow the field order of ExternInstance; the declaration stands last, as the
    // source of annotations.
    return ExternInstance{instance->controlPlaneName(),
                          path,
                          externInstantiation->type,
                          externInstantiation->typeArguments,
                          instance->arguments,
                          externInstantiation->substitution,
                          instance};
}

std::optional<ExternInstance> ExternInstance::resolve(
    const IR::ConstructorCallExpression *constructorCallExpr, ReferenceMap *refMap,
    TypeMap *typeMap, const std::optional<cstring> &name) {
    INTERNAL_CHECK(constructorCallExpr != nullptr, "Null constructorCallExpr");
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    auto *classified = ConstructorCall::resolve(constructorCallExpr, refMap, typeMap);
    const auto *externCall = classified->to<ExternConstructorCall>();
    if (externCall == nullptr) return std::nullopt;
    // An instance built in place has no declaration, so its annotations are null and its name is
    // absent unless the caller gave one.
    return ExternInstance{name,
                          constructorCallExpr,
                          externCall->type,
                          externCall->typeArguments,
                          constructorCallExpr->arguments,
                          externCall->substitution,
                          nullptr};
}

}  // namespace P4
