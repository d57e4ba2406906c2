#include "frontends/p4/duplicateActionControlPlaneNameCheck.h"

#include <string>

#include "frontends/p4/sharedInstanceNames.h"
#include "ir/annotations.h"
#include "lib/error.h"

namespace P4 {

void DuplicateActionControlPlaneNameCheck::checkForDuplicateName(cstring name,
                                                                 const IR::Node* node) {
    auto [it, inserted] = firstActionByName.emplace(name, node);
    if (inserted) return;
    cstring shown = name.startsWith(".") ? cstring(name.string_view().substr(1)) : name;
    if (SharedInstanceNames::report(node->srcInfo, "action", shown)) return;
    const auto* first = it->second->to<IR::P4Action>();
    const auto* second = node->to<IR::P4Action>();
    if (first != nullptr && second != nullptr && sameForControlPlane(first, second)) return;
    error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", node,
          it->second);
}

namespace {

/// The annotations other than the name annotation agree.
bool sameAnnotations(const IR::Vector<IR::Annotation>& first,
                     const IR::Vector<IR::Annotation>& second) {
    return IR::Annotations::withoutNameAnnotation(first).equiv(
        IR::Annotations::withoutNameAnnotation(second));
}

}  // namespace

bool DuplicateActionControlPlaneNameCheck::sameForControlPlane(const IR::P4Action* first,
                                                               const IR::P4Action* second) {
    // Only copies that both give the name as a global one: an action known
    // by its declared or a relative name conflicts with any other.
    for (const IR::P4Action* action : {first, second})
        if (!action->externalName().startsWith(".")) return false;
    if (!sameAnnotations(first->annotations, second->annotations)) return false;
    // Parameters are compared by what the control plane sees of them: the
    // front end may have renamed one copy's parameters apart.
    const auto& firstParameters = first->parameters->parameters;
    const auto& secondParameters = second->parameters->parameters;
    if (firstParameters.size() != secondParameters.size()) return false;
    for (size_t i = 0; i < firstParameters.size(); ++i) {
        const IR::Parameter* a = firstParameters.at(i);
        const IR::Parameter* b = secondParameters.at(i);
        if (a->controlPlaneName() != b->controlPlaneName() || a->direction != b->direction ||
            !a->type->equiv(*b->type) || !sameAnnotations(a->annotations, b->annotations))
            return false;
    }
    return true;
}

const IR::Node* DuplicateActionControlPlaneNameCheck::preorder(IR::P4Table* table) {
    prune();
    const IR::ActionList* actions = table->getActionList();
    if (actions == nullptr) return table;
    std::unordered_map<cstring, const IR::P4Action*> listed;
    for (const IR::ActionListElement* element : actions->actionList) {
        const IR::Path* path = element->getPath();
        const std::pair<cstring, const IR::P4Action*>* found = nullptr;
        if (!path->absolute) {
            auto local = controlActions.find(path->name.name);
            if (local != controlActions.end()) found = &local->second;
        }
        if (found == nullptr) {
            auto global = topLevelActions.find(path->name.name);
            if (global == topLevelActions.end()) continue;
            found = &global->second;
        }
        auto [cpName, action] = *found;
        auto [earlier, fresh] = listed.emplace(cpName, action);
        if (fresh || earlier->second == action) continue;
        // Two copies in one table: the control plane could not choose one.
        const IR::P4Action* later = action;
        const IR::P4Action* former = earlier->second;
        if (later->srcInfo < former->srcInfo) std::swap(later, former);
        error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", later,
              former);
    }
    return table;
}

const IR::Node* DuplicateActionControlPlaneNameCheck::postorder(IR::P4Action* action) {
    cstring local = getName(action);
    for (const IR::Annotation* a : action->annotations)
        if (a->name.name == IR::Annotation::nameAnnotation) {
            local = a->getExpr(0)->checkedTo<IR::StringLiteral>()->value;
            break;
        }
    // An action inside a control without a name annotation is known by its
    // declared name, relative to the controls around it.
    std::string name;
    if (!local.startsWith(".")) {
        name = ".";
        for (cstring enclosing : enclosingNames) name += enclosing.string() + ".";
    }
    name += local.string();
    auto& declared = enclosingNames.empty() ? topLevelActions : controlActions;
    declared[getName(action)] = {cstring(name), action};
    checkForDuplicateName(cstring(name), action);
    return action;
}

}  // namespace P4
