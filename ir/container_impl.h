#ifndef IR_CONTAINER_IMPL_H_
#define IR_CONTAINER_IMPL_H_

// The member bodies of the container templates. Only ir-containers.cpp
// includes this: every instance is instantiated there once, and the other
// translation units see `extern template` declarations.

#include <string>

#include "ir/indexed_vector.h"
#include "ir/namemap.h"
#include "ir/vector.h"
#include "ir/visitor.h"
#include "lib/exceptions.h"
#include "lib/indent.h"

namespace P4::IR {

// -- Vector -------------------------------------------------------------------

template <class T>
cstring Vector<T>::static_type_name() {
    static const cstring name("Vector<" + std::string(T::static_type_name().string_view()) + ">");
    return name;
}

template <class T>
RTTI::TypeId Vector<T>::typeId() const noexcept {
    return static_typeId();
}

template <class T>
bool Vector<T>::isA(RTTI::TypeId id) const noexcept {
    return id == static_typeId() || VectorBase::isA(id);
}

template <class T>
const void* Vector<T>::toImpl(RTTI::TypeId id) const noexcept {
    if (id == static_typeId()) return this;
    return VectorBase::toImpl(id);
}

template <class T>
cstring Vector<T>::node_type_name() const {
    return static_type_name();
}

template <class T>
const void* Vector<T>::VectorBase_begin() const {
    // at() raises the standard range error on an empty vector.
    return &vec.at(0);
}

template <class T>
const void* Vector<T>::VectorBase_end() const {
    return &vec.at(0) + vec.size();
}

template <class T>
Util::Enumerator<const T*>* Vector<T>::getEnumerator() const {
    INTERNAL_UNIMPLEMENTED("%1%: enumerators are not written yet", node_type_name());
}

template <class T>
Vector<T>* Vector<T>::clone() const {
    return new Vector<T>(*this);
}

template <class T>
void Vector<T>::dbprint(std::ostream& out) const {
    out << "{";
    ++indent_t::getindent(out);
    for (const T* e : vec) out << " " << static_cast<const IHasDbPrint*>(e);
    --indent_t::getindent(out);
    out << " }";
}

template <class T>
bool Vector<T>::operator==(const Node& a) const {
    return a.operator==(*this);
}

template <class T>
bool Vector<T>::operator==(const Vector<T>& a) const {
    return vec == a.vec;
}

template <class T>
bool Vector<T>::equiv(const Node& a_) const {
    if (this == &a_) return true;
    if (typeId() != a_.typeId()) return false;
    const auto& a = static_cast<const Vector<T>&>(a_);
    if (size() != a.size()) return false;
    for (std::size_t i = 0; i < vec.size(); ++i)
        if (!vec[i]->equiv(*a.vec[i])) return false;
    return true;
}

template <class T>
void Vector<T>::visit_children(Visitor&, const char*) {
    INTERNAL_UNIMPLEMENTED("%1%: rewriting visits of vectors are not written yet",
                           node_type_name());
}

template <class T>
void Vector<T>::visit_children(Visitor& v, const char* name) const {
    for (const T* const& e : vec) v.visit(e, name);
}

// -- IndexedVector ------------------------------------------------------------

template <class T>
cstring IndexedVector<T>::static_type_name() {
    static const cstring name("IndexedVector<" +
                              std::string(T::static_type_name().string_view()) + ">");
    return name;
}

template <class T>
RTTI::TypeId IndexedVector<T>::typeId() const noexcept {
    return static_typeId();
}

template <class T>
bool IndexedVector<T>::isA(RTTI::TypeId id) const noexcept {
    return id == static_typeId() || Vector<T>::isA(id);
}

template <class T>
const void* IndexedVector<T>::toImpl(RTTI::TypeId id) const noexcept {
    if (id == static_typeId()) return this;
    return Vector<T>::toImpl(id);
}

template <class T>
cstring IndexedVector<T>::node_type_name() const {
    return static_type_name();
}

template <class T>
Util::Enumerator<const IDeclaration*>* IndexedVector<T>::getDeclarations() const {
    INTERNAL_UNIMPLEMENTED("%1%: enumerators are not written yet", node_type_name());
}

template <class T>
void IndexedVector<T>::push_back(T*) {
    INTERNAL_UNIMPLEMENTED("%1%: indexed appending is not written yet", node_type_name());
}

template <class T>
void IndexedVector<T>::push_back(const T*) {
    INTERNAL_UNIMPLEMENTED("%1%: indexed appending is not written yet", node_type_name());
}

template <class T>
typename IndexedVector<T>::iterator IndexedVector<T>::insert(const_iterator, const T*) {
    INTERNAL_UNIMPLEMENTED("%1%: indexed inserting is not written yet", node_type_name());
}

template <class T>
IndexedVector<T>* IndexedVector<T>::clone() const {
    return new IndexedVector<T>(*this);
}

template <class T>
bool IndexedVector<T>::operator==(const Node& a) const {
    return a.operator==(*this);
}

template <class T>
bool IndexedVector<T>::operator==(const Vector<T>& a) const {
    return static_cast<const Node&>(a).operator==(*this);
}

template <class T>
bool IndexedVector<T>::operator==(const IndexedVector<T>& a) const {
    return this->vec == a.vec;
}

template <class T>
void IndexedVector<T>::visit_children(Visitor&, const char*) {
    INTERNAL_UNIMPLEMENTED("%1%: rewriting visits of vectors are not written yet",
                           node_type_name());
}

template <class T>
void IndexedVector<T>::visit_children(Visitor& v, const char* name) const {
    Vector<T>::visit_children(v, name);
}

// -- NameMap ------------------------------------------------------------------

#define IRNODE_NAMEMAP_TEMPLATE                                                 \
    template <class T, template <class K, class V, class COMP, class ALLOC> class MAP, \
              class COMP, class ALLOC>
#define IRNODE_NAMEMAP NameMap<T, MAP, COMP, ALLOC>

IRNODE_NAMEMAP_TEMPLATE
cstring IRNODE_NAMEMAP::static_type_name() {
    static const cstring name("NameMap<" + std::string(T::static_type_name().string_view()) +
                              ">");
    return name;
}

IRNODE_NAMEMAP_TEMPLATE
RTTI::TypeId IRNODE_NAMEMAP::typeId() const noexcept {
    return static_typeId();
}

IRNODE_NAMEMAP_TEMPLATE
bool IRNODE_NAMEMAP::isA(RTTI::TypeId id) const noexcept {
    return id == static_typeId() || Node::isA(id);
}

IRNODE_NAMEMAP_TEMPLATE
const void* IRNODE_NAMEMAP::toImpl(RTTI::TypeId id) const noexcept {
    if (id == static_typeId()) return this;
    return Node::toImpl(id);
}

IRNODE_NAMEMAP_TEMPLATE
cstring IRNODE_NAMEMAP::node_type_name() const {
    return static_type_name();
}

IRNODE_NAMEMAP_TEMPLATE
Util::Enumerator<const T*>* IRNODE_NAMEMAP::valueEnumerator() const {
    INTERNAL_UNIMPLEMENTED("%1%: enumerators are not written yet", node_type_name());
}

IRNODE_NAMEMAP_TEMPLATE
IRNODE_NAMEMAP* IRNODE_NAMEMAP::clone() const {
    return new NameMap(*this);
}

IRNODE_NAMEMAP_TEMPLATE
bool IRNODE_NAMEMAP::operator==(const Node& a) const {
    // Name maps have no overload of their own in Node: compare here.
    if (typeId() != a.typeId()) return false;
    return *this == static_cast<const NameMap&>(a);
}

IRNODE_NAMEMAP_TEMPLATE
bool IRNODE_NAMEMAP::equiv(const Node& a_) const {
    if (this == &a_) return true;
    if (typeId() != a_.typeId()) return false;
    const auto& a = static_cast<const NameMap&>(a_);
    if (symbols.size() != a.symbols.size()) return false;
    auto it = a.symbols.begin();
    for (const auto& [name, value] : symbols) {
        if (name != it->first || !value->equiv(*it->second)) return false;
        ++it;
    }
    return true;
}

IRNODE_NAMEMAP_TEMPLATE
void IRNODE_NAMEMAP::visit_children(Visitor&, const char*) {
    INTERNAL_UNIMPLEMENTED("%1%: visits of name maps are not written yet", node_type_name());
}

IRNODE_NAMEMAP_TEMPLATE
void IRNODE_NAMEMAP::visit_children(Visitor&, const char*) const {
    INTERNAL_UNIMPLEMENTED("%1%: visits of name maps are not written yet", node_type_name());
}

#undef IRNODE_NAMEMAP
#undef IRNODE_NAMEMAP_TEMPLATE

}  // namespace P4::IR

#endif  // IR_CONTAINER_IMPL_H_
