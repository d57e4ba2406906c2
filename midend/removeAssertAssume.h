#ifndef MIDEND_REMOVEASSERTASSUME_H_
#define MIDEND_REMOVEASSERTASSUME_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Removes the statements that call the extern functions assert and
/// assume: a program compiled without debugging does not check them.
class DoRemoveAssertAssume : public Transform, public ResolutionContext {
    TypeMap *typeMap;

 public:
    explicit DoRemoveAssertAssume(TypeMap *typeMap);
    const IR::Node *preorder(IR::MethodCallStatement *statement) override;
};

class RemoveAssertAssume : public PassManager {
 public:
    explicit RemoveAssertAssume(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_REMOVEASSERTASSUME_H_
