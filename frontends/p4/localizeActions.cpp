/*
 * Gives controls their own copies of the actions they use, by pairs of passes that first find and
 * then rewrite. Top-level actions get an absolute name, which their copies carry along, and are
 * copied into the controls in rounds that repeat until the program stops changing. The actions of
 * a control are then copied per table or direct call, and declarations left unused are removed. A
 * find pass only fills a table keyed by node address, and the rewriting pass looks up original
 * nodes in it, so it must run on the very tree the find pass walked.
 */
#include "frontends/p4/localizeActions.h"

#include "frontends/p4/cloner.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Copies an action so that the copy shares no parameter, variable or name
/// node with the original.
class ParamCloner : public CloneExpressions {
 public:
    using CloneExpressions::postorder;
    ParamCloner() { setName("ParamCloner"); }
    // A new node is made although no field changes: maps keyed by the address of a declaration
    // would otherwise take the parameters of two copies for one.
    const IR::Node* postorder(IR::Parameter* param) override {
        return new IR::Parameter(param->srcInfo, param->name, param->annotations,
                                 param->direction, param->type, param->defaultValue);
    }
    const IR::Node* postorder(IR::Declaration_Variable* decl) override {
        return new IR::Declaration_Variable(decl->srcInfo, decl->name, decl->annotations,
                                            decl->type, decl->initializer);
    }
};

// Body and parameters can be cloned apart because the body refers to the parameters by name, and
// only the action itself is renamed.
const IR::P4Action* copyAction(const IR::P4Action* action, cstring newName) {
    ParamCloner cloner;
    const auto* body = action->body->apply(cloner)->checkedTo<IR::BlockStatement>();
    const auto* params = action->parameters->apply(cloner)->checkedTo<IR::ParameterList>();
    // Fixes the control-plane name before the rename: an action foo copied under a new name is
    // still foo to the control plane. An action that already has a name annotation keeps that one.
    auto annotations =
        IR::Annotations::maybeAddNameAnnotation(action->annotations, action->externalName());
    return new IR::P4Action(action->srcInfo,
                            IR::ID(action->name.srcInfo, newName, action->name.originalName),
                            annotations, params, body);
}

const IR::PathExpression* renamedUse(const IR::PathExpression* use,
                                     const IR::P4Action* replacement) {
    // The new path is relative, so that a use written as .drop finds the local copy; with the
    // leading dot kept, the lookup would go to the top level.
    IR::ID name(use->path->name.srcInfo, replacement->name.name, use->path->name.originalName);
    if (name.name.isNullOrEmpty()) INTERNAL_BUG("Identifier with no name");
    return new IR::PathExpression(name);
}

}  // namespace

// Null covers both a control without copies and a control that has copies of other actions only.
const IR::P4Action* GlobalActionReplacements::getReplacement(const IR::P4Action* action,
                                                             const IR::P4Control* control) const {
    auto it = replacementsByControl.find(control);
    if (it == replacementsByControl.end() || it->second == nullptr) return nullptr;
    auto found = it->second->find(action);
    return found == it->second->end() ? nullptr : found->second;
}

void GlobalActionReplacements::addReplacement(const IR::P4Action* action,
                                              const IR::P4Control* control,
                                              const IR::P4Action* replacement) {
    LOG1("Cloning global " << action << " into " << replacement << " for "
                           << IR::dbp(control));
    // This is a reference to the slot in the outer map: a new control gets a null slot, and the
    // assignment below stores the inner map in place.
    auto*& map = replacementsByControl[control];
    if (map == nullptr) map = new ordered_map<const IR::P4Action*, const IR::P4Action*>();
    (*map)[action] = replacement;
}

const IR::P4Action* RepeatedActionReplacements::getCloneForUser(const IR::P4Action* action,
                                                                const IR::Node* user) const {
    auto it = clonesByAction.find(action);
    if (it == clonesByAction.end()) return nullptr;
    // addCloneForUser fills a slot as soon as it creates it, so a null can only come from some
    // other change to the table.
    INTERNAL_CHECK(it->second != nullptr, "Null map");
    auto found = it->second->find(user);
    return found == it->second->end() ? nullptr : found->second;
}

void RepeatedActionReplacements::addCloneForUser(const IR::P4Action* action,
                                                 const IR::Node* user,
                                                 const IR::P4Action* replacement) {
    auto*& map = clonesByAction[action];
    if (map == nullptr) map = new ordered_map<const IR::Node*, const IR::P4Action*>();
    (*map)[user] = replacement;
}

void RepeatedActionReplacements::setCloneOfUse(const IR::PathExpression* use,
                                               const IR::P4Action* replacement) {
    LOG1("Adding replacement " << IR::dbp(replacement) << " used by " << IR::dbp(use));
    cloneOfUse[use] = replacement;
}

