#ifndef FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_
#define FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"

namespace P4 {

/// Copies a tree, replacing each use of a bound parameter by its argument's
/// expression and each name of a bound type variable by its type.
class SubstituteParameters : public TypeVariableSubstitutionVisitor {
    const DeclarationLookup* refMap;
    const ParameterSubstitution* subst;

 public:
    SubstituteParameters(const DeclarationLookup* refMap, const ParameterSubstitution* subst,
                         const TypeVariableSubstitution* bindings);

    const IR::Node* postorder(IR::PathExpression* expression) override;
    const IR::Node* postorder(IR::Type_Name* type) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SUBSTITUTEPARAMETERS_H_
