#ifndef FRONTENDS_P4_14_TYPECHECK_H_
#define FRONTENDS_P4_14_TYPECHECK_H_

#include <map>

#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// The type check of P4_14 programs: names become references to what they
/// name, expressions get types, and changes of width or signedness become
/// explicit casts.
class TypeCheck : public PassManager {
 public:
    /// The types gathered for action parameters in the current iteration.
    std::map<const IR::Node *, const IR::Type *> argTypeMap;
    /// Inference iterations started so far.
    int roundNumber = 0;
    /// The tree an inference iteration started from.
    const IR::Node *iterationInput = nullptr;

    class AssignInitialTypes;
    class InferExpressionsBottomUp;
    class InferExpressionsTopDown;
    class InferActionArgsBottomUp;
    class InferActionArgsTopDown;
    class AssignActionArgTypes;
    class MakeImplicitCastsExplicit;

    TypeCheck();
    const IR::Node *apply_visitor(const IR::Node *root, const char *name = nullptr) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_14_TYPECHECK_H_
