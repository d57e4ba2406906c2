/*
 * Removes casts whose operand already has the destination type, in two passes over one shared type
 * map. Type checking fills the map and the transform then reads it, so their order matters.
 */
#include "frontends/p4/uselessCasts.h"

#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/log.h"

namespace P4 {

const IR::Node* RemoveUselessCasts::postorder(IR::Cast* cast) {
    // The map describes the original nodes; the result keeps this walk's work.
    const auto* original = getOriginal<IR::Cast>();
    const IR::Type* operandType = typeMap->getType(original->expr, true);
    const IR::Type* castType = typeMap->getTypeType(original->destType, true);
    // Without a type for both sides nothing proves the cast useless, so it stays.
    if (operandType == nullptr || castType == nullptr) return cast;
    if (!typeMap->equivalent(operandType, castType)) return cast;
    LOG3("Eliminating cast " << IR::dbp(cast));
    return cast->expr;
}

UselessCasts::UselessCasts(TypeMap* typeMap) {
    setName("UselessCasts");
    addPasses({new TypeChecking(nullptr, typeMap), new RemoveUselessCasts(typeMap)});
}

}  // namespace P4
