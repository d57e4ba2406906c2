/*
 * Rewrites list expressions meant for a struct or header into struct expressions that name each
 * field. The handlers for assignments, variable initializers, returns, call arguments and
 * comparisons find the type of the destination in the type map and pass it with the value to
 * convert, which descends through nested values. The map is asked about original nodes where the
 * visited node is a working copy. The types must therefore be worked out before the rewriting, and
 * the map is cleared after it, since it does not describe the new expressions.
 */
#include "frontends/p4/structInitializers.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// The field's type as the type map knows it, when it names a type.
const IR::Type* fieldType(const TypeMap* typeMap, const IR::StructField* field) {
    // A field may give its type only by name, and convert needs the declaration behind it to see
    // the fields. If the map has no answer, the name itself is returned and convert leaves the
    // value alone.
    if (field->type->is<IR::Type_Name>()) {
        if (const auto* t = typeMap->getTypeType(field->type, false)) return t;
    }
    return field->type;
}

/// `expression` rewritten for a destination of `type`, or itself.
const IR::Expression* convert(const TypeMap* typeMap, const IR::Expression* expression,
                              const IR::Type* type) {
    // Returning the very same pointer means that nothing changed; callers compare pointers to
    // decide whether to rebuild.
    INTERNAL_CHECK(type != nullptr, "Null type");
    if (const auto* st = type->to<IR::Type_StructLike>()) {
        if (const auto* list = expression->to<IR::ListExpression>()) {
            IR::IndexedVector<IR::NamedExpression> components;
            size_t index = 0;
            // List elements are matched to fields by position: for fields a and b, {1, {2, 3}}
            // gives a the 1 and b the converted inner list. The list needs at least as many
            // elements as there are fields, which the type check has to ensure beforehand.
            for (const auto* field : st->fields) {
                const auto* converted =
                    convert(typeMap, list->components.at(index++), fieldType(typeMap, field));
                components.push_back(
                    new IR::NamedExpression(converted->srcInfo, field->name, converted));
            }
            const IR::Type* p4Type = st->getP4Type();
            return new IR::StructExpression(list->srcInfo, p4Type, p4Type, components);
        }
        if (const auto* se = expression->to<IR::StructExpression>()) {
            IR::IndexedVector<IR::NamedExpression> components;
            // An expression that has no type yet is rebuilt even if its components stay the same,
            // so that it receives the type of the destination.
            bool changed = se->type->is<IR::Type_Unknown>();
            for (const auto* field : st->fields) {
                // Components are found by name, so the initializer may list them in another order;
                // a rebuilt expression has them in the order of the declaration.
                const auto* component = se->components.getDeclaration<IR::NamedExpression>(
                    field->name.name);
                INTERNAL_CHECK(component != nullptr, "%1%: no initializer for %2%", se, field);
                const auto* converted =
                    convert(typeMap, component->expression, fieldType(typeMap, field));
                if (converted != component->expression) changed = true;
                components.push_back(
                    new IR::NamedExpression(component->srcInfo, field->name, converted));
            }
            if (!changed) return se;
            const IR::Type* p4Type = st->getP4Type();
            return new IR::StructExpression(se->srcInfo, p4Type, p4Type, components);
        }
        // Either branch can supply the value, so both are converted to the same destination type.
        if (const auto* mux = expression->to<IR::Mux>())
            return new IR::Mux(mux->e0, convert(typeMap, mux->e1, type),
                               convert(typeMap, mux->e2, type));
        // Other expressions of struct type, such as a variable, have no written components to
        // name.
        return expression;
    }
    if (const auto* tuple = type->to<IR::Type_BaseList>()) {
        const auto* list = expression->to<IR::ListExpression>();
        if (list == nullptr) return expression;
        IR::Vector<IR::Expression> components;
        bool changed = false;
        // A tuple has no field names, so the value remains a list, yet its elements may be lists
        // meant for structs. It is rebuilt only if one of them changed.
        for (size_t i = 0; i < list->components.size(); i++) {
            const auto* c = list->components.at(i);
            const auto* converted = convert(typeMap, c, tuple->components.at(i));
            if (converted != c) changed = true;
            components.push_back(converted);
        }
        if (!changed) return list;
        return new IR::ListExpression(list->srcInfo, components);
    }
    return expression;
}

}  // namespace

