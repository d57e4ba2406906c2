#include "midend/simplifySelectList.h"

#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

SubstituteStructures::SubstituteStructures(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("SubstituteStructures");
}

void SubstituteStructures::explode(const IR::Expression* expression, const IR::Type* type,
                                   IR::Vector<IR::Expression>* output) {
    if (const auto* st = type->to<IR::Type_Struct>()) {
        // A struct value written out (a constant's folded value, say) gives
        // its components: a member access of it would be no constant label.
        const auto* value = expression->to<IR::StructExpression>();
        for (const auto* field : st->fields) {
            const IR::Expression* leaf = nullptr;
            if (value != nullptr) {
                const auto* component = value->components.getDeclaration<IR::NamedExpression>(
                    field->name.name);
                if (component == nullptr) INTERNAL_BUG("%1%: no field %2%", value, field->name);
                leaf = component->expression;
            } else {
                leaf = new IR::Member(expression, field->name);
            }
            explode(leaf, typeMap->getTypeType(field->type, true), output);
        }
        return;
    }
    if (type->is<IR::Type_StructLike>() || type->is<IR::Type_Array>())
        INTERNAL_BUG("%1%: unexpected type", type);
    output->push_back(expression);
}

namespace {

/// Whether the node being visited lies in a select expression. A select
/// expression holds no statement, so the search stops at the first one
/// instead of walking deep statement nesting to the root.
bool inSelectExpression(const Visitor_Context* c) {
    for (c = c != nullptr ? c->parent : nullptr; c != nullptr; c = c->parent) {
        if (c->node == nullptr) continue;
        if (c->node->is<IR::SelectExpression>()) return true;
        if (c->node->is<IR::Statement>()) return false;
    }
    return false;
}

}  // namespace

const IR::Expression* SubstituteStructures::leaves(const IR::Expression* expression) {
    if (!inSelectExpression(getChildContext())) return expression;
    const IR::Type* type = typeMap->getType(getOriginal(), true);
    if (!type->is<IR::Type_Struct>()) return expression;
    auto* components = new IR::Vector<IR::Expression>();
    explode(expression, type, components);
    auto* result = new IR::ListExpression(expression->srcInfo, *components);
    LOG3("Replacing " << expression << " with " << result);
    return result;
}

const IR::Node* SubstituteStructures::postorder(IR::PathExpression* expression) {
    if (getContext() != nullptr && getContext()->node->is<IR::Member>()) return expression;
    return leaves(expression);
}

const IR::Node* SubstituteStructures::preorder(IR::StructExpression* expression) {
    // The leaves are scalars: nothing in them is left to replace.
    prune();
    // A struct value is only ever a whole keyset, matched against the
    // whole select list; elsewhere (the base of a member access in a key,
    // say) it is left alone.
    if (getContext() == nullptr || !getContext()->node->is<IR::SelectCase>()) return expression;
    return leaves(expression);
}

void UnnestSelectList::flatten(const IR::Expression* expression,
                               IR::Vector<IR::Expression>* output) {
    if (const auto* list = expression->to<IR::ListExpression>()) {
        listShape += "[";
        for (const auto* component : list->components) flatten(component, output);
        listShape += "]";
        return;
    }
    output->push_back(expression);
    listShape += "_";
}

void UnnestSelectList::flatten(const IR::Expression* expression, unsigned int* position,
                               IR::Vector<IR::Expression>* output) {
    auto current = [&]() { return *position < listShape.size() ? listShape[*position] : '\0'; };
    auto shown = [&]() { return current() == '\0' ? std::string() : std::string(1, current()); };
    if (const auto* list = expression->to<IR::ListExpression>()) {
        if (current() != '[') INTERNAL_BUG("%1%: expected [, got %2%", *position, shown());
        ++*position;
        for (const auto* component : list->components) flatten(component, position, output);
        if (current() != ']') INTERNAL_BUG("%1%: expected ], got %2%", *position, shown());
        ++*position;
        return;
    }
    if (expression->is<IR::DefaultExpression>()) {
        if (current() == '_') {
            output->push_back(new IR::DefaultExpression(expression->srcInfo));
            ++*position;
            return;
        }
        if (current() == '[') {
            int depth = 0;
            do {
                char c = current();
                if (c == '\0') break;
                if (c == '[') ++depth;
                else if (c == ']') --depth;
                else output->push_back(new IR::DefaultExpression(expression->srcInfo));
                ++*position;
            } while (depth > 0);
            return;
        }
        // A keyset with more elements than its keys: as for other elements.
    }
    if (current() != '_') INTERNAL_BUG("%1%: expected _, got %2%", *position, shown());
    output->push_back(expression);
    ++*position;
}

const IR::Node* UnnestSelectList::preorder(IR::SelectExpression* expression) {
    listShape.clear();
    IR::Vector<IR::Expression> keys;
    flatten(expression->select, &keys);
    expression->select = new IR::ListExpression(expression->select->srcInfo, keys);
    LOG3("Flattened select list to " << expression->select << ": " << listShape);
    IR::Vector<IR::SelectCase> cases;
    for (const auto* selectCase : expression->selectCases) {
        if (const auto* keyset = selectCase->keyset->to<IR::ListExpression>()) {
            unsigned int position = 0;
            IR::Vector<IR::Expression> elements;
            flatten(keyset, &position, &elements);
            const auto* newKeyset = new IR::ListExpression(keyset->srcInfo, elements);
            selectCase = new IR::SelectCase(selectCase->srcInfo, newKeyset, selectCase->state);
            LOG3("Flattened select case to " << newKeyset);
        }
        cases.push_back(selectCase);
    }
    expression->selectCases = cases;
    return expression;
}

}  // namespace P4
