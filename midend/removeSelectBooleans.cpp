#include "midend/removeSelectBooleans.h"

#include "lib/exceptions.h"

namespace P4 {

DoRemoveSelectBooleans::DoRemoveSelectBooleans(const TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoRemoveSelectBooleans");
}

const IR::Expression* DoRemoveSelectBooleans::addToplevelCasts(const IR::Expression* expression) {
    auto cast = [this](const IR::Expression* e) -> const IR::Expression* {
        // The expression is looked up as the walk found it.
        if (!typeMap->getType(e, true)->is<IR::Type_Boolean>()) return e;
        return new IR::Cast(Util::SourceInfo(), IR::Type_Bits::get(1, false), e);
    };
    if (const auto* list = expression->to<IR::ListExpression>()) {
        IR::Vector<IR::Expression> components;
        bool changed = false;
        for (const auto* component : list->components) {
            const auto* result = cast(component);
            changed |= result != component;
            components.push_back(result);
        }
        if (!changed) return list;
        return new IR::ListExpression(list->srcInfo, components);
    }
    return cast(expression);
}

const IR::Node* DoRemoveSelectBooleans::postorder(IR::SelectExpression* expression) {
    expression->select = addToplevelCasts(expression->select)->checkedTo<IR::ListExpression>();
    return expression;
}

const IR::Node* DoRemoveSelectBooleans::postorder(IR::SelectCase* selectCase) {
    selectCase->keyset = addToplevelCasts(selectCase->keyset);
    return selectCase;
}

}  // namespace P4
