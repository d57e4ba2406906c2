#include "midend/fillEnumMap.h"

namespace P4 {

FillEnumMap::FillEnumMap(const ChooseEnumRepresentation *policy, TypeMap *typeMap)
    : EnumMapFiller(policy, typeMap) {
    setName("FillEnumMap");
}

const IR::Node *FillEnumMap::preorder(IR::Type_Enum *type) {
    if (type->srcInfo.getFilename().find("v1model") != nullptr) return type;
    // The policy that lowered the enums decides again, so that the map is
    // the one the lowering made: an enum it kept as it was has no entry.
    if (!policy->convert(type)) return type;
    record(type, policy->enumSize(type->members.size()));
    return type;
}

}  // namespace P4
