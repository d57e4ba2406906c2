#ifndef IR_VECTOR_H_
#define IR_VECTOR_H_

#include <cstddef>
#include <ostream>

#include "ir/node.h"
#include "lib/safe_vector.h"

namespace P4::Util {
template <class T>
class Enumerator;
}  // namespace P4::Util

namespace P4::IR {

/// The base of the two vector containers; lets code handle a vector of any
/// element class (splicing one vector into another, for instance).
class VectorBase : public Node {
 public:
    static constexpr RTTI::TypeId static_typeId() noexcept { return TypeIds::VectorBase; }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;

    /// The address of the first element slot; the vector must not be empty.
    virtual const void* VectorBase_begin() const = 0;
    /// One past the last element slot; the vector must not be empty.
    virtual const void* VectorBase_end() const = 0;
    virtual std::size_t size() const = 0;
    virtual bool empty() const = 0;

 protected:
    VectorBase() = default;
    explicit VectorBase(Util::SourceInfo srcInfo) : Node(srcInfo) {}
};

/// A sequence of child nodes, itself a node. Instances are listed in the
/// node-definition files and instantiated once (ir-containers.cpp).
template <class T>
class Vector : public VectorBase {
 public:
    safe_vector<const T*> vec;

    using const_iterator = typename safe_vector<const T*>::const_iterator;
    using iterator = typename safe_vector<const T*>::iterator;

    Vector() = default;
    explicit Vector(Util::SourceInfo srcInfo) : VectorBase(srcInfo) {}

    static constexpr RTTI::TypeId static_typeId() noexcept {
        return RTTI::withTopByte(1, T::static_typeId());
    }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;
    cstring node_type_name() const override;

    std::size_t size() const override { return vec.size(); }
    bool empty() const override { return vec.empty(); }
    const void* VectorBase_begin() const override;
    const void* VectorBase_end() const override;
    const_iterator begin() const { return vec.begin(); }
    const_iterator end() const { return vec.end(); }
    /// The element at `index`; range-checked.
    const T* at(std::size_t index) const { return vec.at(index); }
    /// A new lazy enumeration of the elements.
    Util::Enumerator<const T*>* getEnumerator() const;

    /// Appends without checking for null.
    void push_back(T* a) { vec.push_back(a); }
    void push_back(const T* a) { vec.push_back(a); }
    /// Inserts before `pos`; returns the position of the new element.
    iterator insert(const_iterator pos, const T* a) { return vec.insert(pos, a); }

    Vector* clone() const override;
    /// "{", then " " and each element's debug print, then " }".
    void dbprint(std::ostream& out) const override;
    bool operator==(const Node& a) const override;
    /// The same element pointers in the same order.
    bool operator==(const Vector<T>& a) const override;
    bool equiv(const Node& a) const override;
    /// Visits each element under `name`, in place.
    void visit_children(Visitor& v, const char* name) override;
    void visit_children(Visitor& v, const char* name) const override;
};

}  // namespace P4::IR

#endif  // IR_VECTOR_H_
