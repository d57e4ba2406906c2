/*
 * Ties a map to the program node it describes. The comparison is by pointer, so an equal but
 * rebuilt tree counts as changed.
 */
#include "frontends/common/resolveReferences/programMap.h"

#include "lib/log.h"

namespace P4 {

bool ProgramMap::checkMap(const IR::Node* node) const {
    if (node == program) {
        LOG2(mapKind << " is up-to-date");
        return true;
    }
    LOG2("Program has changed from " << IR::dbp(program) << " to " << IR::dbp(node));
    return false;
}

void ProgramMap::updateMap(const IR::Node* node) {
    program = node;
    LOG2(mapKind << " updated to " << IR::dbp(node));
}

}  // namespace P4
