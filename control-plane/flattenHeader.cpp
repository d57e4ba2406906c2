/*
 * Rewrites a header with nested structs into a flat one by walking its fields depth first. The
 * names and annotations of the fields on the current path are kept on two stacks, pushed and
 * popped together, and each leaf turns them into one new field of the cloned header. The given
 * header is left unchanged.
 */
#include "control-plane/flattenHeader.h"

#include <set>

#include "ir/annotations.h"

namespace P4::ControlPlaneAPI {

const IR::Type_Header *FlattenHeader::flatten(TypeMap *typeMap, const IR::Type_Header *headerType) {
    auto *flat = headerType->clone();
    flat->fields.clear();
    FlattenHeader flattener(typeMap, flat);
    flattener.doFlatten(headerType);
    // Without a struct the copy is dropped and the caller keeps the original node.
    return flattener.sawStruct ? flat : headerType;
}

void FlattenHeader::doFlatten(const IR::Type *type) {
    if (type->is<IR::Type_Struct>()) sawStruct = true;
    if (const auto *structLike = type->to<IR::Type_StructLike>()) {
        for (const auto *field : structLike->fields) {
            if (pathSegments.empty()) outerPosition = field->srcInfo;
            pathSegments.push_back(field->name.name);
            annotationStack.push_back(&field->annotations);
            doFlatten(typeMap->getType(field, true));
            pathSegments.pop_back();
            annotationStack.pop_back();
        }
        return;
    }
    // Each segment is preceded by the separator: the path s, x gives _s_x as the field name and
    // .s.x in the annotation.
    cstring newName = makeName("_");
    auto annotations = IR::Annotations::setNameAnnotation(mergeAnnotations(), makeName("."));
    const auto *field =
        new IR::StructField(outerPosition, IR::ID(newName, newName), annotations, type);
    flatHeader->fields.push_back(field);
    // `type` is already the canonical type of the leaf.
    typeMap->setType(field, type);
}

cstring FlattenHeader::makeName(std::string_view separator) const {
    std::string name;
    for (const auto &segment : pathSegments) {
        name += separator;
        name += segment.string_view();
    }
    return cstring(name);
}

IR::Vector<IR::Annotation> FlattenHeader::mergeAnnotations() const {
    IR::Vector<IR::Annotation> merged;
    std::set<cstring> seen;  // only looked up
    // Goes from the innermost field outwards, so the inner annotation wins when both levels give
    // the same name.
    for (auto it = annotationStack.rbegin(); it != annotationStack.rend(); ++it) {
        for (const auto *annotation : **it)
            if (seen.insert(annotation->name.name).second) merged.push_back(annotation);
    }
    return merged;
}

}  // namespace P4::ControlPlaneAPI
