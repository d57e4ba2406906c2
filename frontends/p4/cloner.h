#ifndef FRONTENDS_P4_CLONER_H_
#define FRONTENDS_P4_CLONER_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Gives every expression that holds a name nodes of its own, so that an
/// expression used in a second place shares nothing that analyses key on.
class CloneExpressions : public Transform {
 public:
    CloneExpressions() {
        setName("CloneExpressions");
        visitSharedOnce = false;
    }
    const IR::Node* postorder(IR::PathExpression* path) override;
    const IR::Node* postorder(IR::Member* member) override;
};

/// Takes away the "hidden" marker that the def-use cloner puts on empty
/// blocks to make them distinct.
class RemoveHidden : public Transform {
 public:
    const IR::Node* postorder(IR::BlockStatement* block) override;
};

/// A new declaration id for every local variable, after bodies were copied
/// into several places.
class CloneVariableDeclarations : public Transform {
 public:
    CloneVariableDeclarations() {
        setName("CloneVariableDeclarations");
        visitSharedOnce = false;
    }
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_CLONER_H_
