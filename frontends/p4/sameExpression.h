#ifndef FRONTENDS_P4_SAMEEXPRESSION_H_
#define FRONTENDS_P4_SAMEEXPRESSION_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4 {

/// Whether two expressions of a typed program are the same expression:
/// the same operators over the same operands, names resolving to the same
/// declarations, equal constants and equivalent types.
class SameExpression {
    const DeclarationLookup* lookup;
    const TypeMap* typeMap;

    const IR::Type* castType(const IR::Expression* cast) const;

 public:
    SameExpression(const DeclarationLookup* lookup, const TypeMap* typeMap);

    bool sameExpression(const IR::Expression* left, const IR::Expression* right) const;
    bool sameExpressions(const IR::Vector<IR::Expression>* left,
                         const IR::Vector<IR::Expression>* right) const;
    /// Argument names are not compared.
    bool sameExpressions(const IR::Vector<IR::Argument>* left,
                         const IR::Vector<IR::Argument>* right) const;
    /// Equivalence of the types the type map records for two type nodes.
    bool sameType(const IR::Type* left, const IR::Type* right) const;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SAMEEXPRESSION_H_
