#ifndef FRONTENDS_P4_DEFAULTARGUMENTS_H_
#define FRONTENDS_P4_DEFAULTARGUMENTS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Completes calls, constructor calls and instances with the default values
/// of the parameters they leave out; a completed call names all its
/// arguments, the written ones in the order written.
class DoDefaultArguments : public Transform, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit DoDefaultArguments(TypeMap* typeMap);
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
    const IR::Node* postorder(IR::ConstructorCallExpression* expression) override;
    const IR::Node* postorder(IR::Declaration_Instance* instance) override;
    const IR::Node* preorder(IR::ActionList* list) override {
        prune();
        return list;
    }
};

class DefaultArguments : public PassManager {
 public:
    explicit DefaultArguments(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_DEFAULTARGUMENTS_H_
