#ifndef FRONTENDS_P4_TYPECHECKING_TYPEUNIFICATION_H_
#define FRONTENDS_P4_TYPECHECKING_TYPEUNIFICATION_H_

#include "ir/ir.h"

namespace P4 {

class BinaryConstraint;
class TypeConstraints;
class TypeMap;

/// Breaks a constraint between two types into constraints between their
/// parts, or reports why the two cannot agree.
class TypeUnification final {
    TypeConstraints* solver;
    const TypeMap* typeMap;

 public:
    TypeUnification(TypeConstraints* solver, const TypeMap* typeMap);

    /// True when the constraint holds or was broken into derived ones
    /// (pushed on the solver); false after reporting an error.
    bool unify(const BinaryConstraint* constraint);

    /// Whether the initializer's type ends with the dots ("...").
    static bool containsDots(const IR::Type_StructLike* type);
    static bool containsDots(const IR::Type_BaseList* type);

    /// A callee's type (left) against a call site (right).
    bool unifyCall(const BinaryConstraint* constraint);
    /// Two function types, parameter by parameter.
    bool unifyFunctions(const BinaryConstraint* constraint, bool ignoreReturnTypes);
    /// Two parser, control or package types.
    bool unifyBlocks(const BinaryConstraint* constraint);
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPEUNIFICATION_H_
