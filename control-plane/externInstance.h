#ifndef CONTROL_PLANE_EXTERNINSTANCE_H_
#define CONTROL_PLANE_EXTERNINSTANCE_H_

#include <optional>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4 {

/// An extern instance reached through an expression: a path to an instance
/// declared elsewhere, or a constructor call in place.
struct ExternInstance {
    std::optional<cstring> name;
    const IR::Expression *expression;
    const IR::Type_Extern *type;
    const IR::Vector<IR::Type> *typeArguments;
    const IR::Vector<IR::Argument> *arguments;
    ParameterSubstitution substitution;
    const IR::IAnnotated *annotations;

    /// Nothing when the expression denotes no extern instance.
    static std::optional<ExternInstance> resolve(
        const IR::Expression *expr, ReferenceMap *refMap, TypeMap *typeMap,
        const std::optional<cstring> &defaultName = std::nullopt);
    static std::optional<ExternInstance> resolve(const IR::PathExpression *path,
                                                 ReferenceMap *refMap, TypeMap *typeMap);
    static std::optional<ExternInstance> resolve(
        const IR::ConstructorCallExpression *constructorCallExpr, ReferenceMap *refMap,
        TypeMap *typeMap, const std::optional<cstring> &name = std::nullopt);
};

}  // namespace P4

#endif  // CONTROL_PLANE_EXTERNINSTANCE_H_
