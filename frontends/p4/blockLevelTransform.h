#ifndef FRONTENDS_P4_BLOCKLEVELTRANSFORM_H_
#define FRONTENDS_P4_BLOCKLEVELTRANSFORM_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// A rewriting pass that changes only statements holding statements, and
/// declarations: it does not walk below an expression, a table, an
/// assignment or a call statement, which hold neither.
class BlockLevelTransform : public Transform {
 public:
    const IR::Node* preorder(IR::Expression* expression) override {
        prune();
        return expression;
    }
    const IR::Node* preorder(IR::P4Table* table) override {
        prune();
        return table;
    }
    const IR::Node* preorder(IR::BaseAssignmentStatement* statement) override {
        prune();
        return statement;
    }
    const IR::Node* preorder(IR::MethodCallStatement* statement) override {
        prune();
        return statement;
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_BLOCKLEVELTRANSFORM_H_
