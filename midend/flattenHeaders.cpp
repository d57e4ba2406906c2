/*
 * Replaces header types that have struct fields with flat headers of one field per leaf, and
 * rewrites the accesses to match. FindHeaderTypesToReplace walks the header declarations and fills
 * a map of replacements by header name; ReplaceHeaders then swaps the declarations and turns a
 * chain such as h.s.x into a read of one flat field. Both rely on the type map, so type checking
 * has to run before them, and the map is cleared after them because it describes the old types.
 */
#include "midend/flattenHeaders.h"

#include <string>

#include "lib/error.h"
#include "lib/log.h"
#include "midend/writtenAt.h"

namespace P4 {

FindHeaderTypesToReplace::FindHeaderTypesToReplace(TypeMap* typeMap,
                                                   AnnotationSelectionPolicy* policy)
    : typeMap(typeMap), policy(policy) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("FindHeaderTypesToReplace");
}

bool FindHeaderTypesToReplace::preorder(const IR::Type_Header* type) {
    for (const auto* field : type->fields) {
        // One struct field is enough, and the whole type is then flattened at once. A header
        // without any gets no replacement and keeps its declaration.
        if (typeMap->getType(field, true)->is<IR::Type_Struct>()) {
            createReplacement(type, policy);
            break;
        }
    }
    return false;
}

void FindHeaderTypesToReplace::createReplacement(const IR::Type_Header* type,
                                                 AnnotationSelectionPolicy* policy) {
    if (replacements.count(type->name.name) != 0) return;
    replacements.emplace(type->name.name,
                         new StructTypeReplacement<IR::Type_StructLike>(typeMap, type, policy));
}

ReplaceHeaders::ReplaceHeaders(TypeMap* typeMap, FindHeaderTypesToReplace* findHeaderTypes)
    : typeMap(typeMap), findHeaderTypes(findHeaderTypes) {
    INTERNAL_CHECK_NULL(findHeaderTypes);
    setName("ReplaceHeaders");
}

const IR::Node* ReplaceHeaders::preorder(IR::P4Program* program) {
    if (findHeaderTypes->replacements.empty()) prune();
    return program;
}

const IR::Node* ReplaceHeaders::postorder(IR::Type_Header* type) {
    // The type map knows the node as it was before this walk, hence getOriginal; the replacement
    // is then looked up by name.
    const auto* canonical = typeMap->getTypeType(getOriginal(), true)->to<IR::Type_Header>();
    if (canonical == nullptr) return type;
    auto it = findHeaderTypes->replacements.find(canonical->name.name);
    if (it == findHeaderTypes->replacements.end()) return type;
    const auto* flat = it->second->flatType;
    LOG3("Replace " << type << " with " << flat);
    INTERNAL_CHECK(flat->is<IR::Type_Header>(), "%1% not a header", type);
    return flat;
}

const IR::Node* ReplaceHeaders::postorder(IR::Member* expression) {
    // Types are looked up on the access as it stood before the walk; the
    // rewritten chain gives the header value to build on.
    std::string path;
    const IR::Expression* original = getOriginal<IR::Member>();
    const IR::Expression* current = expression;
    const IR::Type_Header* header = nullptr;
    // Climbs to the nearest enclosing header, gathering the path on the way. For h.s.x, with h a
    // header, path grows from .x to .s.x and current ends at h; leafName then gives _s_x0 if x is
    // the first leaf.
    while (const auto* member = original->to<IR::Member>()) {
        path = "." + member->member.name.string() + path;
        original = member->expr;
        current = current->checkedTo<IR::Member>()->expr;
        header = typeMap->getType(original, true)->to<IR::Type_Header>();
        if (header != nullptr) break;
    }
    if (header == nullptr) return expression;
    auto it = findHeaderTypes->replacements.find(header->name.name);
    if (it == findHeaderTypes->replacements.end()) return expression;
    const auto* replacement = it->second;
    if (cstring leaf = replacement->leafName(path)) {
        // The access keeps its position, as the flattened structures do.
        auto* result = new IR::Member(expression->srcInfo, current, IR::ID(leaf));
        LOG3("Replacing " << expression << " with " << result);
        return result;
    }
    if (!typeMap->getType(getOriginal(), true)->is<IR::Type_Struct>()) return expression;
    // Within a longer chain this is an inner step: h.s in h.s.x stays as it is, because the outer
    // member needs the whole path and climbs through the same members.
    const auto* parent = getContext();
    if (parent != nullptr && parent->node->is<IR::Member>()) return expression;
    if (writtenAt(getChildContext(), typeMap)) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: writing to a structure nested in a header is not supported", expression);
        return expression;
    }
    const auto* result = replacement->explode(current, path);
    LOG3("Replacing " << expression << " with " << result);
    return result;
}

FlattenHeaders::FlattenHeaders(TypeMap* typeMap, AnnotationSelectionPolicy* policy) {
    setName("FlattenHeaders");
    auto* find = new FindHeaderTypesToReplace(typeMap, policy);
    addPasses({new TypeChecking(nullptr, typeMap), find, new ReplaceHeaders(typeMap, find),
               new ClearTypeMap(typeMap)});
}

}  // namespace P4
