/*
 * Stores and checks the two map pointers, leaving the index's containers empty for the passes to
 * fill.
 */
#include "backends/common/portableProgramStructure.h"

#include "lib/exceptions.h"

namespace P4 {

PortableProgramStructure::PortableProgramStructure(ReferenceMap *refMap, TypeMap *typeMap)
    : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

}  // namespace P4
