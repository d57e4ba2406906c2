#ifndef MIDEND_ELIMINATESERENUMS_H_
#define MIDEND_ELIMINATESERENUMS_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Replaces serializable enums by their underlying types and their members
/// by their values; the declarations go.
class DoEliminateSerEnums : public Transform {
    const TypeMap *typeMap;

 public:
    explicit DoEliminateSerEnums(const TypeMap *typeMap);
    const IR::Node *preorder(IR::P4Program *program) override;
    const IR::Node *preorder(IR::Type_SerEnum *type) override;
    const IR::Node *postorder(IR::Type_Name *type) override;
    const IR::Node *postorder(IR::Member *expression) override;
};

class EliminateSerEnums : public PassManager {
 public:
    explicit EliminateSerEnums(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_ELIMINATESERENUMS_H_
