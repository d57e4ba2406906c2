#ifndef FRONTENDS_P4_SIMPLIFY_H_
#define FRONTENDS_P4_SIMPLIFY_H_

#include <unordered_map>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/blockLevelTransform.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Removes statements that do nothing and blocks that group nothing, and
/// brings `if` and `switch` statements into the shapes later passes expect.
class DoSimplifyControlFlow : public BlockLevelTransform, public ResolutionContext {
    TypeMap* typeMap;
    bool foldInlinedFrom;
    /// The blocks whose statements go into the block that holds them, not
    /// spliced yet: each level splicing its own would copy everything below
    /// it again, the square of the depth of nested blocks. Keyed by the
    /// holder as its handler sees it, then by the node that stands in its
    /// components (the child as its handler saw it, or the original that
    /// the walk keeps in its place when nothing changed); the value is the
    /// child as its handler saw it, the key of its own deferred blocks.
    using Deferred = std::unordered_map<const IR::Node*, const IR::BlockStatement*>;
    std::unordered_map<const IR::BlockStatement*, Deferred> deferred;
    /// What `surelyExits` found of the blocks, `if` and `switch` statements
    /// seen in this run, without and with following calls: each block asks
    /// of its components, which hold the blocks nested below them, so that
    /// asking again would cost the square of the nesting.
    mutable std::unordered_map<const IR::StatOrDecl*, bool> exitsFound[2];

    bool hasSideEffects(const IR::Expression* expression) const;
    const IR::MethodCallExpression* actionRunCall(const IR::Expression* expression) const;
    /// The action a call or path names directly, or null.
    const IR::P4Action* actionNamed(const IR::Expression* expression) const;
    /// Whether a call of the action never comes back.
    bool actionSurelyExits(const IR::P4Action* action) const;
    /// Whether control never goes on from the statement to the one after
    /// it, since it ends in an `exit` on every path; calls of actions are
    /// looked into when `followCalls`.
    bool surelyExits(const IR::StatOrDecl* statement, bool followCalls) const;
    bool findSurelyExits(const IR::StatOrDecl* statement, bool followCalls) const;
    /// The actions of the table whose `action_run` the switch looks at,
    /// when that table and every action it lists and the cases name are
    /// known.
    bool switchActions(const IR::SwitchStatement* statement,
                       std::vector<const IR::P4Action*>& listed) const;
    /// Whether no action of `listed` leads past the switch.
    bool actionRunSurelyExits(const IR::SwitchStatement* statement,
                              const std::vector<const IR::P4Action*>& listed,
                              bool followCalls) const;
    /// Empties the cases of an `action_run` switch that only actions which
    /// surely exit lead to.
    void dropCasesAfterExits(IR::SwitchStatement* statement) const;
    /// Leaves `block` for its holder to splice.
    const IR::Node* deferSplice(IR::BlockStatement* block, const IR::BlockStatement* holder);
    /// Puts in place the statements of the blocks deferred below `block`.
    void spliceDeferred(IR::BlockStatement* block);

 public:
    DoSimplifyControlFlow(TypeMap* typeMap, bool foldInlinedFrom);

    Visitor::profile_t init_apply(const IR::Node* node) override;
    using BlockLevelTransform::end_apply;
    void end_apply(const IR::Node* node) override;

    const IR::Node* postorder(IR::BlockStatement* statement) override;
    const IR::Node* postorder(IR::IfStatement* statement) override;
    const IR::Node* postorder(IR::EmptyStatement* statement) override;
    const IR::Node* postorder(IR::SwitchStatement* statement) override;
};

/// Repeats the simplification until the program stops changing.
class SimplifyControlFlow : public PassRepeated {
 public:
    SimplifyControlFlow(TypeMap* typeMap, bool foldInlinedFrom) {
        passes.push_back(new DoSimplifyControlFlow(typeMap, foldInlinedFrom));
        setName("SimplifyControlFlow");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFY_H_
