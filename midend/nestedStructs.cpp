/*
 * Replaces each variable of a nested struct type by one variable per leaf field and redirects its
 * uses to them. Visiting a declaration builds a tree of components that mirrors the struct and
 * files it under the original declaration. A path that names the variable is then linked to the
 * root of that tree, and each member access around it steps one level down. The outermost access
 * is turned back into an expression: a leaf variable, or a struct literal when a whole subtree is
 * used. A declaration has to be visited before its uses, since a path with no recorded tree is
 * left alone.
 */
#include "midend/nestedStructs.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/visitContext.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/indent.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

const IR::Expression* ComplexValues::FinalName::convertToExpression(
    Util::SourceInfo srcInfo) const {
    // The type is left unknown because the leaf variable is new and the type map has no entry for
    // it yet.
    return new IR::PathExpression(srcInfo, IR::Type_Unknown::get(),
                                  new IR::Path(IR::ID(leafName)));
}

ComplexValues::FieldsMap::FieldsMap(const IR::Type* type) {
    INTERNAL_CHECK_NULL(type);
    INTERNAL_CHECK(type->is<IR::Type_Struct>(), "%1%: expected a struct", type);
    this->type = type->to<IR::Type_Struct>();
}

void ComplexValues::FieldsMap::dbprint(std::ostream& out) const {
    out << IndentCtl::indent;
    for (const auto& [name, component] : fieldComponents) {
        out << name << "=>";
        component->dbprint(out);
    }
    out << IndentCtl::unindent;
}

// Rebuilds the struct as a literal of its parts, recursively. With leaves s_t and s_b, a use of
// the whole of s becomes { t = s_t, b = s_b }.
const IR::Expression* ComplexValues::FieldsMap::convertToExpression(
    Util::SourceInfo srcInfo) const {
    IR::IndexedVector<IR::NamedExpression> components;
    for (const auto& [name, component] : fieldComponents)
        components.push_back(new IR::NamedExpression(srcInfo, IR::ID(name),
                                                     component->convertToExpression(srcInfo)));
    return new IR::StructExpression(srcInfo, IR::Type_Unknown::get(), type->getP4Type(),
                                    components);
}

// Null tells the caller that the struct has no field of this name.
ComplexValues::Component* ComplexValues::FieldsMap::getComponent(cstring name) const {
    auto it = fieldComponents.find(name);
    return it == fieldComponents.end() ? nullptr : it->second;
}

ComplexValues::ComplexValues(TypeMap* typeMap, NameGenerator* nameGenerator)
    : typeMap(typeMap), nameGenerator(nameGenerator) {
    INTERNAL_CHECK_NULL(typeMap);
}

// True only for a struct with at least one field that is itself a struct, header, union, tuple or
// array. A struct of plain scalars is not nested, and neither is a header, so variables of those
// types are not split.
bool ComplexValues::isNestedStruct(const IR::Type* type) const {
    const auto* st = type->to<IR::Type_Struct>();
    if (st == nullptr) return false;
    for (const auto* field : st->fields) {
        const auto* fieldType = typeMap->getType(field, true);
        if (fieldType->is<IR::Type_StructLike>() || fieldType->is<IR::Type_Tuple>() ||
            fieldType->is<IR::Type_Array>()) {
            LOG3("Type " << IR::dbp(type) << " is nested");
            return true;
        }
    }
    return false;
}

// Fills `map` with one component per field and appends a declaration to `result` for each leaf. It
// descends only into fields that are nested themselves. For s of struct { T t; bit<4> b; }, where
// T holds only scalars, the leaves are s_t, still of type T, and s_b.
template <class Result>
void ComplexValues::explode(std::string_view prefix, const IR::Type_Struct* type, FieldsMap* map,
                            Result* result, const IR::Vector<IR::Annotation>& annotations,
                            Util::SourceInfo srcInfo) {
    INTERNAL_CHECK_NULL(type);
    for (const auto* field : type->fields) {
        std::string path = std::string(prefix) + "_" + field->name.name.string();
        const auto* fieldType = typeMap->getType(field, true);
        if (isNestedStruct(fieldType)) {
            auto* inner = new FieldsMap(fieldType);
            map->fieldComponents.emplace(field->name.name, inner);
            explode(path, fieldType->to<IR::Type_Struct>(), inner, result, annotations, srcInfo);
            continue;
        }
        // The generator may return a name other than `path` if that one is taken, so the component
        // and the declaration must both use `leaf`.
        cstring leaf = nameGenerator->newName(path);
        map->fieldComponents.emplace(field->name.name, new FinalName(leaf));
        auto* declaration = new IR::Declaration_Variable(srcInfo, IR::ID(leaf), annotations,
                                                         fieldType->getP4Type());
        LOG3("Created " << declaration);
        result->push_back(declaration);
    }
}

// The template is defined in this source file, so the instances for both kinds of declaration list
// are made here.
template void ComplexValues::explode(std::string_view, const IR::Type_Struct*, FieldsMap*,
                                     IR::Vector<IR::Declaration>*,
                                     const IR::Vector<IR::Annotation>&, Util::SourceInfo);
template void ComplexValues::explode(std::string_view, const IR::Type_Struct*, FieldsMap*,
                                     IR::IndexedVector<IR::StatOrDecl>*,
                                     const IR::Vector<IR::Annotation>&, Util::SourceInfo);

void ComplexValues::setTranslation(const IR::Expression* expression, Component* component) {
    // The first translation recorded for a node stays; a later call for the same node changes
    // nothing.
    if (translations.count(expression) != 0) return;
    translations.emplace(expression, component);
    LOG2("Translated " << expression << " to " << component);
}