CreateStructInitializers::CreateStructInitializers(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("CreateStructInitializers");
}

const IR::Node* CreateStructInitializers::postorder(IR::AssignmentStatement* statement) {
    // The left side is looked up through the original statement, while the conversion works on the
    // current right side, whose nested expressions have already been handled.
    const auto* original = getOriginal<IR::AssignmentStatement>();
    const IR::Type* type = typeMap->getType(original->left, false);
    statement->right = convert(typeMap, statement->right, type);
    return statement;
}

const IR::Node* CreateStructInitializers::postorder(IR::Declaration_Variable* decl) {
    if (decl->initializer == nullptr) return decl;
    const IR::Type* type = typeMap->getTypeType(getOriginal<IR::Declaration_Variable>()->type, true);
    decl->initializer = convert(typeMap, decl->initializer, type);
    return decl;
}

const IR::Node* CreateStructInitializers::postorder(IR::ReturnStatement* statement) {
    if (statement->expression == nullptr) return statement;
    const auto* function = findOrigCtxt<IR::Function>();
    // Only a return inside a function has a declared return type to convert to.
    if (function == nullptr) return statement;
    const IR::Type* type = typeMap->getType(function, true);
    const auto* method = type->to<IR::Type_Method>();
    INTERNAL_CHECK(method != nullptr, "%1%: expected a method type for function", type);
    INTERNAL_CHECK(method->returnType != nullptr, "Null returnType");
    statement->expression = convert(typeMap, statement->expression, method->returnType);
    return statement;
}

const IR::Node* CreateStructInitializers::postorder(IR::MethodCallExpression* expression) {
    const MethodInstance* mi = MethodInstance::resolve(expression, this, typeMap);
    auto* arguments = new IR::Vector<IR::Argument>();
    bool changed = false;
    for (const auto* p : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument* argument = mi->substitution.lookup(p);
        // These arguments are written by the call and must remain places that can be assigned, so
        // they are passed on untouched.
        if (p->direction == IR::Direction::Out || p->direction == IR::Direction::InOut) {
            arguments->push_back(argument);
            continue;
        }
        const auto* converted =
            convert(typeMap, argument->expression, typeMap->getType(p, true));
        INTERNAL_CHECK(converted != nullptr, "Null init");
        if (converted != argument->expression) {
            // The argument keeps its name, so an argument passed by name still reaches the same
            // parameter.
            arguments->push_back(new IR::Argument(argument->srcInfo, argument->name, converted));
            changed = true;
        } else {
            arguments->push_back(argument);
        }
    }
    if (!changed) return expression;
    LOG2("Converted some function arguments to struct initializers" << arguments);
    return new IR::MethodCallExpression(expression->srcInfo, expression->method,
                                        expression->typeArguments, arguments);
}

const IR::Node* CreateStructInitializers::postorder(IR::Operation_Relation* expression) {
    const auto* original = getOriginal<IR::Operation_Relation>();
    const IR::Type* left = typeMap->getType(original->left, true);
    const IR::Type* right = typeMap->getType(original->right, true);
    // A comparison has no destination, so the struct side lends its type to the list side: s ==
    // {1, 2} compares s with a struct expression. Two structs or two lists are left alone.
    if (left->is<IR::Type_StructLike>() && right->is<IR::Type_List>())
        expression->right = convert(typeMap, expression->right, left);
    if (right->is<IR::Type_StructLike>() && left->is<IR::Type_List>())
        expression->left = convert(typeMap, expression->left, right);
    return expression;
}

StructInitializers::StructInitializers(TypeMap* typeMap) {
    setName("StructInitializers");
    addPasses({new TypeChecking(nullptr, typeMap, false), new CreateStructInitializers(typeMap),
               new ClearTypeMap(typeMap)});
}

}  // namespace P4