// The leading dot makes the name absolute, so it does not take on the name of the control that the
// action is copied into. An action drop without a name annotation gets .drop, one annotated with a
// gets .a, and one annotated with .a stays as it is.
const IR::Node* TagGlobalActions::preorder(IR::P4Action* action) {
    prune();
    if (findContext<IR::P4Control>() != nullptr) return action;
    const IR::Annotation* name = nullptr;
    for (const IR::Annotation* annotation : action->annotations)
        if (annotation->name.name == IR::Annotation::nameAnnotation) {
            name = annotation;
            break;
        }
    if (name != nullptr) {
        const auto* literal = name->getExpr(0)->to<IR::StringLiteral>();
        if (literal == nullptr || literal->value.startsWith(".")) return action;
        IR::Annotations::addOrReplace(
            action->annotations, IR::Annotation::nameAnnotation,
            new IR::StringLiteral(literal->srcInfo, cstring("." + literal->value.string())));
    } else {
        IR::Annotations::addIfNew(action->annotations, IR::Annotation::nameAnnotation,
                                  new IR::StringLiteral(cstring("." + action->name.name.string())));
    }
    return action;
}

FindGlobalActionUses::FindGlobalActionUses(GlobalActionReplacements* repl) : repl(repl) {
    setName("FindGlobalActionUses");
}

Visitor::profile_t FindGlobalActionUses::init_apply(const IR::Node* node) {
    auto result = Inspector::init_apply(node);
    // The generator has to see the whole program before the first newName, so that the names it
    // hands out clash with none in use. This is done on each application, since an earlier round
    // may have added copies.
    node->apply(nameGen);
    return result;
}

bool FindGlobalActionUses::preorder(const IR::P4Action* action) {
    // An action counts as top-level only once it has been met here, so the test on uses relies on
    // declarations coming before their uses.
    if (findContext<IR::P4Control>() == nullptr) topLevelActions.insert(action);
    return false;
}

bool FindGlobalActionUses::preorder(const IR::PathExpression* use) {
    // With true, a path without a declaration is an internal error and not a null, so the result
    // can be used directly.
    const auto* action = getDeclaration(use->path, true)->to<IR::P4Action>();
    if (action == nullptr || !topLevelActions.count(action)) return false;
    const auto* control = findContext<IR::P4Control>();
    if (control == nullptr) return false;
    // A second table of the same control that uses the action finds the first copy here and makes
    // no other.
    if (repl->getReplacement(action, control) != nullptr) return false;
    cstring newName = nameGen.newName(action->name.name.string_view());
    repl->addReplacement(action, control, copyAction(action, newName));
    return false;
}

LocalizeActions::LocalizeActions(GlobalActionReplacements* repl) : repl(repl) {
    setName("LocalizeActions");
    // A node shared by two controls must be visited under each of them, because the copy it has to
    // name depends on the control around it.
    visitSharedOnce = false;
}

const IR::Node* LocalizeActions::postorder(IR::PathExpression* use) {
    // The table is keyed by the control the find pass saw, so the original is needed here and not
    // the clone under change.
    const auto* control = findOrigCtxt<IR::P4Control>();
    if (control == nullptr) return use;
    const auto* decl = getDeclaration(getOriginal<IR::PathExpression>()->path, false);
    const auto* action = decl == nullptr ? nullptr : decl->to<IR::P4Action>();
    if (action == nullptr) return use;
    const auto* replacement = repl->getReplacement(action, control);
    if (replacement == nullptr) return use;
    LOG1("Rewriting " << IR::dbp(use) << " to " << IR::dbp(replacement));
    return renamedUse(use, replacement);
}

const IR::Node* LocalizeActions::postorder(IR::P4Control* control) {
    const auto* orig = getOriginal<IR::P4Control>();
    auto it = repl->replacementsByControl.find(orig);
    if (it == repl->replacementsByControl.end() || it->second == nullptr) return control;
    // The copies go in front of the control's own locals, which may use them: P4 wants a
    // declaration before its use.
    IR::IndexedVector<IR::Declaration> locals;
    for (const auto& [action, replacement] : *it->second) {
        LOG1("Adding " << IR::dbp(replacement));
        locals.push_back(replacement);
    }
    for (const IR::Declaration* local : control->controlLocals) locals.push_back(local);
    control->controlLocals = locals;
    return control;
}

FindRepeatedActionUses::FindRepeatedActionUses(RepeatedActionReplacements* repl) : repl(repl) {
    setName("FindRepeatedActionUses");
}

Visitor::profile_t FindRepeatedActionUses::init_apply(const IR::Node* node) {
    auto result = Inspector::init_apply(node);
    node->apply(nameGen);
    return result;
}

