/*
 * Fills a ProgramStructure while the IR is walked: each postorder handler takes one kind of node
 * and records facts keyed by nodes, except match kinds, which are kept by name. New error codes
 * build on those already in the structure, so error declarations that belong together must share
 * one structure.
 */
#include "backends/common/discoverStructure.h"

#include <algorithm>
#include <iterator>

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

void DiscoverStructure::postorder(const IR::ParameterList *parameters) {
    // Asked once, since the whole list lies either inside one action or outside any.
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
    // The targets number the core errors 0-6 in this order themselves, and a
    // program's own errors after them, wherever each is declared.
    static const char *const coreErrors[] = {
        "NoError",        "PacketTooShort", "NoMatch",
        "StackOutOfBounds", "HeaderTooShort", "ParserTimeout", "ParserInvalidArgument"};
    constexpr unsigned firstOwnCode = std::size(coreErrors);
    unsigned nextOwnCode = firstOwnCode;
    // Continues after the codes of an earlier declaration: with NoError at 0 and one own error at
    // 7, the next own error gets 8. Core codes alone yield at most 6 + 1 = 7, so the start stays
    // at 7.
    for (const auto &entry : structure->errorCodes)
        nextOwnCode = std::max(nextOwnCode, entry.second + 1);
    for (const auto *member : errors->members) {
        if (structure->errorCodes.count(member) != 0) INTERNAL_BUG("Duplicate error");
        const auto *core = std::find(std::begin(coreErrors), std::end(coreErrors),
                                     member->getName().name);
        unsigned code = core != std::end(coreErrors)
                            ? static_cast<unsigned>(core - std::begin(coreErrors))
                            : nextOwnCode++;
        structure->errorCodes.emplace(member, code);
    }
}

void DiscoverStructure::postorder(const IR::Declaration_MatchKind *kinds) {
    for (const auto *member : kinds->members) structure->matchKinds.insert(member->name.name);
}

}  // namespace P4
