// The default handlers of the three visitor kinds for the vector instances:
// a Vector<E> hands the node on to the handlers for IR::Node, an
// IndexedVector<E> to those for Vector<E>. The node classes' defaults are
// generated (ir-<def>-visitor-defaults.cpp).

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

namespace {
// Gives the vector instances their fallback handlers in Inspector, Modifier and Transform.
// VectorParent maps a vector type to the next more general type, and the macro below writes twelve
// handlers per instance, each casting the node to that type and calling the overload of the same
// name. Control therefore climbs one type at a time: the Vector<E> handler also receives an
// IndexedVector<E> whose own handler is the default here.
template <template <class> class C, class E>
struct VectorParent;
// The primary template is declared but never defined, so a container other than the two
// specialised here stops the build instead of getting a wrong parent.
template <class E>
struct VectorParent<IR::Vector, E> {
    using type = IR::Node;
};
// The element type is kept: IndexedVector<IR::StatOrDecl> goes to Vector<IR::StatOrDecl>, and from
// there the specialisation above leads to IR::Node.
template <class E>
struct VectorParent<IR::IndexedVector, E> {
    using type = IR::Vector<E>;
};
}  // namespace

// The cast picks the overload; without it each handler would call itself without end. Results are
// passed back unchanged, so the more general handler decides what preorder returns.
// Modifier::revisit casts both nodes because both have the vector type, while Transform::revisit
// passes r as it is, already a plain IR::Node. C and E are bare names, as the body adds IR::
// itself. Keep line comments out of the body: the backslashes would join the following lines to
// them.
#define IRNODE_VECTOR_DEFAULTS(C, E)                                                      \
    bool Inspector::preorder(const IR::C<IR::E>* n) {                                     \
        return preorder(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));         \
    }                                                                                     \
    void Inspector::postorder(const IR::C<IR::E>* n) {                                    \
        postorder(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));               \
    }                                                                                     \
    void Inspector::revisit(const IR::C<IR::E>* n) {                                      \
        revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));                 \
    }                                                                                     \
    void Inspector::loop_revisit(const IR::C<IR::E>* n) {                                 \
        loop_revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));            \
    }                                                                                     \
    bool Modifier::preorder(IR::C<IR::E>* n) {                                            \
        return preorder(static_cast<VectorParent<IR::C, IR::E>::type*>(n));               \
    }                                                                                     \
    void Modifier::postorder(IR::C<IR::E>* n) {                                           \
        postorder(static_cast<VectorParent<IR::C, IR::E>::type*>(n));                     \
    }                                                                                     \
    void Modifier::revisit(const IR::C<IR::E>* n, const IR::C<IR::E>* r) {                \
        revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n),                  \
                static_cast<const VectorParent<IR::C, IR::E>::type*>(r));                 \
    }                                                                                     \
    void Modifier::loop_revisit(const IR::C<IR::E>* n) {                                  \
        loop_revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));            \
    }                                                                                     \
    const IR::Node* Transform::preorder(IR::C<IR::E>* n) {                                \
        return preorder(static_cast<VectorParent<IR::C, IR::E>::type*>(n));               \
    }                                                                                     \
    const IR::Node* Transform::postorder(IR::C<IR::E>* n) {                               \
        return postorder(static_cast<VectorParent<IR::C, IR::E>::type*>(n));              \
    }                                                                                     \
    void Transform::revisit(const IR::C<IR::E>* n, const IR::Node* r) {                   \
        revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n), r);              \
    }                                                                                     \
    void Transform::loop_revisit(const IR::C<IR::E>* n) {                                 \
        loop_revisit(static_cast<const VectorParent<IR::C, IR::E>::type*>(n));            \
    }

// Expands to ordinary member functions, not templates, so an instance may be listed only once; a
// second entry would define the same twelve functions again and fail to compile.
IRNODE_ALL_VECTORS(IRNODE_VECTOR_DEFAULTS)
#undef IRNODE_VECTOR_DEFAULTS

}  // namespace P4
