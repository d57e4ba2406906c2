#ifndef FRONTENDS_P4_LOCALIZEACTIONS_H_
#define FRONTENDS_P4_LOCALIZEACTIONS_H_

#include <map>
#include <set>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"

namespace P4 {

/// The copies of top-level actions, per control that uses them.
class GlobalActionReplacements {
 public:
    // Looked up by control; the inner maps keep the order of first use.
    std::map<const IR::P4Control*, ordered_map<const IR::P4Action*, const IR::P4Action*>*>
        replacementsByControl;

    const IR::P4Action* getReplacement(const IR::P4Action* action,
                                       const IR::P4Control* control) const;
    void addReplacement(const IR::P4Action* action, const IR::P4Control* control,
                        const IR::P4Action* replacement);
};

/// The copies of actions per user (a table or a direct call), and the copy
/// that replaces each use.
class RepeatedActionReplacements {
 public:
    std::map<const IR::P4Action*, ordered_map<const IR::Node*, const IR::P4Action*>*>
        clonesByAction;
    std::map<const IR::PathExpression*, const IR::P4Action*> cloneOfUse;

    const IR::P4Action* getCloneForUser(const IR::P4Action* action, const IR::Node* user) const;
    void addCloneForUser(const IR::P4Action* action, const IR::Node* user,
                         const IR::P4Action* replacement);
    void setCloneOfUse(const IR::PathExpression* use, const IR::P4Action* replacement);
};

/// Gives every top-level action an absolute control-plane name.
class TagGlobalActions : public Transform {
 public:
    TagGlobalActions() { setName("TagGlobalActions"); }
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* preorder(IR::P4Control* control) override {
        prune();
        return control;
    }
    const IR::Node* preorder(IR::P4Action* action) override;
};

/// Makes, for every control, a copy of each top-level action it uses.
class FindGlobalActionUses : public Inspector, public ResolutionContext {
    GlobalActionReplacements* repl;
    MinimalNameGenerator nameGen;
    std::set<const IR::P4Action*> topLevelActions;

 public:
    explicit FindGlobalActionUses(GlobalActionReplacements* repl);
    profile_t init_apply(const IR::Node* node) override;
    bool preorder(const IR::P4Action* action) override;
    bool preorder(const IR::PathExpression* use) override;
};

/// Makes every control use its own copies of the top-level actions.
class LocalizeActions : public Transform, public ResolutionContext {
    GlobalActionReplacements* repl;

 public:
    explicit LocalizeActions(GlobalActionReplacements* repl);
    const IR::Node* postorder(IR::PathExpression* use) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

/// Makes a copy of a control's action for each of its users.
class FindRepeatedActionUses : public Inspector, public ResolutionContext {
    RepeatedActionReplacements* repl;
    MinimalNameGenerator nameGen;

 public:
    explicit FindRepeatedActionUses(RepeatedActionReplacements* repl);
    profile_t init_apply(const IR::Node* node) override;
    bool preorder(const IR::PathExpression* use) override;
};

/// Makes every user refer to its own copy and declares the copies.
class DuplicateActions : public Transform {
    RepeatedActionReplacements* repl;

 public:
    explicit DuplicateActions(RepeatedActionReplacements* repl);
    const IR::Node* postorder(IR::PathExpression* use) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

/// Every control gets its own copy of each action it uses, every user of an
/// action its own copy; the actions left unused go.
class LocalizeAllActions : public PassManager {
    GlobalActionReplacements globalReplacements;
    RepeatedActionReplacements repeatedReplacements;

 public:
    explicit LocalizeAllActions(const RemoveUnusedPolicy& policy);
};

}  // namespace P4

#endif  // FRONTENDS_P4_LOCALIZEACTIONS_H_
