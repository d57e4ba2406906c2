#include "midend/eliminateSerEnums.h"

#include <algorithm>

#include "frontends/p4/enumInstance.h"
#include "lib/log.h"

namespace P4 {

DoEliminateSerEnums::DoEliminateSerEnums(const TypeMap *typeMap) : typeMap(typeMap) {
    setName("DoEliminateSerEnums");
    // One enum node may stand at the top level and elsewhere: each place
    // gets its own answer.
    visitSharedOnce = false;
}

const IR::Node *DoEliminateSerEnums::preorder(IR::P4Program *program) {
    // Serializable enums are declared at the top level only: without one,
    // no type or member refers to one, and nothing below needs a walk.
    const auto &objects = program->objects;
    if (std::none_of(objects.begin(), objects.end(),
                     [](const IR::Node *node) { return node->is<IR::Type_SerEnum>(); }))
        prune();
    return program;
}

const IR::Node *DoEliminateSerEnums::preorder(IR::Type_SerEnum *type) {
    const Visitor_Context *parent = getContext();
    if (parent != nullptr && parent->node->is<IR::Vector<IR::Node>>()) parent = parent->parent;
    if (parent != nullptr && parent->node->is<IR::P4Program>()) return nullptr;
    return type->type;
}

const IR::Node *DoEliminateSerEnums::postorder(IR::Type_Name *type) {
    const auto *canonical = typeMap->getTypeType(getOriginal(), true)->to<IR::Type_SerEnum>();
    if (canonical == nullptr) return type;
    // The E of E.m: the member above it is replaced as a whole.
    if (findContext<IR::TypeNameExpression>() != nullptr) return type;
    LOG2("Replacing " << IR::dbp(type) << " with " << IR::dbp(canonical->type));
    return canonical->type;
}

const IR::Node *DoEliminateSerEnums::postorder(IR::Member *expression) {
    const auto *instance = EnumInstance::resolve(getOriginal<IR::Member>(), typeMap);
    const auto *member = instance == nullptr ? nullptr : instance->to<SerEnumInstance>();
    if (member == nullptr) return expression;
    LOG2("Replacing " << IR::dbp(expression) << " with " << IR::dbp(member->value));
    return member->value;
}

EliminateSerEnums::EliminateSerEnums(TypeMap *typeMap, TypeChecking *typeChecking) {
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoEliminateSerEnums(typeMap), new ClearTypeMap(typeMap)});
    setName("EliminateSerEnums");
}

}  // namespace P4
