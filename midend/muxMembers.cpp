/*
 * Moves a field read, an element read or an isValid call into the branches of the conditional it
 * is applied to. Each postorder method supplies the read to build, and distribute places it at the
 * leaves of the nested conditionals. Operands are rewritten before the nodes that hold them, so in
 * (c ? h : g).a.b the read of .a is already a conditional when .b is visited.
 */
#include "midend/muxMembers.h"

#include <cstring>
#include <functional>

namespace P4 {

namespace {

using Read = std::function<const IR::Expression*(const IR::Expression*)>;

/// `read` applied to each branch of the conditionals nested in `value`.
const IR::Expression* distribute(const IR::Expression* value, const IR::Type* type,
                                 const Read& read) {
    // Conditions are kept as they are. The new conditional takes the type of the read, because the
    // old one had the type of the whole header, struct or stack.
    if (const auto* mux = value->to<IR::Mux>())
        return new IR::Mux(mux->srcInfo, type, mux->e0, distribute(mux->e1, type, read),
                           distribute(mux->e2, type, read));
    return read(value);
}

}  // namespace

const IR::Node* MuxMembers::postorder(IR::Member* expression) {
    if (!expression->expr->is<IR::Mux>()) return expression;
    // A method of a conditional header is taken with its call.
    const auto* context = getContext();
    if (context != nullptr && context->node->is<IR::MethodCallExpression>() &&
        context->child_name != nullptr && std::strcmp(context->child_name, "method") == 0)
        return expression;
    return distribute(expression->expr, expression->type, [expression](const IR::Expression* e) {
        // A literal that has no component of this name falls through to an ordinary member read.
        if (const auto* literal = e->to<IR::StructExpression>())
            if (const auto* component = literal->components.getDeclaration<IR::NamedExpression>(
                    expression->member.name))
                return component->expression;
        return static_cast<const IR::Expression*>(
            new IR::Member(expression->srcInfo, expression->type, e, expression->member));
    });
}

const IR::Node* MuxMembers::postorder(IR::ArrayIndex* expression) {
    if (!expression->left->is<IR::Mux>()) return expression;
    return distribute(expression->left, expression->type, [expression](const IR::Expression* e) {
        return new IR::ArrayIndex(expression->srcInfo, expression->type, e, expression->right);
    });
}

const IR::Node* MuxMembers::postorder(IR::MethodCallExpression* expression) {
    const auto* method = expression->method->to<IR::Member>();
    // Calls of other methods on a conditional header stay as written.
    if (method == nullptr || !method->expr->is<IR::Mux>() ||
        method->member.name != IR::Type_Header::isValid)
        return expression;
    return distribute(method->expr, expression->type, [&](const IR::Expression* e) {
        return new IR::MethodCallExpression(
            expression->srcInfo, expression->type,
            new IR::Member(method->srcInfo, method->type, e, method->member),
            expression->typeArguments, expression->arguments);
    });
}

}  // namespace P4
