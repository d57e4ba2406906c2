#include "midend/flattenInterfaceStructs.h"

#include <string>

#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/log.h"
#include "midend/writtenAt.h"

namespace P4 {

template <class T>
StructTypeReplacement<T>::StructTypeReplacement(const TypeMap* typeMap,
                                                const IR::Type_StructLike* type,
                                                AnnotationSelectionPolicy* policy) {
    IR::IndexedVector<IR::StructField> fields;
    flatten(typeMap, cstring::empty, type, type->annotations, fields, policy);
    if (type->is<IR::Type_Struct>())
        flatType = new IR::Type_Struct(type->srcInfo, type->name, fields);
    else if (type->is<IR::Type_Header>())
        flatType = new IR::Type_Header(type->srcInfo, type->name, fields);
    else
        INTERNAL_BUG("Unexpected type %1%", type);
}

template <class T>
void StructTypeReplacement<T>::flatten(const TypeMap* typeMap, cstring path, const IR::Type* type,
                                       const IR::Vector<IR::Annotation>& annotations,
                                       IR::IndexedVector<IR::StructField>& fields,
                                       AnnotationSelectionPolicy* policy,
                                       const Util::SourceInfo& position) {
    auto handed = IR::Annotations::withoutNameAnnotation(annotations);
    if (const auto* opened = type->to<T>()) {
        const auto* structLike = opened->template to<IR::Type_StructLike>();
        IR::Vector<IR::Annotation> kept;
        if (policy != nullptr)
            for (const auto* annotation : structLike->annotations)
                if (policy->keep(annotation)) kept.push_back(annotation);
        structTypeByPath.emplace(path, structLike);
        for (const auto* field : structLike->fields) {
            IR::Vector<IR::Annotation> fieldAnnotations = kept;
            for (const auto* annotation : handed) fieldAnnotations.push_back(annotation);
            for (const auto* annotation : field->annotations)
                fieldAnnotations.push_back(annotation);
            flatten(typeMap, cstring(path.string() + "." + field->name.name.string()),
                    typeMap->getType(field, true), fieldAnnotations, fields, policy,
                    field->srcInfo);
        }
        return;
    }
    std::string flat = path.replace('.', '_').string() + std::to_string(fieldNameByPath.size());
    // Paths can give equal names (".a1" numbered 0 and ".a" numbered 10):
    // the later one takes the first free numbered variant.
    if (fields.getDeclaration(cstring(flat)) != nullptr) {
        for (unsigned suffix = 0;; suffix++) {
            std::string candidate = flat + "_" + std::to_string(suffix);
            if (fields.getDeclaration(cstring(candidate)) == nullptr) {
                flat = candidate;
                break;
            }
        }
    }
    cstring name(flat);
    fieldNameByPath.emplace(path, name);
    fields.push_back(
        new IR::StructField(position, IR::ID(position, name, name), handed, type->getP4Type()));
    LOG3("Flatten: " << type << " | " << path);
}

template <class T>
const IR::StructExpression* StructTypeReplacement<T>::explode(const IR::Expression* root,
                                                              cstring path) const {
    auto it = structTypeByPath.find(path);
    INTERNAL_CHECK(it != structTypeByPath.end() && it->second != nullptr, "No field for %1%", path);
    IR::IndexedVector<IR::NamedExpression> components;
    for (const auto* field : it->second->fields) {
        cstring inner(path.string() + "." + field->name.name.string());
        cstring leaf = leafName(inner);
        const IR::Expression* value =
            leaf ? static_cast<const IR::Expression*>(new IR::Member(root, IR::ID(leaf)))
                 : explode(root, inner);
        components.push_back(new IR::NamedExpression(field->name, value));
    }
    const auto* type = it->second->getP4Type();
    return new IR::StructExpression(root->srcInfo, type, type, components);
}

template <class T>
void StructTypeReplacement<T>::dbprint(std::ostream& out) const {
    if (flatType == nullptr)
        out << "<null>";
    else
        out << flatType;
}

template class StructTypeReplacement<IR::Type_StructLike>;
template class StructTypeReplacement<IR::Type_Struct>;

void NestedStructMap::createReplacement(const IR::Type_Struct* type) {
    if (get(type) != nullptr) return;
    auto* replacement =
        new StructTypeReplacement<IR::Type_Struct>(typeMap, type, new AnnotationSelectionPolicy());
    LOG3("Replacement for " << type << " is " << replacement);
    replacements.emplace(type, replacement);
}

bool FindTypesToReplace::preorder(const IR::Declaration_Instance* instance) {
    const auto* type = map->typeMap->getTypeType(instance->type, true);
    const auto* specialized = type->to<IR::Type_SpecializedCanonical>();
    if (specialized == nullptr || !specialized->baseType->is<IR::Type_Package>()) return false;
    for (const auto* argument : *specialized->arguments) {
        const auto* st = argument->to<IR::Type_Struct>();
        if (st == nullptr) continue;
        for (const auto* field : st->fields) {
            if (map->typeMap->getType(field, true)->is<IR::Type_Struct>()) {
                map->createReplacement(st);
                break;
            }
        }
    }
    return false;
}

const IR::Node* ReplaceStructs::preorder(IR::P4Program* program) {
    if (map->replacements.empty()) prune();
    return program;
}

const IR::Node* ReplaceStructs::postorder(IR::Type_Struct* type) {
    const auto* canonical = map->typeMap->getTypeType(getOriginal(), true);
    if (const auto* replacement = map->get(canonical)) return replacement->flatType;
    return type;
}

const IR::Node* ReplaceStructs::recordParameters(const IR::IApply* block, const IR::Node* node) {
    for (const auto* parameter : block->getApplyParameters()->parameters) {
        auto* replacement = map->get(map->typeMap->getType(parameter, true));
        if (replacement == nullptr) continue;
        replacedParameters.emplace(parameter, replacement);
        LOG3("Replacing parameter " << IR::dbp(parameter) << " of " << IR::dbp(node));
    }
    return node;
}

const IR::Node* ReplaceStructs::preorder(IR::P4Parser* parser) {
    return recordParameters(parser, parser);
}

const IR::Node* ReplaceStructs::preorder(IR::P4Control* control) {
    return recordParameters(control, control);
}

const IR::Node* ReplaceStructs::postorder(IR::Member* expression) {
    std::string path;
    const IR::Expression* base = expression;
    while (const auto* member = base->to<IR::Member>()) {
        path = "." + member->member.name.string() + path;
        base = member->expr;
    }
    const auto* root = base->to<IR::PathExpression>();
    if (root == nullptr) return expression;
    const auto* parameter = getDeclaration(root->path, true)->to<IR::Parameter>();
    if (parameter == nullptr) return expression;
    auto it = replacedParameters.find(parameter);
    if (it == replacedParameters.end()) return expression;
    const auto* replacement = it->second;
    cstring pathText(path);
    if (cstring leaf = replacement->leafName(pathText)) {
        auto* result = new IR::Member(root, IR::ID(leaf));
        LOG3("Replacing " << expression << " with " << result);
        return result;
    }
    if (!map->typeMap->getType(getOriginal(), true)->is<IR::Type_Struct>()) return expression;
    const auto* parent = getContext();
    if (parent != nullptr && parent->node->is<IR::Member>()) return expression;
    if (writtenAt(getChildContext(), map->typeMap)) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: writing to a structure is not supported on this target", expression);
        return expression;
    }
    const auto* result = replacement->explode(root, pathText);
    LOG3("Replacing " << expression << " with " << result);
    return result;
}

FlattenInterfaceStructs::FlattenInterfaceStructs(TypeMap* typeMap) : sm(typeMap) {
    setName("FlattenInterfaceStructs");
    addPasses({new TypeChecking(nullptr, typeMap), new FindTypesToReplace(&sm),
               new ReplaceStructs(&sm), new ClearTypeMap(typeMap)});
}

}  // namespace P4
