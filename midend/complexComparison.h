#ifndef MIDEND_COMPLEXCOMPARISON_H_
#define MIDEND_COMPLEXCOMPARISON_H_

#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Rewrites == and != of structured values into conjunctions of scalar
/// comparisons, with validity tests for headers.
class RemoveComplexComparisons : public CodeTransform {
    TypeMap* typeMap;

   public:
    explicit RemoveComplexComparisons(TypeMap* typeMap);
    const IR::Expression* explode(Util::SourceInfo srcInfo, const IR::Type* leftType,
                                  const IR::Expression* left, const IR::Type* rightType,
                                  const IR::Expression* right);
    const IR::Node* postorder(IR::Operation_Binary* expression) override;
};

class SimplifyComparisons : public PassManager {
   public:
    explicit SimplifyComparisons(TypeMap* typeMap, TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_COMPLEXCOMPARISON_H_
