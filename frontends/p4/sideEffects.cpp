#include "frontends/p4/sideEffects.h"

#include "frontends/p4/methodInstance.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

bool hasNoSideEffectsAnnotation(const IR::IAnnotated* annotated) {
    if (annotated == nullptr) return false;
    for (const IR::Annotation* a : annotated->getAnnotations())
        if (a->name.name == IR::Annotation::noSideEffectsAnnotation) return true;
    return false;
}

}  // namespace

void SideEffects::postorder(const IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap, typeMap == nullptr);
    if (mi != nullptr) {
        if (const auto* ec = mi->to<ExternCall>()) {
            if (hasNoSideEffectsAnnotation(ec->method)) return;
        } else if (const auto* fc = mi->to<FunctionCall>()) {
            if (hasNoSideEffectsAnnotation(fc->function)) return;
        } else if (const auto* bim = mi->to<BuiltInMethod>()) {
            if (bim->name.name == IR::Type_Header::isValid) return;
        }
    }
    nodeWithSideEffect = call;
    sideEffectCount++;
}

void SideEffects::postorder(const IR::ConstructorCallExpression* call) {
    nodeWithSideEffect = call;
    sideEffectCount++;
}

bool SideEffects::check(const IR::Expression* expression, const Visitor* visitor,
                        TypeMap* typeMap, const Visitor_Context* ctxt) {
    SideEffects inspector(typeMap);
    inspector.setCalledBy(visitor);
    expression->apply(inspector, ctxt);
    return inspector.nodeWithSideEffect != nullptr;
}

HasTableApply::HasTableApply(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("HasTableApply");
}

void HasTableApply::postorder(const IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap, false, nullptr, false);
    if (mi == nullptr || !mi->isApply() || mi->object == nullptr) return;
    const auto* table = mi->object->to<IR::P4Table>();
    if (table == nullptr) return;
    INTERNAL_CHECK(appliedTable == nullptr,
                   "%1% and %2%: multiple table applications in one expression", appliedTable,
                   table);
    appliedTable = table;
    applyCall = call;
    LOG3("Invoked table is " << table);
}

}  // namespace P4
