#ifndef FRONTENDS_P4_VISITCONTEXT_H_
#define FRONTENDS_P4_VISITCONTEXT_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The nearest node of a visiting context that is not a list: lists of
/// statements and declarations are inline parts of their owner.
inline const IR::Node* ownerNode(const Visitor_Context* context) {
    for (; context != nullptr; context = context->parent)
        if (context->node != nullptr && !context->node->is<IR::VectorBase>()) return context->node;
    return nullptr;
}

/// Whether a declaration visited in this context stands among statements
/// (of a block, a parser state, a loop's initialization) rather than among
/// the locals of a control or a parser.
inline bool declaredAmongStatements(const Visitor_Context* context) {
    const IR::Node* owner = ownerNode(context);
    return owner != nullptr && (owner->is<IR::BlockStatement>() || owner->is<IR::ParserState>() ||
                                owner->is<IR::ForStatement>());
}

/// Whether a node of class T is in the context.
template <class T>
bool inContext(const Visitor_Context* context) {
    for (; context != nullptr; context = context->parent)
        if (context->node != nullptr && context->node->is<T>()) return true;
    return false;
}

/// Whether a node of class T is in the context below its nearest
/// statement. An expression holds no statement, so for a T that only
/// expressions hold the search need not climb every statement around.
template <class T>
bool inContextBelowStatement(const Visitor_Context* context) {
    for (; context != nullptr; context = context->parent) {
        if (context->node == nullptr) continue;
        if (context->node->is<T>()) return true;
        if (context->node->is<IR::Statement>()) return false;
    }
    return false;
}

}  // namespace P4

#endif  // FRONTENDS_P4_VISITCONTEXT_H_
