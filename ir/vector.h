#ifndef IR_VECTOR_H_
#define IR_VECTOR_H_

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <type_traits>
#include <utility>

#include "ir/node.h"
#include "lib/exceptions.h"
#include "lib/safe_vector.h"

namespace P4 {
struct Visitor_Context;
}  // namespace P4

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
    VectorBase(const VectorBase&) = default;
    // Node has no move: a moved vector still takes a fresh node id.
    VectorBase(VectorBase&&) = default;
    VectorBase& operator=(const VectorBase&) = default;
    VectorBase& operator=(VectorBase&&) = default;
    /// The node part of a vector read back from IR JSON.
    explicit VectorBase(JSONLoader& json) : Node(json) {}
};

/// A sequence of child nodes, itself a node. Instances are listed in the
/// node-definition files and instantiated once (ir-containers.cpp). The
/// vector stores what it is given, nulls included; `validate` of the
/// holders rejects nulls where they matter.
template <class T>
class Vector : public VectorBase {
 public:
    safe_vector<const T*> vec;

    using value_type = const T*;
    using iterator = typename safe_vector<const T*>::iterator;
    using const_iterator = typename safe_vector<const T*>::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    Vector() = default;
    Vector(const Vector&) = default;
    Vector(Vector&&) = default;
    Vector& operator=(const Vector&) = default;
    Vector& operator=(Vector&&) = default;
    Vector(std::initializer_list<const T*> a) : vec(a) {}
    explicit Vector(const safe_vector<const T*>& a) : vec(a) {}
    explicit Vector(const T* a) { vec.push_back(a); }
    /// The elements the enumerator yields from its next one on; it is left
    /// as the walk leaves it.
    explicit Vector(Util::Enumerator<const T*>* e);
    /// Reads the node part and "vec" (ir/json_container_impl.h).
    explicit Vector(JSONLoader& json);
    static Node* fromJSON(JSONLoader& json);
    /// "vec": the elements in order.
    void toJSON(JSONGenerator& json) const override;

    static constexpr RTTI::TypeId static_typeId() noexcept {
        return RTTI::withTopByte(1, T::static_typeId());
    }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;
    cstring node_type_name() const override;

    // Element access.
    std::size_t size() const override { return vec.size(); }
    bool empty() const override { return vec.empty(); }
    const void* VectorBase_begin() const override;
    const void* VectorBase_end() const override;
    iterator begin() { return vec.begin(); }
    iterator end() { return vec.end(); }
    const_iterator begin() const { return vec.begin(); }
    const_iterator end() const { return vec.end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    /// The vector must not be empty.
    const T*& front() { return vec.front(); }
    const T* const& front() const { return vec.front(); }
    const T*& back() { return vec.back(); }
    const T* const& back() const { return vec.back(); }
    /// Range-checked, as is `operator[]`.
    const T*& at(std::size_t index) { return vec.at(index); }
    const T* const& at(std::size_t index) const { return vec.at(index); }
    const T*& operator[](std::size_t index) { return vec.at(index); }
    const T* const& operator[](std::size_t index) const { return vec.at(index); }
    /// A new lazy enumeration of the elements; the vector must not change
    /// while it is in use.
    Util::Enumerator<const T*>* getEnumerator() const;

    // Editing: thin layers over `vec`, which take elements unchecked.
    /// Growing appends nulls.
    void resize(std::size_t n) { vec.resize(n); }
    void clear() { vec.clear(); }
    iterator erase(const_iterator pos) { return vec.erase(pos); }
    iterator erase(const_iterator first, const_iterator last) { return vec.erase(first, last); }
    /// Inserts before `pos`; returns the position of the new element.
    iterator insert(const_iterator pos, const T* a) { return vec.insert(pos, a); }
    /// Inserts `n` copies of `a`; returns the position of the first (or
    /// `pos` when n is 0).
    iterator insert(const_iterator pos, std::size_t n, const T* a) { return vec.insert(pos, n, a); }
    void push_back(T* a) { vec.push_back(a); }
    void push_back(const T* a) { vec.push_back(a); }
    /// The vector must not be empty.
    void pop_back() { vec.pop_back(); }
    /// Makes a new annotation from the arguments and appends it; only the
    /// vector of annotations has it.
    template <class... Args, class U = T,
              std::enable_if_t<std::is_same_v<U, Annotation>, int> = 0>
    void emplace_back(Args&&... args) {
        vec.push_back(new U(std::forward<Args>(args)...));
    }
    /// Appends a T, or every element of a vector of T; does nothing for null.
    void pushBackOrAppend(const Node* item);
    /// An internal failure at the first null element.
    void check_null() const {
        for (const T* e : vec) INTERNAL_CHECK_NULL(e);
    }

    Vector* clone() const override;
    /// "{", then " " and each element's debug print, then " }".
    void dbprint(std::ostream& out) const override;
    bool operator==(const Node& a) const override;
    /// The same element pointers in the same order.
    bool operator==(const Vector<T>& a) const override;
    bool equiv(const Node& a) const override;
    // The double dispatch to the visitor's handlers for this instance.
    bool apply_visitor_preorder(Modifier& v) override;
    void apply_visitor_postorder(Modifier& v) override;
    void apply_visitor_revisit(Modifier& v, const Node* n) const override;
    void apply_visitor_loop_revisit(Modifier& v) const override;
    bool apply_visitor_preorder(Inspector& v) const override;
    void apply_visitor_postorder(Inspector& v) const override;
    void apply_visitor_revisit(Inspector& v) const override;
    void apply_visitor_loop_revisit(Inspector& v) const override;
    const Node* apply_visitor_preorder(Transform& v) override;
    const Node* apply_visitor_postorder(Transform& v) override;
    void apply_visitor_revisit(Transform& v, const Node* n) const override;
    void apply_visitor_loop_revisit(Transform& v) const override;
    /// Visits each element under `name`, applying each result in place:
    /// null removes, a vector is spliced in, a T replaces.
    void visit_children(Visitor& v, const char* name) override;
    void visit_children(Visitor& v, const char* name) const override;
    /// Visits the elements as alternative branches of control flow, each
    /// with its own flow clone of `v`; results are applied after all ran.
    virtual void parallel_visit_children(Visitor& v, const char* name);
    virtual void parallel_visit_children(Visitor& v, const char* name) const;

    /// Runs `v` over this vector as the root of a walk; the vector the walk
    /// produced (this one, a changed copy, or null).
    const Vector<T>* apply(Visitor& v, const Visitor_Context* ctx = nullptr) const;
    const Vector<T>* apply(Visitor&& v, const Visitor_Context* ctx = nullptr) const {
        return apply(v, ctx);
    }

 private:
    /// How many elements ahead of the one being visited are fetched from
    /// memory: a walk's first touch of each node is what it waits for most.
    static constexpr std::size_t prefetchDistance = 2;
    void prefetchFirst() const;
};

}  // namespace P4::IR

#endif  // IR_VECTOR_H_