bool FindRepeatedActionUses::preorder(const IR::PathExpression* use) {
    const auto* action = getDeclaration(use->path, true)->to<IR::P4Action>();
    if (action == nullptr) return false;
    if (findContext<IR::P4Control>() == nullptr) return false;
    // The enclosing table is tried first, because an action in its list may itself be written as a
    // call, and all mentions within one table must lead to the same copy.
    const IR::Node* user = findContext<IR::P4Table>();
    if (user == nullptr) user = findContext<IR::MethodCallExpression>();
    if (user == nullptr) {
        const auto* sw = findContext<IR::SwitchStatement>();
        if (sw == nullptr)
            INTERNAL_BUG("%1%: action not within a table, method call or switch statement", use);
        // The labels of a switch on a table's action share the table's copy.
        const auto* mem = sw->expression->to<IR::Member>();
        INTERNAL_CHECK(mem != nullptr, "Null mem");
        if (mem->member.name != IR::Type_Table::action_run.name)
            INTERNAL_BUG("%1%: unexpected expression", mem);
        // For switch (t.apply().action_run), mem is the action_run member, mce the call t.apply(),
        // method its apply member and tablePath the path t.
        const auto* mce = mem->expr->to<IR::MethodCallExpression>();
        INTERNAL_CHECK(mce != nullptr, "Null mce");
        const auto* method = mce->method->to<IR::Member>();
        if (method == nullptr) INTERNAL_BUG("Unexpected method %1%", mce->method);
        const auto* tablePath = method->expr->to<IR::PathExpression>();
        if (tablePath == nullptr) INTERNAL_BUG("Unexpected table %1%", method->expr);
        const auto* table = getDeclaration(tablePath->path, true)->to<IR::P4Table>();
        if (table == nullptr) INTERNAL_BUG("%1%: expected a table", tablePath);
        // This is the same node that findContext gives for a use inside the table, so label and
        // table meet on one key.
        user = table;
    }
    LOG1(IR::dbp(use) << " used by " << IR::dbp(user));
    const auto* replacement = repl->getCloneForUser(action, user);
    // A table that names an action in both its actions and its default_action gets one copy; a
    // second table naming it gets another.
    if (replacement == nullptr) {
        cstring newName = nameGen.newName(action->name.name.string_view());
        replacement = copyAction(action, newName);
        repl->addCloneForUser(action, user, replacement);
    }
    // Recorded even when the copy existed already, because the rewriting pass looks up each use
    // and not its user.
    repl->setCloneOfUse(use, replacement);
    return false;
}

DuplicateActions::DuplicateActions(RepeatedActionReplacements* repl) : repl(repl) {
    setName("DuplicateActions");
    visitSharedOnce = false;
}

const IR::Node* DuplicateActions::postorder(IR::PathExpression* use) {
    const auto* orig = getOriginal<IR::PathExpression>();
    auto it = repl->cloneOfUse.find(orig);
    if (it == repl->cloneOfUse.end()) return use;
    LOG1("Rewriting " << IR::dbp(use) << " to " << IR::dbp(it->second));
    return renamedUse(use, it->second);
}

const IR::Node* DuplicateActions::postorder(IR::P4Control* control) {
    // The walk changes no local's place: the originals pair up by index.
    const auto& originals = getOriginal<IR::P4Control>()->controlLocals;
    bool changed = false;
    IR::IndexedVector<IR::Declaration> locals;
    for (size_t i = 0; i < control->controlLocals.size(); i++) {
        const IR::Declaration* local = control->controlLocals[i];
        INTERNAL_CHECK(local != nullptr, "Null a");
        locals.push_back(local);
        // The key is the action as the find pass saw it; the entry in the new list can be a
        // changed node if a use in its body was rewritten.
        const auto* action = i < originals.size() ? originals[i]->to<IR::P4Action>() : nullptr;
        if (action == nullptr) continue;
        auto found = repl->clonesByAction.find(action);
        if (found == repl->clonesByAction.end() || found->second == nullptr) continue;
        for (const auto& [user, replacement] : *found->second) {
            LOG1("Adding " << IR::dbp(replacement));
            // Placed right behind the original, a copy stands before the locals that use it, just
            // as the original did.
            locals.push_back(replacement);
            changed = true;
        }
    }
    if (changed) control->controlLocals = locals;
    return control;
}

LocalizeAllActions::LocalizeAllActions(const RemoveUnusedPolicy& policy) {
    // Tagging has to come before any copying, as copyAction takes over the annotations it finds.
    // Both replacement tables are members of this pass manager, so they live as long as the passes
    // that point to them.
    addPasses({
        new TagGlobalActions(),
        new PassRepeated({new FindGlobalActionUses(&globalReplacements),
                          new LocalizeActions(&globalReplacements)}),
        new FindRepeatedActionUses(&repeatedReplacements),
        new DuplicateActions(&repeatedReplacements),
        new RemoveAllUnusedDeclarations(policy),
    });
    setName("LocalizeAllActions");
}

}  // namespace P4
