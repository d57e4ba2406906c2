// Whether the node being visited is written or read where it stands,
// decided from the visiting context alone: climb through the ancestors of
// which the node is the base operand (member access, array or stack index,
// slice), then ask the first ancestor that decides.

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {

// The record that decides, or null when the climb runs off the chain.
const Visitor_Context* decidingContext(const Visitor_Context* ctxt) {
    const Visitor_Context* c = ctxt ? ctxt->parent : nullptr;
    while (c != nullptr && c->node != nullptr && c->child_index == 0 &&
           (c->node->is<IR::ArrayIndex>() || c->node->is<IR::HeaderStackItemRef>() ||
            c->node->is<IR::AbstractSlice>() || c->node->is<IR::Member>()))
        c = c->parent;
    return c != nullptr && c->node != nullptr ? c : nullptr;
}

// What an argument's context chain says: too short to tell, not under a
// call, under a call without a method signature, or matched by position
// to a parameter of the call's signature (its direction set).
enum class ArgumentKind { ShortChain, NotACall, Untyped, Typed };

ArgumentKind argumentDirection(const Visitor_Context* c, IR::Direction& direction) {
    const Visitor_Context* vector = c->parent;
    const Visitor_Context* call = vector ? vector->parent : nullptr;
    if (call == nullptr || call->node == nullptr) return ArgumentKind::ShortChain;
    const auto* mce = call->node->to<IR::MethodCallExpression>();
    if (mce == nullptr) return ArgumentKind::NotACall;
    const auto* type = mce->method->type ? mce->method->type->to<IR::Type_Method>() : nullptr;
    if (type == nullptr) return ArgumentKind::Untyped;
    const auto& params = type->parameters->parameters;
    int index = vector->child_index;
    if (index < 0 || static_cast<std::size_t>(index) >= params.size())
        INTERNAL_BUG("Only %1% parameters; index #%2% requested", params.size(), index);
    direction = params.at(index)->direction;
    return ArgumentKind::Typed;
}

bool primitiveOutput(const IR::Primitive* primitive, int operand) {
    return primitive->isOutput(operand);
}

}  // namespace

bool P4WriteContext::isWrite(bool root_value) {
    const Visitor_Context* c = decidingContext(ctxt);
    if (c == nullptr) return root_value;
    const IR::Node* n = c->node;
    int i = c->child_index;
    if (const auto* prim = n->to<IR::Primitive>()) return primitiveOutput(prim, i);
    if (n->is<IR::BaseAssignmentStatement>()) return i == 0;
    if (n->is<IR::Argument>()) {
        IR::Direction direction = IR::Direction::None;
        switch (argumentDirection(c, direction)) {
            case ArgumentKind::ShortChain:
            case ArgumentKind::NotACall:
                return false;
            case ArgumentKind::Untyped:
                return true;
            case ArgumentKind::Typed:
                return direction == IR::Direction::Out || direction == IR::Direction::InOut;
        }
    }
    if (n->is<IR::ForInStatement>()) return i == 1;
    // The method expression, and through it the object a method is called
    // on, counts as written.
    if (n->is<IR::MethodCallExpression>()) return true;
    return false;
}

bool P4WriteContext::isRead(bool root_value) {
    const Visitor_Context* c = decidingContext(ctxt);
    if (c == nullptr) return root_value;
    const IR::Node* n = c->node;
    int i = c->child_index;
    if (const auto* prim = n->to<IR::Primitive>()) return !primitiveOutput(prim, i);
    if (n->is<IR::AssignmentStatement>()) return i != 0;
    if (n->is<IR::Argument>()) {
        IR::Direction direction = IR::Direction::None;
        switch (argumentDirection(c, direction)) {
            case ArgumentKind::ShortChain:
                return false;
            case ArgumentKind::NotACall:
                return true;
            case ArgumentKind::Untyped:
                return true;
            case ArgumentKind::Typed:
                return direction != IR::Direction::Out;
        }
    }
    if (n->is<IR::IndexedVector<IR::StatOrDecl>>()) return false;
    if (n->is<IR::IfStatement>()) return i == 0;
    return true;
}

}  // namespace P4
