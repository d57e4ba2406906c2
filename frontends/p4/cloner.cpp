/*
 * Rewrites that give names, members and variable declarations nodes of their own, or strip a
 * marker from empty blocks. They return a new node where identity matters and the visited one
 * elsewhere.
 */
#include "frontends/p4/cloner.h"

#include "lib/log.h"

namespace P4 {

const IR::Node* CloneExpressions::postorder(IR::PathExpression* path) {
    path->path = path->path->clone();
    return path;
}

Visitor::profile_t CloneSharedExpressions::init_apply(const IR::Node* root) {
    met.clear();
    return CloneExpressions::init_apply(root);
}

const IR::Node* CloneSharedExpressions::postorder(IR::PathExpression* path) {
    const auto* original = getOriginal<IR::PathExpression>();
    // Both nodes must be recorded, so this lookup is done before the `||` below could skip one. A
    // path shared by two different expressions is copied although each expression is new.
    bool again = metAgain(original);
    if (metAgain(original->path) || again) return CloneExpressions::postorder(path);
    return path;
}

// A member of a type name, such as an enum value, holds its name in the type expression, so that
// is what gets cloned.
const IR::Node* CloneExpressions::postorder(IR::Member* member) {
    if (const auto* typeName = member->expr->to<IR::TypeNameExpression>())
        return new IR::Member(member->srcInfo, typeName->clone(), member->member);
    return member;
}

const IR::Node* RemoveHidden::postorder(IR::BlockStatement* block) {
    if (block->components.empty() && block->annotations.size() == 1 &&
        block->annotations.at(0)->name.name == IR::Annotation::hiddenAnnotation)
        return new IR::BlockStatement(block->srcInfo, IR::Vector<IR::Annotation>());
    return block;
}

// Built through the constructor, since a clone would keep the old declaration id.
const IR::Node* CloneVariableDeclarations::postorder(IR::Declaration_Variable* decl) {
    auto* result = new IR::Declaration_Variable(decl->srcInfo, decl->name, decl->annotations,
                                                decl->type, decl->initializer);
    LOG3("Cloned " << IR::dbp(result));
    return result;
}

}  // namespace P4
