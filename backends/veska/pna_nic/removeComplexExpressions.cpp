/*
 * Decides which parts of the data argument picked out by summedData are read in place and which
 * are copied to a temporary first. Control enters at simplifyArgument, which sends that argument
 * to simplifyData and leaves the others to the base class. A struct expression is then handled
 * component by component with keptWhole, while a scalar written alone is tested with namesField.
 * Both tests consult the type map, and an unknown type never makes a component stay whole.
 */
#include "backends/veska/pna_nic/removeComplexExpressions.h"

#include "backends/veska/common/helpers.h"
#include "backends/veska/pna_nic/midend.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sideEffects.h"

namespace P4::VESKA {

// Walks from the outermost member or index down to the root. `hdr.ipv4.ttl` ends at the path `hdr`
// and so names a field even when `hdr` is a parameter; the parameter test applies to a bare path
// only.
bool PnaRemoveComplexExpressions::namesField(const IR::Expression *expression) {
    if (const auto *path = expression->to<IR::PathExpression>()) {
        // A parameter read whole is an action's: a value of the call.
        const auto *declaration = getDeclaration(path->path, false);
        return declaration != nullptr && !declaration->is<IR::Parameter>();
    }
    while (true) {
        if (const auto *member = expression->to<IR::Member>()) {
            // `last` and the like of a stack are computed when the packet is seen.
            const auto *base = typeMap->getType(member->expr, false);
            if (base == nullptr || base->is<IR::Type_Array>()) return false;
            expression = member->expr;
        } else if (const auto *element = expression->to<IR::ArrayIndex>()) {
            // `stack[1].f` is a fixed field, while `stack[i].f` depends on a run-time index and
            // counts as a computed value.
            if (!element->right->is<IR::Constant>()) return false;
            expression = element->left;
        } else {
            return expression->is<IR::PathExpression>();
        }
    }
}

bool PnaRemoveComplexExpressions::keptWhole(const IR::Expression *expression) const {
    if (!isPlainRead(expression) || expression->is<IR::Literal>()) return false;
    const auto *type = typeMap->getType(expression, false);
    const auto *structure = type != nullptr ? type->to<IR::Type_Struct>() : nullptr;
    if (structure == nullptr) return false;
    // One field of another or unknown type is enough. A struct with only bit and boolean fields,
    // or with none, gives false.
    for (const auto *field : structure->fields) {
        const auto *fieldType = typeMap->getType(field, false);
        if (fieldType == nullptr ||
            !(fieldType->is<IR::Type_Bits>() || fieldType->is<IR::Type_Boolean>()))
            return true;
    }
    return false;
}

const IR::Expression *PnaRemoveComplexExpressions::simplifyData(const IR::Expression *data) {
    if (const auto *structure = data->to<IR::StructExpression>()) {
        IR::IndexedVector<IR::NamedExpression> fields;
        bool changed = false;
        for (const auto *field : structure->components) {
            const auto *value = keptWhole(field->expression)
                                    ? field->expression
                                    : simplifyExpression(field->expression, true);
            // The same pointer back means nothing was rewritten; if that holds for all components,
            // the original node is returned.
            if (value != field->expression) {
                changed = true;
                field = new IR::NamedExpression(field->srcInfo, field->name, value);
            }
            fields.push_back(field);
        }
        if (!changed) return data;
        return new IR::StructExpression(structure->srcInfo, structure->structType,
                                        structure->structType, fields);
    }
    const auto *type = typeMap->getType(data, false);
    bool scalar = type != nullptr && (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>());
    if (scalar && !namesField(data)) return createTemporary(data);
    return simplifyExpression(data, false);
}

const IR::Expression *PnaRemoveComplexExpressions::simplifyArgument(
    const MethodInstance *instance, const IR::Argument *argument) {
    // Compared by address, so another argument with an equal expression still takes the base
    // class's path.
    if (argument == summedData(instance)) return simplifyData(argument->expression);
    return P4::RemoveComplexExpressions::simplifyArgument(instance, argument);
}

bool PnaRemoveComplexExpressions::selectKeyReadAsIs(const IR::Expression *key) const {
    return isUnionStackLastBoolKey(key, typeMap);
}

}  // namespace P4::VESKA
