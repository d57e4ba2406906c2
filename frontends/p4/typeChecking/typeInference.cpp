// The rewriting face of the type-inference engine.

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/dump.h"
#include "lib/log.h"

namespace P4 {

TypeInference::TypeInference(TypeMap* typeMap, bool readOnly, bool checkArrayIndices,
                             bool reportUnresolved)
    : TypeInferenceBase(typeMap, readOnly, checkArrayIndices, reportUnresolved) {}

Visitor::profile_t TypeInference::init_apply(const IR::Node* node) {
    // The Transform sets up its walk before start runs, and the profile it made is what the caller
    // gets back.
    auto result = Transform::init_apply(node);
    start(node);
    LOG5(dumpToString(node));
    return result;
}

const IR::Node* TypeInference::apply_visitor(const IR::Node* node, const char* name) {
    // visitCheckpoint receives both ways to a result, the real walk and leftAsIs, as callbacks, so
    // neither runs unless it is called there.
    const IR::Node* result =
        visitCheckpoint(node, [&]() { return Transform::apply_visitor(node, name); },
                        [&]() { return leftAsIs(node, name); });
    // The comparison is by pointer: in read-only mode even an equal copy of the node is refused,
    // since the type map is keyed by node.
    if (readOnly && result != node)
        INTERNAL_BUG("At this point in the compilation typechecking should not infer new types anymore, "
            "but it did: node %1% changed to %2%",
            node, result);
    return result;
}

void TypeInference::end_apply(const IR::Node* node) {
    // The same rule for the root of the walk, checked before finish runs.
    if (readOnly && node != startNode)
        INTERNAL_BUG("At this point in the compilation typechecking should not infer new types anymore, "
            "but it did.");
    finish(node);
    Transform::end_apply(node);
}

const IR::Node* TypeInference::preorder(IR::Expression* expression) {
    // Pruning keeps the Transform from entering the children of an expression that needs no more
    // work.
    if (done()) prune();
    return expression;
}

const IR::Node* TypeInference::preorder(IR::Type* type) {
    if (done()) prune();
    return type;
}

// enterEnclosing comes before the rule, so the rule already runs inside the node. A Transform does
// not call postorder for a pruned node, so leaveEnclosing, otherwise called there, has to be
// called here when the children are skipped.
#define QZM_TYPEINF_TRANSFORM_PRE(T)                                      \
    const IR::Node* TypeInference::preorder(IR::T* node) {                \
        if constexpr (Detail::enclosingWithRule<IR::T>) enterEnclosing(); \
        auto result = TypeInferenceBase::preorder(node);                  \
        if (result.skipChildren) {                                        \
            leaveEnclosing();                                             \
            prune();                                                      \
        }                                                                 \
        return result.node;                                               \
    }
// The postorder macros below call leaveEnclosing, those with a rule only after the rule has
// returned. For a node that is not pruned, the state set on entry therefore lasts through its
// children and its own rule.
QZM_TYPEINF_PREORDER_RULES(QZM_TYPEINF_TRANSFORM_PRE)
#undef QZM_TYPEINF_TRANSFORM_PRE

#define QZM_TYPEINF_TRANSFORM_POST(T, rule)                                          \
    const IR::Node* TypeInference::postorder(IR::T* node) {                          \
        const IR::Node* result = TypeInferenceBase::rule(static_cast<const IR::T*>(node)); \
        leaveEnclosing();                                                            \
        return result;                                                               \
    }
QZM_TYPEINF_POSTORDER_RULES(QZM_TYPEINF_TRANSFORM_POST)
#undef QZM_TYPEINF_TRANSFORM_POST

#define QZM_TYPEINF_TRANSFORM_ENTER(T)                        \
    const IR::Node* TypeInference::preorder(IR::T* node) {    \
        if (std::is_base_of_v<IR::Type, IR::T> && done()) {   \
            prune();                                          \
            return node;                                      \
        }                                                     \
        enterEnclosing();                                     \
        return node;                                          \
    }
QZM_TYPEINF_ENCLOSING_PLAIN(QZM_TYPEINF_TRANSFORM_ENTER)
#undef QZM_TYPEINF_TRANSFORM_ENTER

#define QZM_TYPEINF_TRANSFORM_LEAVE(T)                     \
    const IR::Node* TypeInference::postorder(IR::T* node) { \
        leaveEnclosing();                                  \
        return node;                                       \
    }
QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_TRANSFORM_LEAVE)
#undef QZM_TYPEINF_TRANSFORM_LEAVE

}  // namespace P4
