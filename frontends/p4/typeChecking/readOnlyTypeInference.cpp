// The read-only face of the type-inference engine.

#include "frontends/p4/typeChecking/typeChecker.h"

namespace P4 {

namespace {

// Holds a read-only run to its contract: a rule of the shared engine may record types for a node,
// but it must hand back the very node it was given. The test compares addresses, so a rebuilt node
// with equal content counts as a change too and stops the compiler with an internal error.
void checkConstant(const IR::Node* node, const IR::Node* result) {
    if (node == result) return;
    INTERNAL_BUG("At this point in the compilation typechecking should not infer new types anymore, "
        "but it did: node %1% changed to %2%",
        node, result);
}

}  // namespace

// The base class is set up before start(), and end_apply() goes the other way round, finish()
// first, so the engine's own setup lies inside that of the inspector.
Visitor::profile_t ReadOnlyTypeInference::init_apply(const IR::Node* node) {
    auto result = Inspector::init_apply(node);
    start(node);
    return result;
}

const IR::Node* ReadOnlyTypeInference::apply_visitor(const IR::Node* node, const char* name) {
    return visitCheckpoint(node, [&]() { return Inspector::apply_visitor(node, name); },
                           [&]() { return leftAsIs(node, name); });
}

void ReadOnlyTypeInference::end_apply(const IR::Node* node) {
    finish(node);
    Inspector::end_apply(node);
}

bool ReadOnlyTypeInference::preorder(const IR::Expression*) { return !done(); }

bool ReadOnlyTypeInference::preorder(const IR::Type*) { return !done(); }

// An Inspector whose preorder returns false visits neither the children nor the postorder. A rule
// that asks to skip the children therefore has leaveEnclosing() called here, because the postorder
// that would otherwise call it does not run for that node.
#define QZM_TYPEINF_INSPECTOR_PRE(T)                                          \
    bool ReadOnlyTypeInference::preorder(const IR::T* node) {                 \
        if constexpr (Detail::enclosingWithRule<IR::T>) enterEnclosing();     \
        auto result = TypeInferenceBase::preorder(node);                      \
        checkConstant(node, result.node);                                     \
        if (result.skipChildren) leaveEnclosing();                            \
        return !result.skipChildren;                                          \
    }
QZM_TYPEINF_PREORDER_RULES(QZM_TYPEINF_INSPECTOR_PRE)
#undef QZM_TYPEINF_INSPECTOR_PRE

#define QZM_TYPEINF_INSPECTOR_POST(T, rule)                     \
    void ReadOnlyTypeInference::postorder(const IR::T* node) {  \
        checkConstant(node, TypeInferenceBase::rule(node));     \
        leaveEnclosing();                                       \
    }
QZM_TYPEINF_POSTORDER_RULES(QZM_TYPEINF_INSPECTOR_POST)
#undef QZM_TYPEINF_INSPECTOR_POST

#define QZM_TYPEINF_INSPECTOR_ENTER(T)                                   \
    bool ReadOnlyTypeInference::preorder(const IR::T*) {                 \
        if (std::is_base_of_v<IR::Type, IR::T> && done()) return false;  \
        enterEnclosing();                                                \
        return true;                                                     \
    }
QZM_TYPEINF_ENCLOSING_PLAIN(QZM_TYPEINF_INSPECTOR_ENTER)
#undef QZM_TYPEINF_INSPECTOR_ENTER

#define QZM_TYPEINF_INSPECTOR_LEAVE(T) \
    void ReadOnlyTypeInference::postorder(const IR::T*) { leaveEnclosing(); }
QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_INSPECTOR_LEAVE)
#undef QZM_TYPEINF_INSPECTOR_LEAVE

}  // namespace P4
