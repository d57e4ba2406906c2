#ifndef MIDEND_WRITTENAT_H_
#define MIDEND_WRITTENAT_H_

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Whether the expression whose visiting context is `ctxt` is written where
/// it stands: the target of an assignment or an out or inout argument.
/// Unlike the context-only test, the direction of an argument comes from the
/// call's type in the type map, so calls whose expressions carry no types
/// are judged by their parameters.
inline bool writtenAt(const Visitor_Context* ctxt, const TypeMap* typeMap) {
    const Visitor_Context* c = ctxt == nullptr ? nullptr : ctxt->parent;
    while (c != nullptr && c->node != nullptr && c->child_index == 0 &&
           (c->node->is<IR::ArrayIndex>() || c->node->is<IR::HeaderStackItemRef>() ||
            c->node->is<IR::AbstractSlice>() || c->node->is<IR::Member>()))
        c = c->parent;
    if (c == nullptr || c->node == nullptr) return false;
    if (c->node->is<IR::BaseAssignmentStatement>()) return c->child_index == 0;
    if (const auto* argument = c->node->to<IR::Argument>()) {
        const Visitor_Context* vector = c->parent;
        const Visitor_Context* call = vector == nullptr ? nullptr : vector->parent;
        if (call == nullptr || call->original == nullptr) return false;
        const auto* mce = call->original->to<IR::MethodCallExpression>();
        if (mce == nullptr) return false;
        const auto* type = typeMap->getType(mce->method, false);
        const auto* methodType = type == nullptr ? nullptr : type->to<IR::Type_MethodBase>();
        // Without a signature it may be written.
        if (methodType == nullptr) return true;
        const auto& parameters = methodType->parameters->parameters;
        const IR::Parameter* parameter = nullptr;
        if (!argument->name.name.isNullOrEmpty())
            parameter = parameters.getDeclaration<IR::Parameter>(argument->name.name);
        else if (vector->child_index >= 0 &&
                 static_cast<size_t>(vector->child_index) < parameters.size())
            parameter = parameters.at(vector->child_index);
        if (parameter == nullptr) return true;
        return parameter->direction == IR::Direction::Out ||
               parameter->direction == IR::Direction::InOut;
    }
    // The object a method is called on counts as written.
    return c->node->is<IR::MethodCallExpression>();
}

}  // namespace P4

#endif  // MIDEND_WRITTENAT_H_
