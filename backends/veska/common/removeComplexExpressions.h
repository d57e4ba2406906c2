#ifndef BACKENDS_VESKA_COMMON_REMOVECOMPLEXEXPRESSIONS_H_
#define BACKENDS_VESKA_COMMON_REMOVECOMPLEXEXPRESSIONS_H_

#include "midend/removeComplexExpressions.h"

namespace P4::VESKA {

/// The mid end's removal of complex expressions, except that a `digest`
/// call gets every element of its data moved into a temporary, however
/// simple: the target reads its learn list from fields only.
class RemoveComplexExpressions : public P4::RemoveComplexExpressions {
 public:
    using P4::RemoveComplexExpressions::RemoveComplexExpressions;

    const IR::Node *postorder(IR::MethodCallExpression *call) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_REMOVECOMPLEXEXPRESSIONS_H_
