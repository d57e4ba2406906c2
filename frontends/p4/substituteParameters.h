#ifndef FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_
#define FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"

namespace P4 {

/// Copies a tree, replacing each use of a bound parameter by its argument's
/// expression and each name of a bound type variable by its type. Names are
/// looked up in `refMap` when one is given, else where the walk is (apply
/// it with the context that encloses the copied declaration).
class SubstituteParameters : public TypeVariableSubstitutionVisitor, public ResolutionContext {
 protected:
    const DeclarationLookup* refMap;
    const ParameterSubstitution* subst;

    const IR::IDeclaration* declarationOf(const IR::Path* path) const;
    /// Of a parameter of a parser or control type; null for any other.
    const IR::ParameterList* applyParametersOfType(const IR::Parameter* param) const;
    const IR::Node* bindByPosition(IR::MethodCallExpression* call);

 public:
    SubstituteParameters(const DeclarationLookup* refMap, const ParameterSubstitution* subst,
                         const TypeVariableSubstitution* bindings);

    const IR::Node* postorder(IR::PathExpression* expression) override;
    const IR::Node* postorder(IR::Type_Name* type) override;
    const IR::Node* postorder(IR::This* expression) override;
    const IR::Node* postorder(IR::MethodCallExpression* call) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_
