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
    BlockLevelTransform() { ownApplyOnlyLeavesAsIs = true; }
    /// What the handlers below skip is left as it is before a working copy
    /// is made of it. A compound assignment is not, as a pass may expand it.
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override {
        if (n != nullptr && (n->is<IR::Expression>() || n->is<IR::P4Table>() ||
                             n->is<IR::AssignmentStatement>() || n->is<IR::MethodCallStatement>()))
            return leftAsIs(n, name);
        return Transform::apply_visitor(n, name);
    }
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
