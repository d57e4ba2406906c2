#ifndef FRONTENDS_COMMON_PLAINREFERENCE_H_
#define FRONTENDS_COMMON_PLAINREFERENCE_H_

#include "ir/ir.h"

namespace P4 {

/// Whether `expression` only names storage: a name, a member of a plain
/// reference, or an element of one at a constant index. `accept` is asked
/// about every node of it, outermost first, and may refuse any of them.
/// Such a tree holds no operator, call or computed index: a pass that can
/// change none of the nodes it is made of may skip it.
template <class Accept>
bool isPlainReference(const IR::Expression* expression, Accept accept) {
    while (true) {
        if (!accept(expression)) return false;
        if (expression->is<IR::PathExpression>()) return true;
        if (const auto* member = expression->to<IR::Member>()) {
            expression = member->expr;
        } else if (const auto* element = expression->to<IR::ArrayIndex>()) {
            if (!element->right->is<IR::Constant>() || !accept(element->right)) return false;
            expression = element->left;
        } else {
            return false;
        }
    }
}

/// Whether `statement` calls a plain reference (a method of storage, or a
/// name) with neither type arguments nor arguments: `h.setInvalid()`,
/// `s[2].setValid()`, `t.apply()`.
template <class Accept>
bool isArgumentlessCallOnPlainReference(const IR::MethodCallStatement* statement,
                                        Accept accept) {
    const auto* call = statement->methodCall;
    if (!call->arguments->empty() || !call->typeArguments->empty() || !accept(call)) return false;
    return isPlainReference(call->method, accept);
}

/// Whether `call` is made on a plain reference with plain references or
/// literals for arguments, and with type arguments that `acceptType`
/// accepts: `pkt.extract(hdr.h)`.
template <class Accept, class AcceptType>
bool isCallOnPlainReferences(const IR::MethodCallExpression* call, Accept accept,
                             AcceptType acceptType) {
    for (const auto* type : *call->typeArguments)
        if (!acceptType(type)) return false;
    if (!accept(call)) return false;
    for (const auto* argument : *call->arguments) {
        const auto* value = argument->expression;
        if (value->is<IR::Literal>() ? !accept(value) : !isPlainReference(value, accept))
            return false;
    }
    return isPlainReference(call->method, accept);
}

/// The same for the call of `statement`, without type arguments.
template <class Accept>
bool isCallOnPlainReferences(const IR::MethodCallStatement* statement, Accept accept) {
    return isCallOnPlainReferences(statement->methodCall, accept,
                                   [](const IR::Type*) { return false; });
}

/// The name a plain argumentless call statement is made on, or null when
/// `statement` is no such call.
inline const IR::PathExpression* nameOfArgumentlessCall(const IR::MethodCallStatement* statement) {
    const IR::PathExpression* name = nullptr;
    auto root = [&name](const IR::Expression* e) {
        if (const auto* path = e->to<IR::PathExpression>()) name = path;
        return true;
    };
    return isArgumentlessCallOnPlainReference(statement, root) ? name : nullptr;
}

}  // namespace P4

#endif  // FRONTENDS_COMMON_PLAINREFERENCE_H_
