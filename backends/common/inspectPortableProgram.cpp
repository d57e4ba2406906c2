/*
 * Holds the maps and the structure for the passes derived from it, and gives them a test for
 * structs that contain headers.
 */
#include "backends/common/inspectPortableProgram.h"

#include "lib/exceptions.h"

namespace P4 {

InspectPortableProgram::InspectPortableProgram(ReferenceMap *refMap, TypeMap *typeMap,
                                               PortableProgramStructure *structure)
    : refMap(refMap), typeMap(typeMap), structure(structure) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

bool InspectPortableProgram::isHeaders(const IR::Type_StructLike *type) const {
    bool result = false;
    // One matching field is enough, and an array counts whatever its element type; a struct
    // without fields gives false.
    for (const auto *field : type->fields)
        if (field->type->is<IR::Type_Header>() || field->type->is<IR::Type_Array>()) result = true;
    return result;
}

}  // namespace P4
