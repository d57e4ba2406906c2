/*
 * Turns the booleans that parser selects match on into one-bit values, changing keys, labels and
 * value sets together so that their types still agree. Keys and keysets go through
 * addToplevelCasts. Value sets have their element type rewritten instead, and a struct copied for
 * that is kept in bitStructs until the program node, visited after everything in it, puts the copy
 * among the declarations. The type map must have been filled for the tree being walked, as lookups
 * go by node.
 */
#include "midend/removeSelectBooleans.h"

#include "lib/exceptions.h"

namespace P4 {

DoRemoveSelectBooleans::DoRemoveSelectBooleans(const TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoRemoveSelectBooleans");
}

Visitor::profile_t DoRemoveSelectBooleans::init_apply(const IR::Node* root) {
    auto result = SelectTransform::init_apply(root);
    // The generator has to see the whole program before the first newName call, or the name of a
    // copy could clash with one in use.
    root->apply(nameGen);
    // The keys are type nodes of one program, so entries from an earlier run must not carry over.
    bitStructs.clear();
    return result;
}

// Casts the expression itself or, for a list, its direct components: with a boolean `b` and a
// `bit<8>` `x`, `(b, x)` becomes `((bit<1>)b, x)`. A list nested in a component stays as it is,
// since its own type is not boolean.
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
    // A list comes back from addToplevelCasts as a list, cast or not, so the checked conversion
    // holds.
    expression->select = addToplevelCasts(expression->select)->checkedTo<IR::ListExpression>();
    return expression;
}

const IR::Node* DoRemoveSelectBooleans::postorder(IR::SelectCase* selectCase) {
    selectCase->keyset = addToplevelCasts(selectCase->keyset);
    return selectCase;
}

const IR::Node* DoRemoveSelectBooleans::postorder(IR::P4ValueSet* valueSet) {
    // The element type may be written as a name; the tests below need the type it stands for.
    const auto* type = typeMap->getTypeType(valueSet->elementType, true);
    if (type->is<IR::Type_Boolean>()) {
        valueSet->elementType = IR::Type_Bits::get(1, false);
        return valueSet;
    }
    // A tuple's components are its keys: each boolean one is a bit.
    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        IR::Vector<IR::Type> components;
        bool changed = false;
        for (const auto* component : tuple->components) {
            if (component->is<IR::Type_Boolean>()) {
                components.push_back(IR::Type_Bits::get(1, false));
                changed = true;
            } else {
                components.push_back(component->getP4Type());
            }
        }
        if (changed) valueSet->elementType = new IR::Type_Tuple(tuple->srcInfo, components);
        return valueSet;
    }
    const auto* strct = type->to<IR::Type_Struct>();
    if (strct == nullptr) return valueSet;
    auto found = bitStructs.find(strct);
    if (found == bitStructs.end()) {
        IR::IndexedVector<IR::StructField> fields;
        bool changed = false;
        for (const auto* field : strct->fields) {
            if (!typeMap->getTypeType(field->type, true)->is<IR::Type_Boolean>()) {
                fields.push_back(field);
                continue;
            }
            fields.push_back(new IR::StructField(field->srcInfo, field->name, field->annotations,
                                                 IR::Type_Bits::get(1, false)));
            changed = true;
        }
        // A null copy records that the struct has no boolean field. Later value sets of the same
        // struct then skip the scan, and a struct used by several value sets is copied once.
        const IR::Type_Struct* copy = nullptr;
        if (changed) {
            cstring name = nameGen.newName(strct->name.name.string());
            copy = new IR::Type_Struct(strct->srcInfo, IR::ID(strct->name.srcInfo, name),
                                       strct->annotations, fields);
        }
        found = bitStructs.emplace(strct, copy).first;
    }
    // With `struct S { bool a; bit<8> b; }`, the value set now names the copy, whose `a` is
    // `bit<1>` and whose `b` is unchanged. S itself is not modified, so its other uses keep the
    // boolean.
    if (found->second != nullptr)
        valueSet->elementType = new IR::Type_Name(valueSet->elementType->srcInfo,
                                                  new IR::Path(found->second->name));
    return valueSet;
}

const IR::Node* DoRemoveSelectBooleans::postorder(IR::P4Program* program) {
    if (bitStructs.empty()) return program;
    IR::Vector<IR::Node> objects;
    for (const auto* object : program->objects) {
        objects.push_back(object);
        const auto* declaration = object->to<IR::Type_Struct>();
        if (declaration == nullptr) continue;
        // Matching by name finds the declaration even if the type map holds another node for the
        // struct. The outer loop makes the copies follow program order rather than the pointer
        // order of the map.
        for (const auto& [original, copy] : bitStructs)
            if (copy != nullptr && original->name == declaration->name) objects.push_back(copy);
    }
    program->objects = objects;
    return program;
}

}  // namespace P4
