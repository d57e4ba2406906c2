/*
 * Expands the dots of initializers into default values, working bottom-up over a type-checked
 * program. Dots that stand alone are replaced in their own handler; dots that end a list, a struct
 * initializer or a header stack are left in place there and expanded when the enclosing expression
 * is reached, which splices the missing values in after the written ones. Both ways go through one
 * helper that reads the bindings of the type map, so the type check has to run first on the same
 * tree.
 */
#include "frontends/p4/defaultValues.h"

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "ir/ir_utils.h"
#include "lib/exceptions.h"

namespace P4 {

// Null means that no value could be made; the handlers then return their node with the dots still
// in it. The expression supplies the position for the message and for the new value.
const IR::Expression* DoDefaultValues::defaultValue(const IR::Expression* expression,
                                                    const IR::Type* type) {
    if (const auto* any = type->to<IR::Type_Any>()) {
        type = typeMap->getBindings()->lookup(any);
        if (type == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: could not find default value", expression);
            return nullptr;
        }
        // The dots of an argument take the type of the callee's parameter,
        // which may hold the callee's type variables: the call binds them.
        TypeVariableSubstitutionVisitor substitution(typeMap->getBindings());
        type = substitution.substitute(type)->checkedTo<IR::Type>();
    }
    return IR::getDefaultValue(type, expression->srcInfo, false);
}

const IR::Node* DoDefaultValues::postorder(IR::Dots* dots) {
    const IR::Node* parent = getContext()->node;
    // The expression holding the dots fills in the rest, and reports there.
    if (parent->is<IR::ListExpression>() || parent->is<IR::HeaderStackExpression>() ||
        parent->is<IR::NamedDots>())
        return dots;
    // The type map is keyed by node and the handler is given a clone, so the lookup goes through
    // the original.
    const IR::Type* type = typeMap->getType(getOriginal(), true);
    const IR::Expression* value = defaultValue(dots, type);
    if (value == nullptr) return dots;
    typeMap->setType(value, type);
    return value;
}

const IR::Node* DoDefaultValues::postorder(IR::ListExpression* list) {
    if (list->components.empty() || !list->components.back()->is<IR::Dots>()) return list;
    IR::Vector<IR::Expression> components;
    // Copies all but the last component, the dots: with three components, 0 and 1 are copied.
    for (size_t i = 0; i + 1 < list->components.size(); i++)
        components.push_back(list->components.at(i));
    const auto* dots = getOriginal<IR::ListExpression>()->components.back();
    // The type of the dots has to cover the missing tail alone, because every component of the
    // value is appended below: for `{1, ...}` as a three-field tuple the value brings two
    // components.
    const IR::Expression* value = defaultValue(list, typeMap->getType(dots, true));
    if (value == nullptr) return list;
    // A list compared with a struct or a header (`m.s == {1, ...}`) keeps
    // its struct type for the rest: the fields' values go on the list.
    if (const auto* fields = value->to<IR::StructExpression>()) {
        for (const auto* c : fields->components) components.push_back(c->expression);
        return new IR::ListExpression(list->srcInfo, components);
    }
    const auto* rest = value->to<IR::ListExpression>();
    INTERNAL_CHECK(rest != nullptr, "Null se");
    for (const auto* c : rest->components) components.push_back(c);
    return new IR::ListExpression(list->srcInfo, components);
}

const IR::Node* DoDefaultValues::postorder(IR::StructExpression* se) {
    if (se->components.empty() || !se->components.back()->is<IR::NamedDots>()) return se;
    IR::IndexedVector<IR::NamedExpression> components;
    for (size_t i = 0; i + 1 < se->components.size(); i++)
        components.push_back(se->components.at(i));
    const auto* dots = getOriginal<IR::StructExpression>()->components.back()->expression;
    const IR::Type* dotsType = typeMap->getType(dots, true);
    // An initializer without a type name whose dots nothing typed has given
    // its type to a type variable: binding the variable reports it, as it
    // does one without dots.
    if (se->structType == nullptr && dotsType->is<IR::Type_Any>() &&
        typeMap->getBindings()->lookup(dotsType->to<IR::Type_Any>()) == nullptr)
        return se;
    const IR::Expression* value = defaultValue(se, dotsType);
    if (value == nullptr) return se;
    const auto* rest = value->to<IR::StructExpression>();
    INTERNAL_CHECK(rest != nullptr, "Null se");
    for (const auto* c : rest->components) components.push_back(c);
    // Without a written type name the node gets the unknown type, and the absent structType is
    // passed on as null.
    const IR::Type* type = se->structType != nullptr ? se->structType : IR::Type_Unknown::get();
    return new IR::StructExpression(se->srcInfo, type, se->structType, components);
}

const IR::Node* DoDefaultValues::postorder(IR::HeaderStackExpression* hse) {
    if (hse->components.empty() || !hse->components.back()->is<IR::Dots>()) return hse;
    IR::Vector<IR::Expression> components;
    for (size_t i = 0; i + 1 < hse->components.size(); i++)
        components.push_back(hse->components.at(i));
    const auto* original = getOriginal<IR::HeaderStackExpression>();
    // The result needs the type of the whole stack; that of the dots is just for the missing
    // elements, such as three of four in `{h, ...}`.
    const auto* stack = typeMap->getType(original, true)->to<IR::Type_Array>();
    INTERNAL_CHECK(stack != nullptr, "%1%: expected a stack type", hse);
    const IR::Expression* value =
        defaultValue(hse, typeMap->getType(original->components.back(), true));
    if (value == nullptr) return hse;
    const auto* rest = value->to<IR::HeaderStackExpression>();
    INTERNAL_CHECK(rest != nullptr, "Null se");
    for (const auto* c : rest->components) components.push_back(c);
    const IR::Type* p4Type = stack->getP4Type();
    return new IR::HeaderStackExpression(hse->srcInfo, p4Type, components, p4Type);
}

DefaultValues::DefaultValues(TypeMap* typeMap) {
    setName("P4::DefaultValues");
    addPasses({new TypeChecking(nullptr, typeMap, true), new DoDefaultValues(typeMap)});
}

}  // namespace P4
