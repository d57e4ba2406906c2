/*
 * Finds the instance that a table's implementation property names and judges whether another table
 * may use it too. The search takes the first of two property names that the table declares. The
 * sharing test then compares instance names among the control's tables, after answering true at
 * once for an instance the control does not declare itself.
 */
#include "midend/tableImplementation.h"

namespace P4 {

const IR::PathExpression* implementationInstance(const IR::P4Table* table) {
    for (const char* name : {"pna_implementation", "implementation"}) {
        const auto* property = table->properties->getDeclByName(cstring(name));
        const auto* declared = property ? property->to<IR::Property>() : nullptr;
        if (declared == nullptr) continue;
        const auto* value = declared->value->to<IR::ExpressionValue>();
        // A declared pna_implementation settles the answer: if its value is no path, the result is
        // null and implementation is not tried.
        return value ? value->expression->to<IR::PathExpression>() : nullptr;
    }
    return nullptr;
}

bool implementationMayBeShared(const IR::P4Table* table, const IR::P4Control* control) {
    const auto* instance = implementationInstance(table);
    if (instance == nullptr || control == nullptr) return false;
    const cstring name = instance->path->name.name;
    if (instance->path->absolute || control->controlLocals.getDeclaration(name) == nullptr)
        return true;
    for (const auto* local : control->controlLocals) {
        const auto* other = local->to<IR::P4Table>();
        if (other == nullptr || other->name.name == table->name.name) continue;
        const auto* otherInstance = implementationInstance(other);
        if (otherInstance != nullptr && otherInstance->path->name.name == name) return true;
    }
    return false;
}

}  // namespace P4
