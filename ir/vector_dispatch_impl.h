/*
 * Each method traces the step and then passes `this` to the visitor, so the overload is chosen by
 * the static type of the concrete vector. The walks in ir/visitor.cpp decide which step runs:
 * preorder and postorder around the children, revisit for a node already finished, loop_revisit
 * for one still under way. Under Modifier and Transform, preorder and postorder get a working
 * copy, hence non-const, while the revisit steps run on the original.
 */
#ifndef IR_VECTOR_DISPATCH_IMPL_H_
#define IR_VECTOR_DISPATCH_IMPL_H_

// The double dispatch of the vector containers to the visitor's handlers
// for their own instance. Included by container_impl.h, where every
// instance is instantiated once.

#include "ir/indexed_vector.h"
#include "ir/vector.h"
#include "ir/visitor.h"

namespace P4::IR {

// False makes the walk skip the children and postorder, but edits already made to this copy are
// still kept.
template <class T>
bool Vector<T>::apply_visitor_preorder(Modifier& v) {
    this->traceVisit("Mod pre");
    return v.preorder(this);
}

template <class T>
void Vector<T>::apply_visitor_postorder(Modifier& v) {
    this->traceVisit("Mod post");
    v.postorder(this);
}

template <class T>
void Vector<T>::apply_visitor_revisit(Modifier& v, const Node* n) const {
    this->traceVisit("Mod revisit");
    // The unchecked cast holds because a Modifier walk records the node itself or a clone of it,
    // so the class never changes.
    v.revisit(this, static_cast<const Vector<T>*>(n));
}

template <class T>
void Vector<T>::apply_visitor_loop_revisit(Modifier& v) const {
    this->traceVisit("Mod loop_revisit");
    v.loop_revisit(this);
}

template <class T>
bool Vector<T>::apply_visitor_preorder(Inspector& v) const {
    this->traceVisit("Insp pre");
    return v.preorder(this);
}

template <class T>
void Vector<T>::apply_visitor_postorder(Inspector& v) const {
    this->traceVisit("Insp post");
    v.postorder(this);
}

template <class T>
void Vector<T>::apply_visitor_revisit(Inspector& v) const {
    this->traceVisit("Insp revisit");
    v.revisit(this);
}

template <class T>
void Vector<T>::apply_visitor_loop_revisit(Inspector& v) const {
    this->traceVisit("Insp loop_revisit");
    v.loop_revisit(this);
}

// Returning `this` continues with the children, null drops the vector, and another node is
// normally cloned and walked in its place.
template <class T>
const Node* Vector<T>::apply_visitor_preorder(Transform& v) {
    this->traceVisit("Trans pre");
    return v.preorder(this);
}

template <class T>
const Node* Vector<T>::apply_visitor_postorder(Transform& v) {
    this->traceVisit("Trans post");
    return v.postorder(this);
}

template <class T>
void Vector<T>::apply_visitor_revisit(Transform& v, const Node* n) const {
    this->traceVisit("Trans revisit");
    // Passed on as a plain Node, since a Transform may have replaced the vector with another class
    // or with null.
    v.revisit(this, n);
}

template <class T>
void Vector<T>::apply_visitor_loop_revisit(Transform& v) const {
    this->traceVisit("Trans loop_revisit");
    v.loop_revisit(this);
}

// The body cannot be shared through a common base: `this` would then have the base's static type
// and select a different handler.
template <class T>
bool IndexedVector<T>::apply_visitor_preorder(Modifier& v) {
    this->traceVisit("Mod pre");
    return v.preorder(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_postorder(Modifier& v) {
    this->traceVisit("Mod post");
    v.postorder(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_revisit(Modifier& v, const Node* n) const {
    this->traceVisit("Mod revisit");
    v.revisit(this, static_cast<const IndexedVector<T>*>(n));
}

template <class T>
void IndexedVector<T>::apply_visitor_loop_revisit(Modifier& v) const {
    this->traceVisit("Mod loop_revisit");
    v.loop_revisit(this);
}

template <class T>
bool IndexedVector<T>::apply_visitor_preorder(Inspector& v) const {
    this->traceVisit("Insp pre");
    return v.preorder(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_postorder(Inspector& v) const {
    this->traceVisit("Insp post");
    v.postorder(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_revisit(Inspector& v) const {
    this->traceVisit("Insp revisit");
    v.revisit(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_loop_revisit(Inspector& v) const {
    this->traceVisit("Insp loop_revisit");
    v.loop_revisit(this);
}

template <class T>
const Node* IndexedVector<T>::apply_visitor_preorder(Transform& v) {
    this->traceVisit("Trans pre");
    return v.preorder(this);
}

template <class T>
const Node* IndexedVector<T>::apply_visitor_postorder(Transform& v) {
    this->traceVisit("Trans post");
    return v.postorder(this);
}

template <class T>
void IndexedVector<T>::apply_visitor_revisit(Transform& v, const Node* n) const {
    this->traceVisit("Trans revisit");
    v.revisit(this, n);
}

// Reached when the vector turns up again below itself; if the handler returns, the walk leaves the
// original in this place.
template <class T>
void IndexedVector<T>::apply_visitor_loop_revisit(Transform& v) const {
    this->traceVisit("Trans loop_revisit");
    v.loop_revisit(this);
}

}  // namespace P4::IR

#endif  // IR_VECTOR_DISPATCH_IMPL_H_
