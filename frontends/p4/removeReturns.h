#ifndef FRONTENDS_P4_REMOVERETURNS_H_
#define FRONTENDS_P4_REMOVERETURNS_H_

#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/ternaryBool.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Where one branch of an `if` always leaves, moves the statements after the
/// `if` into the other branch.
class MoveToElseAfterBranch : public Modifier {
    bool hasJumped = false;
    bool movedToIfBranch = false;
    /// The block and position of the statement being visited; null block
    /// where the statement is not directly in a block.
    IR::BlockStatement* parentBlock = nullptr;
    size_t position = 0;
    /// Set by an `if` whose then branch leaves and whose else branch is
    /// empty: the statements after it go into that else branch. The block
    /// goes on visiting them where they stand and moves them once it is
    /// done, so that a run of such ifs moves each statement once.
    bool tailToElse = false;

    bool moveFromParentTo(const IR::Statement*& child, IR::BlockStatement* parent, size_t index);

 public:
    MoveToElseAfterBranch() { setName("MoveToElseAfterBranch"); }
    bool preorder(IR::BlockStatement* block) override;
    bool preorder(IR::IfStatement* statement) override;
    bool preorder(IR::SwitchStatement* statement) override;
    bool preorder(IR::LoopStatement* loop) override;
    bool preorder(IR::BreakStatement*) override { return !(hasJumped = true); }
    bool preorder(IR::ContinueStatement*) override { return !(hasJumped = true); }
    bool preorder(IR::ExitStatement*) override { return !(hasJumped = true); }
    bool preorder(IR::ReturnStatement*) override { return !(hasJumped = true); }
    bool preorder(IR::Expression*) override { return false; }
    void postorder(IR::LoopStatement*) override { hasJumped = false; }
};

/// Replaces `return` by a flag ("hasReturned") and a result variable
/// ("retval"), guarding what may run after a return.
class DoRemoveReturns : public Transform {
    cstring variableName;
    cstring retValName;
    MinimalNameGenerator* nameGen = nullptr;
    /// Set when the names come from a generator that knows more than the root.
    bool sharedNames = false;
    IR::ID returnVar;
    IR::ID returnedValue;
    std::vector<TernaryBool> stack;

    void push(TernaryBool value) { stack.push_back(value); }
    TernaryBool pop();
    void set(TernaryBool value);
    const IR::Declaration_Variable* newFlag();
    const IR::BlockStatement* rewriteBody(const IR::BlockStatement* body,
                                          const IR::Declaration_Variable* flag,
                                          const IR::Declaration_Variable* result);

 protected:
    /// Whether `node`, a copy of the node being visited, holds a `return`;
    /// a walk, unless a subclass knows.
    virtual bool holdsReturn(const IR::Node* node) const;

 public:
    DoRemoveReturns(cstring variableName, cstring retValName);
    /// Takes fresh names from `names` instead of from the walked tree alone:
    /// for a copy that is about to be placed into a larger program.
    void shareNames(MinimalNameGenerator* names) {
        nameGen = names;
        sharedNames = true;
    }
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* preorder(IR::Function* function) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::BlockStatement* block) override;
    const IR::Node* preorder(IR::IfStatement* statement) override;
    const IR::Node* preorder(IR::SwitchStatement* statement) override;
    const IR::Node* preorder(IR::ReturnStatement* statement) override;
    const IR::Node* preorder(IR::ExitStatement* statement) override;
    const IR::Node* postorder(IR::LoopStatement* loop) override;
};

/// Unnamed: pass lists know it by its class name.
class RemoveReturns : public PassManager {
 public:
    RemoveReturns() {
        addPasses({new MoveToElseAfterBranch(),
                   new DoRemoveReturns(cstring("hasReturned"), cstring("retval"))});
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_REMOVERETURNS_H_
