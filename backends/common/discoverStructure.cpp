#include "backends/common/discoverStructure.h"

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

void DiscoverStructure::postorder(const IR::ParameterList *parameters) {
    bool inAction = findContext<IR::P4Action>() != nullptr;
    unsigned position = 0;
    for (const auto *parameter : parameters->parameters) {
        structure->parameterIndex.emplace(parameter, position++);
        if (!inAction) structure->nonActionParameters.emplace(parameter);
    }
}

void DiscoverStructure::postorder(const IR::P4Action *action) {
    LOG2("discovered action " << action);
    structure->actions.emplace(action, findContext<IR::P4Control>());
}

void DiscoverStructure::postorder(const IR::Type_Error *errors) {
    for (const auto *member : errors->members) {
        if (structure->errorCodes.count(member) != 0) INTERNAL_BUG("Duplicate error");
        unsigned code = structure->errorCodes.size();
        structure->errorCodes.emplace(member, code);
    }
}

void DiscoverStructure::postorder(const IR::Declaration_MatchKind *kinds) {
    for (const auto *member : kinds->members) structure->matchKinds.insert(member->name.name);
}

}  // namespace P4
