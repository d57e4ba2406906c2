/*
 * Replaces tuple types by generated structs and rewrites the expressions that relied on a value
 * being a tuple. The walk takes one top-level object at a time: tuple types met inside it go
 * through `repl`, which makes or reuses a struct, and the structs new since the previous object
 * are placed in front of it. The type conversion, the select rewrite and the index rewrite must
 * all spell field names the same way, f plus the component's position. Types are looked up for
 * nodes as they were before the walk, so the type map must be filled first.
 */
#include "midend/eliminateTuples.h"

#include "lib/log.h"
#include "frontends/common/constantAsInt.h"

namespace P4 {

// Returns `type` itself when nothing in it needs replacing, so callers detect a change by
// comparing pointers. Only structs and list types are opened; a header or a stack comes back as it
// is.
const IR::Type* ReplacementMap::convertType(const IR::Type* type) {
    auto it = replacements.find(type);
    if (it != replacements.end()) return it->second;
    // The map is keyed by node, and one tuple type written in two places gives two nodes. If they
    // share a canonical type, the second finds the struct made for the first.
    const IR::Type* canonical = typeMap->getTypeType(type, false);
    if (canonical != nullptr) {
        auto found = replacements.find(canonical);
        if (found != replacements.end()) {
            record(type, found->second);
            return found->second;
        }
    }
    if (const auto* st = type->to<IR::Type_Struct>()) {
        bool changed = false;
        IR::IndexedVector<IR::StructField> fields;
        for (const auto* field : st->fields) {
            const auto* fieldType = typeMap->getType(field, true);
            const auto* converted = convertType(fieldType);
            if (converted != fieldType) changed = true;
            fields.push_back(new IR::StructField(field->srcInfo, field->name, field->annotations,
                                                 converted->getP4Type()));
        }
        // An unchanged struct is not recorded, so getNewReplacements never hands it out as a new
        // declaration.
        if (!changed) return type;
        auto* result = new IR::Type_Struct(st->srcInfo, st->name, st->annotations, fields);
        LOG3("Converted " << IR::dbp(type) << " to " << IR::dbp(result));
        record(type, result);
        return result;
    }
    if (const auto* list = type->to<IR::Type_BaseList>()) {
        // The name is drawn before the components are converted.
        cstring name = nameGenerator->newName("tuple");
        IR::IndexedVector<IR::StructField> fields;
        size_t index = 0;
        // Recording comes after this recursion, so an inner tuple's struct enters `replacements`,
        // and is later declared, before the outer one. For tuple<bit<8>, tuple<bit<4>>> the outer
        // struct gets f0 of bit<8> and f1 naming the inner struct.
        for (const auto* component : list->components) {
            const auto* converted = convertType(component);
            fields.push_back(new IR::StructField(IR::ID(cstring("f" + std::to_string(index++))),
                                                 converted->getP4Type()));
        }
        auto* result = new IR::Type_Struct(IR::ID(name), fields);
        LOG3("Converted " << IR::dbp(type) << " to " << IR::dbp(result));
        record(type, result);
        if (canonical != nullptr) record(canonical, result);
        return result;
    }
    return type;
}

const IR::Type_Struct* ReplacementMap::getReplacement(const IR::Type_BaseList* tuple) {
    const auto* st = convertType(tuple)->to<IR::Type_Struct>();
    INTERNAL_CHECK_NULL(st);
    record(tuple, st);
    return st;
}

IR::IndexedVector<IR::Node>* ReplacementMap::getNewReplacements() {
    auto* result = new IR::IndexedVector<IR::Node>();
    // Several keys can lead to one struct, such as a tuple node and its canonical type, so
    // `inserted` tracks structs rather than types.
    for (const auto& [type, st] : replacements) {
        if (inserted.count(st) != 0) continue;
        inserted.insert(st);
        result->push_back(st);
    }
    return result->empty() ? nullptr : result;
}

DoReplaceTuples::DoReplaceTuples(TypeMap* typeMap)
    : typeMap(typeMap), repl(&nameGenerator, typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoReplaceTuples");
}

Visitor::profile_t DoReplaceTuples::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    // The generator must see the program's names before convertType draws one, or a new struct
    // could clash with an existing declaration.
    root->apply(nameGenerator);
    return result;
}

// Pruning keeps the walk out of the value set, so a tuple type written there stays a tuple.
const IR::Node* DoReplaceTuples::preorder(IR::P4ValueSet* set) {
    prune();
    return set;
}

const IR::Node* DoReplaceTuples::preorder(IR::P4ListExpression* expression) {
    prune();
    return expression;
}

const IR::Node* DoReplaceTuples::preorder(IR::Type_P4List* list) {
    prune();
    return list;
}