ComplexValues::Component* ComplexValues::findTranslation(const IR::Expression* expression) const {
    LOG2("Check translation " << expression);
    auto it = translations.find(expression);
    return it == translations.end() ? nullptr : it->second;
}

RemoveNestedStructs::RemoveNestedStructs(TypeMap* typeMap) : values(typeMap, &nameGenerator) {
    setName("RemoveNestedStructs");
}

// The name generator has to see the whole program before the first declaration is split, or a leaf
// could get a name already in use.
Visitor::profile_t RemoveNestedStructs::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGenerator);
    return result;
}

const IR::Node* RemoveNestedStructs::postorder(IR::Declaration_Variable* declaration) {
    const auto* original = getOriginal<IR::Declaration_Variable>();
    // The type map is keyed by node, so the type is looked up for the original and not for the
    // copy being transformed.
    const auto* type = values.typeMap->getType(original, true);
    if (!values.isNestedStruct(type)) return declaration;
    // The front end moves an initial value into the body as an assignment,
    // which is split; left in the declaration, it has no leaf to go to.
    if (declaration->initializer != nullptr) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: the initial value of a variable of a nested struct type is moved into the "
              "body only by MoveInitializers, which cannot be excluded here",
              original);
        return declaration;
    }
    // Annotations other than the name travel to every leaf.
    auto annotations = IR::Annotations::withoutNameAnnotation(declaration->annotations);
    auto* map = new ComplexValues::FieldsMap(type);
    values.variableComponents.emplace(original, map);
    const auto* st = type->to<IR::Type_Struct>();
    // In a statement list (a function body; a block or state where no
    // declaration was moved out) the leaves stand as statement list items.
    if (declaredAmongStatements(getContext()) || findContext<IR::Function>() != nullptr) {
        auto* result = new IR::IndexedVector<IR::StatOrDecl>();
        values.explode(declaration->name.name.string(), st, map, result, annotations,
                       declaration->srcInfo);
        return result;
    }
    auto* result = new IR::Vector<IR::Declaration>();
    values.explode(declaration->name.name.string(), st, map, result, annotations,
                       declaration->srcInfo);
    return result;
}

const IR::Node* RemoveNestedStructs::postorder(IR::PathExpression* expression) {
    // Nothing split yet: no name can stand for one, and none is looked up.
    if (values.variableComponents.empty()) return expression;
    const auto* original = getOriginal<IR::PathExpression>();
    LOG3("Visiting " << original);
    const auto* declaration = getDeclaration(original->path, true);
    const auto* variable = declaration->to<IR::Declaration_Variable>();
    if (variable == nullptr) return expression;
    auto it = values.variableComponents.find(variable);
    if (it == values.variableComponents.end()) return expression;
    values.setTranslation(original, it->second);
    const auto* parent = getContext();
    // Under a member access the path is returned unchanged. The member then still points to the
    // original node, which is the key its translation was recorded under.
    if (parent != nullptr && parent->node->is<IR::Member>()) return expression;
    return it->second->convertToExpression(expression->srcInfo);
}

const IR::Node* RemoveNestedStructs::postorder(IR::Member* expression) {
    const auto* original = getOriginal<IR::Member>();
    LOG3("Visiting " << original);
    // Finds something only if the operand was part of a split variable and was left in place for
    // this access to resolve.
    auto* base = values.findTranslation(expression->expr);
    if (base == nullptr) return expression;
    auto* component = base->getComponent(expression->member.name);
    // No component means the access goes below a leaf: in s.t.x, s.t is the leaf s_t, so the
    // result is s_t.x. No translation is recorded for it, so further accesses around it are kept
    // as ordinary members.
    if (component == nullptr)
        // With the member's type: later passes read the types of the nodes.
        return new IR::Member(expression->srcInfo, expression->type,
                              base->convertToExpression(expression->srcInfo), expression->member);
    values.setTranslation(original, component);
    const auto* parent = getContext();
    // Intermediate accesses wait for the member around them, as paths do. Any other parent, such
    // as an index or an assignment, gets the finished expression.
    if (parent != nullptr && parent->node->is<IR::Member>()) return expression;
    return component->convertToExpression(expression->srcInfo);
}

const IR::Node* RemoveNestedStructs::postorder(IR::MethodCallExpression* expression) {
    const auto* original = getOriginal<IR::MethodCallExpression>();
    // Resolved from the original call, because the arguments of the copy may already be replaced
    // by expressions without types.
    auto* mi = MethodInstance::resolve(original, this, values.typeMap);
    if (mi == nullptr || (!mi->is<ExternMethod>() && !mi->is<ExternFunction>())) return expression;
    for (const auto* parameter : mi->actualMethodType->parameters->parameters) {
        // Only parameters that are written back matter: a split variable is passed as a struct
        // literal, which can be read but not assigned to.
        if (parameter->direction != IR::Direction::Out &&
            parameter->direction != IR::Direction::InOut)
            continue;
        if (!values.isNestedStruct(values.typeMap->getTypeType(parameter->type, true))) continue;
        // Quoted as written: the compiler's form shows folded arguments.
        Util::errorAsWrittenOnce(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                                 "%1%%2%: extern functions with 'out' nested struct argument "
                                 "(%3%) not supported",
                                 original, parameter);
    }
    return expression;
}

NestedStructs::NestedStructs(TypeMap* typeMap, TypeChecking* typeChecking) {
    setName("NestedStructs");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    // Type checking comes first because the splitting reads the type map throughout. The map is
    // cleared afterwards, since it describes the old nodes and not the new variables and
    // expressions.
    addPasses({typeChecking, new RemoveNestedStructs(typeMap), new ClearTypeMap(typeMap)});
}

}  // namespace P4
