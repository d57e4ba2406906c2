#ifndef FRONTENDS_P4_STRUCTINITIALIZERS_H_
#define FRONTENDS_P4_STRUCTINITIALIZERS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Makes every value that initializes, is assigned to, returned as, passed
/// as or compared with a struct-like value an explicit struct expression of
/// that type, its fields in declaration order.
class CreateStructInitializers : public Transform, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit CreateStructInitializers(TypeMap* typeMap);
    const IR::Node* postorder(IR::AssignmentStatement* statement) override;
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
    const IR::Node* postorder(IR::ReturnStatement* statement) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
    const IR::Node* postorder(IR::Operation_Relation* expression) override;
};

class StructInitializers : public PassManager {
 public:
    explicit StructInitializers(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_STRUCTINITIALIZERS_H_