namespace {

/// `value`, of tuple type `type`, as the list of its components: a tuple
/// becomes a struct here, and a struct cannot be selected on, while a list
/// in a select stands for its components.
const IR::Expression* componentsOf(const IR::Expression* value, const IR::Type* type) {
    const auto* listType = type->to<IR::Type_BaseList>();
    if (listType == nullptr) return value;
    IR::Vector<IR::Expression> components;
    if (const auto* list = value->to<IR::ListExpression>()) {
        bool changed = false;
        size_t index = 0;
        // Components pair with the type by position. In { a, t }, with t a tuple<bit<8>, bit<16>>
        // and a plain, `a` stays and `t` becomes the nested list { t.f0, t.f1 }.
        for (const auto* component : list->components) {
            const auto* expanded = componentsOf(component, listType->components.at(index++));
            changed = changed || expanded != component;
            components.push_back(expanded);
        }
        return changed ? new IR::ListExpression(list->srcInfo, components) : value;
    }
    if (!type->is<IR::Type_Tuple>()) return value;
    size_t index = 0;
    for (const auto* componentType : listType->components)
        components.push_back(componentsOf(
            new IR::Member(value->srcInfo, value, IR::ID(cstring("f" + std::to_string(index++)))),
            componentType));
    return new IR::ListExpression(value->srcInfo, components);
}

}  // namespace

// Works on the way down, while `select` is still the node the type map knows; after its children
// are visited it may be a rewritten copy.
const IR::Node* DoReplaceTuples::preorder(IR::SelectExpression* expression) {
    const auto* select = expression->select;
    const auto* expanded = componentsOf(select, typeMap->getType(select, true));
    expression->select = expanded->checkedTo<IR::ListExpression>();
    return expression;
}

const IR::Node* DoReplaceTuples::postorder(IR::Type_BaseList* type) {
    // The components of `type` may already be replaced by now, so the lookups use the original
    // node.
    const auto* original = getOriginal<IR::Type_BaseList>();
    for (const auto* component : original->components) {
        const auto* canonical = typeMap->getTypeType(component, true);
        // A tuple with a type variable as a component, such as tuple<T>, has no concrete field
        // type for it yet.
        if (canonical->is<IR::Type_Var>()) return type;
    }
    return repl.getReplacement(original)->getP4Type();
}

namespace {

/// Whether `value`, of a list type, keeps that type once the program is
/// typed again: a list written out (or a choice between two) is typed by
/// its components, while anything else of a list type (a temporary holding
/// a call's result, a call whose type argument the list gave) is declared
/// with a type that becomes the list's struct.
bool keepsListType(const IR::Expression* value) {
    if (value->is<IR::ListExpression>()) return true;
    if (const auto* mux = value->to<IR::Mux>())
        return keepsListType(mux->e1) && keepsListType(mux->e2);
    return false;
}

}  // namespace

const IR::Node* DoReplaceTuples::postorder(IR::ArrayIndex* expression) {
    const auto* original = getOriginal<IR::ArrayIndex>();
    const auto* leftType = typeMap->getType(original->left, true);
    // Indexing a header stack also arrives here and stays an index.
    if (!leftType->is<IR::Type_BaseList>()) return expression;
    // Indexed as the value will be typed: a field of its struct, unless it
    // stays a list.
    if (leftType->is<IR::Type_List>() && keepsListType(original->left)) return expression;
    // A field is picked by name, so the index must be a constant: t[1] becomes t.f1.
    const auto* index = expression->right->to<IR::Constant>();
    INTERNAL_CHECK(index != nullptr, "%1%: Expected a constant", expression->right);
    return new IR::Member(index->srcInfo, expression->left,
                          IR::ID(cstring("f" + std::to_string(constantAsInt(index)))));
}

const IR::Node* DoReplaceTuples::preorder(IR::P4Program* program) {
    IR::Vector<IR::Node> objects;
    auto append = [&objects](const IR::Node* node) {
        if (const auto* list = node->to<IR::Vector<IR::Node>>())
            for (const auto* element : *list) objects.push_back(element);
        else if (const auto* indexed = node->to<IR::IndexedVector<IR::Node>>())
            for (const auto* element : *indexed) objects.push_back(element);
        else
            objects.push_back(node);
    };
    for (const IR::Node* object : program->objects) {
        const IR::Node* result = object;
        visit(result, "objects");
        // This has to follow the visit, which fills `repl`, and come before `result` is appended.
        // When two objects use the same new tuple type, the output is struct, first object, second
        // object.
        if (const auto* added = repl.getNewReplacements()) {
            LOG3("Inserting replacements before " << IR::dbp(object));
            append(added);
        }
        if (result != nullptr) append(result);
    }
    program->objects = std::move(objects);
    // The objects were visited above; without pruning the walk would go through the new list
    // again.
    prune();
    return program;
}

EliminateTuples::EliminateTuples(TypeMap* typeMap, TypeChecking* typeChecking,
                                 TypeInference* typeInference) {
    setName("EliminateTuples");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    if (typeInference == nullptr) typeInference = new TypeInference(typeMap, false, true, false);
    // The rewrite leaves new nodes and changed types that the map does not describe, so it is
    // cleared before inference fills it again.
    addPasses(
        {typeChecking, new DoReplaceTuples(typeMap), new ClearTypeMap(typeMap), typeInference});
}

}  // namespace P4
