#include "frontends/p4/enumInstance.h"

#include "lib/exceptions.h"

namespace P4 {

EnumInstance* EnumInstance::resolve(const IR::Expression* expression, const TypeMap* typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    const auto* member = expression->to<IR::Member>();
    if (member == nullptr) return nullptr;
    // Only a member of the type itself names an enumerator, never one of a
    // variable or field.
    if (!member->expr->is<IR::TypeNameExpression>()) return nullptr;
    const IR::Type* type = typeMap->getType(expression, true);
    if (const auto* et = type->to<IR::Type_Enum>())
        return new SimpleEnumInstance(et, member->member, typeMap);
    if (const auto* set = type->to<IR::Type_SerEnum>()) {
        const IR::IDeclaration* decl = set->getDeclByName(member->member.name);
        INTERNAL_CHECK_NULL(decl);
        const auto* sem = decl->to<IR::SerEnumMember>();
        INTERNAL_CHECK_NULL(sem);
        return new SerEnumInstance(set, member->member, sem->value, typeMap);
    }
    return nullptr;
}

}  // namespace P4
