#ifndef FRONTENDS_P4_ACTIONSINLINING_H_
#define FRONTENDS_P4_ACTIONSINLINING_H_

#include <memory>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/commonInlining.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

using ActionCallInfo =
    SimpleCallInfo<IR::P4Action, IR::MethodCallStatement, IR::MethodCallExpression>;
using AInlineWorkList = SimpleInlineWorkList<ActionCallInfo>;
using ActionsInlineList = SimpleInlineList<IR::P4Action, ActionCallInfo, AInlineWorkList>;

/// Per name, the paths of the program that bear it: an action whose name
/// only its one call bears goes once that call is inlined.
using PathNameCounts = absl::flat_hash_map<cstring, int>;

/// The actions whose only call took over their nodes.
using TakenOverActions = absl::flat_hash_set<const IR::P4Action*>;

/// Records every call of an action made from inside another action.
class DiscoverActionsInlining : public Inspector, public ResolutionContext {
    ActionsInlineList* toInline;
    TypeMap* typeMap;
    PathNameCounts* pathNames;

 public:
    DiscoverActionsInlining(ActionsInlineList* toInline, TypeMap* typeMap,
                            PathNameCounts* pathNames);
    profile_t init_apply(const IR::Node* node) override;
    bool preorder(const IR::P4Parser*) override { return false; }
    bool preorder(const IR::P4Action* action) override;
    void postorder(const IR::PathExpression* expression) override;
    void postorder(const IR::MethodCallStatement* statement) override;
};

/// Replaces each call of the current batch by a block holding the callee's
/// body, with variables for its directional parameters.
class ActionsInliner : public AbstractInliner<ActionsInlineList, AInlineWorkList> {
    const AInlineWorkList::ReplacementMap* replMap = nullptr;
    const PathNameCounts* pathNames;
    TakenOverActions takenOver;
    /// The callers this walk rewrote, each to its new version: a walk that
    /// joins several batches inlines them where a later batch calls them.
    absl::flat_hash_map<const IR::P4Action*, const IR::P4Action*> rewritten;

    /// Whether `node` is a caller of this batch.
    bool hasWork(const IR::Node* node) const;

 public:
    explicit ActionsInliner(const PathNameCounts* pathNames) : pathNames(pathNames) {
        inlinesActions = true;
    }
    profile_t init_apply(const IR::Node* node) override;
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Program* program) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::P4Action* action) override;
    const IR::Node* preorder(IR::MethodCallStatement* statement) override;
    /// Removes the actions whose only call took over their nodes. They must
    /// go before names are resolved again: their caller shares their
    /// statements but may have new declarations for the names those
    /// statements use, which a walk of the program would see in the action
    /// first.
    const IR::Node* finishRun(const IR::Node* program) override;
};

/// Type checking, discovery, the inliner batch by batch, and the removal of
/// what is no longer used.
class InlineActions : public PassManager {
    ActionsInlineList actionCallList;
    PathNameCounts pathNames;

 public:
    InlineActions(TypeMap* typeMap, const RemoveUnusedPolicy& policy);
};

}  // namespace P4

#endif  // FRONTENDS_P4_ACTIONSINLINING_H_
