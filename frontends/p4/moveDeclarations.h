#ifndef FRONTENDS_P4_MOVEDECLARATIONS_H_
#define FRONTENDS_P4_MOVEDECLARATIONS_H_

#include <vector>

#include "frontends/p4/blockLevelTransform.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Gathers the local variables and constants of every action, function,
/// control and parser at the front of that scope; a variable declared among
/// statements leaves an assignment of its initializer in its place.
class MoveDeclarations : public BlockLevelTransform {
    bool parsersOnly;
    /// One frame per open scope, in the order its declarations were met.
    std::vector<IR::Vector<IR::Declaration>*> toMove;

    void push() { toMove.push_back(new IR::Vector<IR::Declaration>()); }
    const IR::BlockStatement* withMovesFirst(const IR::BlockStatement* body);

 public:
    using BlockLevelTransform::preorder;
    explicit MoveDeclarations(bool parsersOnly = false);

    IR::Vector<IR::Declaration>* getMoves() const;
    void pop();
    void end_apply(const IR::Node* node) override;

    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::Function* function) override;
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::Declaration_Constant* decl) override;
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::Function* function) override;
    const IR::Node* postorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_MOVEDECLARATIONS_H_
