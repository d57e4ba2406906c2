#include "frontends/p4/resetHeaders.h"

#include "frontends/p4/visitContext.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

DoResetHeaders::DoResetHeaders(const TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoResetHeaders");
}

void DoResetHeaders::generateResets(const TypeMap* typeMap, const IR::Type* type,
                                    const IR::Expression* expr,
                                    IR::Vector<IR::StatOrDecl>* resets) {
    if (type->is<IR::Type_Struct>() || type->is<IR::Type_HeaderUnion>()) {
        for (const auto* field : type->to<IR::Type_StructLike>()->fields) {
            const auto* member = new IR::Member(expr, field->name);
            generateResets(typeMap, typeMap->getType(field, true), member, resets);
        }
    } else if (type->is<IR::Type_Header>()) {
        const auto* method = new IR::Member(expr->srcInfo, expr, IR::ID(IR::Type_Header::setInvalid));
        const auto* call = new IR::MethodCallExpression(expr->srcInfo, method);
        LOG3("Reset header " << expr);
        resets->push_back(new IR::MethodCallStatement(call->srcInfo, call));
    } else if (const auto* stack = type->to<IR::Type_Array>()) {
        if (!stack->sizeKnown()) {
            ::P4::error(ErrorType::ERR_UNSUPPORTED, "%1%: stack size is not a compile-time constant",
                        stack);
            return;
        }
        size_t size = stack->getSize();
        for (size_t i = 0; i < size; i++) {
            const auto* index = new IR::Constant(new IR::Type_InfInt(), static_cast<unsigned>(i));
            const auto* element = new IR::ArrayIndex(expr, index);
            generateResets(typeMap, stack->elementType, element, resets);
        }
    }
}

const IR::Node* DoResetHeaders::postorder(IR::Declaration_Variable* decl) {
    if (decl->initializer != nullptr) return decl;
    const IR::Node* parent = ownerNode(getContext());
    LOG3("DoResetHeaders context " << IR::dbp(parent));
    // A loop variable takes its values from the loop.
    if (parent == nullptr || parent->is<IR::ForInStatement>()) return decl;
    const IR::Type* type = typeMap->getType(getOriginal(), true);
    const auto* expr = new IR::PathExpression(decl->name.srcInfo, new IR::Path(decl->name));
    if (parent->is<IR::P4Parser>() || parent->is<IR::P4Control>()) {
        generateResets(typeMap, type, expr, &pendingResets);
        return decl;
    }
    auto* result = new IR::Vector<IR::StatOrDecl>();
    result->push_back(decl);
    generateResets(typeMap, type, expr, result);
    if (result->size() == 1) return decl;
    return result;
}

const IR::Node* DoResetHeaders::postorder(IR::ParserState* state) {
    if (state->name.name != IR::ParserState::start || pendingResets.empty()) return state;
    IR::IndexedVector<IR::StatOrDecl> components = pendingResets;
    for (const auto* component : state->components) components.push_back(component);
    state->components = components;
    pendingResets.clear();
    return state;
}

const IR::Node* DoResetHeaders::postorder(IR::P4Control* control) {
    if (pendingResets.empty()) return control;
    IR::IndexedVector<IR::StatOrDecl> components = pendingResets;
    for (const auto* component : control->body->components) components.push_back(component);
    control->body = new IR::BlockStatement(control->body->srcInfo, control->body->annotations,
                                           components);
    pendingResets.clear();
    return control;
}

}  // namespace P4
