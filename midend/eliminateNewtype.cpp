/*
 * Turns newtypes into typedefs and drops casts to them, relying on a type map that is filled by
 * type checking beforehand and cleared afterwards.
 */
#include "midend/eliminateNewtype.h"

#include "lib/log.h"

namespace P4 {

const IR::Node *DoReplaceNewtype::postorder(IR::Cast *cast) {
    // The type map is keyed by nodes of the input tree, and the copy's children may already be
    // rewritten, so the original's destination is looked up.
    const auto *original = getOriginal<IR::Cast>();
    const IR::Type *destination = typeMap->getTypeType(original->destType, true);
    if (destination == nullptr || !destination->is<IR::Type_Newtype>()) return cast;
    LOG2("Removing cast" << IR::dbp(cast));
    return cast->expr;
}

const IR::Node *DoReplaceNewtype::postorder(IR::Type_Newtype *type) {
    return new IR::Type_Typedef(type->srcInfo, type->name, type->type);
}

EliminateNewtype::EliminateNewtype(TypeMap *typeMap, TypeChecking *typeChecking) {
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoReplaceNewtype(typeMap), new ClearTypeMap(typeMap)});
    setName("EliminateNewtype");
}

}  // namespace P4
