#ifndef IR_INDEXED_VECTOR_H_
#define IR_INDEXED_VECTOR_H_

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "ir/vector.h"
#include "lib/exceptions.h"
#include "lib/shared_string_map.h"

namespace P4::IR {

namespace Detail {
/// Names X through a template parameter, so that code in the container
/// templates may use classes that are still incomplete where it is written
/// (the interfaces come from the generated header, after this one).
template <class Any, class X>
struct Dependent {
    using type = X;
};
}  // namespace Detail

/// A vector of declarations with an index from name to declaration. Every
/// element that is a declaration has an entry under its name, except when
/// its name was taken first by another one (then `hasDuplicates` is set and
/// the duplicate is reported). Elements that are no declarations (and
/// nulls) are in the vector only. The editing members keep the index in
/// step; the inherited slot access (`at`, `operator[]`) does not.
///
/// The key of an element is the name of the ID its getName() returns (the
/// current name, not the one before a renaming); names are interned, so
/// keys compare by pointer. Entries come in the order they were made, which
/// may differ from the elements' order: an element inserted in the middle,
/// or stored by `replace`, gets its entry last. Copies share the index
/// until one edits it and take the flag, so no duplicate is reported
/// twice. A rewriting walk unindexes each element that leaves
/// before anything enters in its place, so a replacement under the same
/// name is no duplicate; what it splices in is indexed in the order of the
/// returned vector.
template <class T>
class IndexedVector : public Vector<T> {
    using Decl = typename Detail::Dependent<T, IDeclaration>::type;

 public:
    /// Name to declaration, in the order the entries were made.
    SharedStringMap<const IDeclaration*> declarations;
    /// Set when a name was entered twice; never reset.
    bool hasDuplicates = false;

    using typename Vector<T>::const_iterator;
    using typename Vector<T>::iterator;

    IndexedVector() = default;
    /// A new node with the same elements, index (shared) and flag.
    IndexedVector(const IndexedVector&) = default;
    /// Takes over elements and index; the source is left empty.
    IndexedVector(IndexedVector&& a)
        : Vector<T>(std::move(a)),
          declarations(std::move(a.declarations)),
          hasDuplicates(a.hasDuplicates) {
        a.vec.clear();
        a.declarations.clear();
    }
    IndexedVector(std::initializer_list<const T*> a) : Vector<T>(a) {
        for (const T* e : this->vec) insertInMap(e);
    }
    /// Only the elements are taken, not the vector's node part.
    explicit IndexedVector(const Vector<T>& a) { initFrom(a.vec); }
    explicit IndexedVector(const safe_vector<const T*>& a) { initFrom(a); }
    /// `a` must not be null.
    explicit IndexedVector(const T* a) { push_back(a); }
    /// Reads the vector and "declarations" (ir/json_container_impl.h).
    explicit IndexedVector(JSONLoader& json);
    static Node* fromJSON(JSONLoader& json);
    /// The vector's members, then "declarations" in entry order.
    void toJSON(JSONGenerator& json) const override;
    /// Copies the node part too (node id included), then elements, index
    /// and flag.
    IndexedVector& operator=(const IndexedVector&) = default;
    IndexedVector& operator=(IndexedVector&&) = default;

    static constexpr RTTI::TypeId static_typeId() noexcept {
        return RTTI::withTopByte(2, T::static_typeId());
    }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;
    cstring node_type_name() const override;

    // Lookup.
    /// The declaration entered under `name`, or null.
    const IDeclaration* getDeclaration(cstring name) const {
        auto it = declarations.find(name);
        return it == declarations.end() ? nullptr : it->second;
    }
    /// The same for a text; a text never interned names nothing, and the
    /// lookup does not intern it.
    const IDeclaration* getDeclaration(std::string_view name) const {
        cstring interned = cstring::get_cached(name);
        return interned ? getDeclaration(interned) : nullptr;
    }
    /// The declaration entered under `name` if it is a U, else null.
    template <class U>
    const U* getDeclaration(cstring name) const {
        const Decl* d = getDeclaration(name);
        return d ? d->template to<U>() : nullptr;
    }
    /// A new lazy enumeration of the declarations, in entry order; the
    /// index must not change while it is in use.
    Util::Enumerator<const IDeclaration*>* getDeclarations() const;

    // The index of single elements.
    /// Enters a declaration under its name; a taken name is reported and
    /// the first declaration keeps it.
    void insertInMap(const T* a);
    /// Removes the entry under a declaration's name, whichever it holds.
    void removeFromMap(const T* a);

    // Editing that keeps the index; these hide the unindexed forms of Vector.
    void clear() {
        this->vec.clear();
        declarations.clear();
    }
    /// Shrinking unindexes the dropped elements; growing appends nulls.
    void resize(std::size_t n) {
        if (n < this->size())
            erase(this->vec.begin() + n, this->vec.end());
        else
            this->vec.resize(n);
    }
    iterator erase(const_iterator pos) {
        removeFromMap(*pos);
        return this->vec.erase(pos);
    }
    iterator erase(const_iterator first, const_iterator last) {
        for (auto it = first; it != last; ++it) removeFromMap(*it);
        return this->vec.erase(first, last);
    }
    /// Indexes, then inserts before `pos`; returns the new element's position.
    iterator insert(const_iterator pos, const T* a) {
        insertInMap(a);
        return this->vec.insert(pos, a);
    }
    /// Indexes the range in order, then inserts it before `pos`; returns
    /// the position of the first inserted element.
    template <class It>
    iterator insert(const_iterator pos, It first, It last) {
        for (It it = first; it != last; ++it) insertInMap(*it);
        return this->vec.insert(pos, first, last);
    }
    /// Unindexes the element at `pos`, stores `a` there and indexes it;
    /// returns the position after it.
    iterator replace(const_iterator pos, const T* a) {
        auto it = this->vec.begin() + (pos - this->vec.cbegin());
        removeFromMap(*it);
        *it = a;
        insertInMap(a);
        return ++it;
    }
    /// Appends an element of a class derived from T, with the same checks.
    template <class U, std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>, int> = 0>
    void push_back(const U* a) {
        // One check for every form, on the line its failure names.
        push_back(static_cast<const T*>(a));
    }
    template <class U, std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>, int> = 0>
    void push_back(U* a) {
        push_back(static_cast<const U*>(a));
    }
    void push_back(T* a) { push_back(static_cast<const T*>(a)); }
    /// Appends, then indexes; `a` must not be null.
    void push_back(const T* a) {
        // The failure names this line: keep the check where it is.
        INTERNAL_CHECK_NULL(a);
        this->vec.push_back(a);
        insertInMap(a);
    }
    void pop_back();
    /// Removes the first element, in vector order, that is a declaration
    /// named `name`; false when there is none.
    bool removeByName(cstring name);
    /// Appends a T or every element of a vector of T, indexing each.
    void pushBackOrAppend(const Node* item);

    /// Every declaration is indexed under its name, as itself; nothing is
    /// checked once a duplicate was met.
    void validate() const override;

    IndexedVector* clone() const override;
    bool operator==(const Node& a) const override;
    bool operator==(const Vector<T>& a) const override;
    /// The same element pointers in the same order; the index takes no part.
    bool operator==(const IndexedVector<T>& a) const override;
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
    /// As the vector's walk, keeping the index in step; a vector of another
    /// element class is no valid result.
    void visit_children(Visitor& v, const char* name) override;
    void visit_children(Visitor& v, const char* name) const override;

    const IndexedVector<T>* apply(Visitor& v, const Visitor_Context* ctx = nullptr) const;
    const IndexedVector<T>* apply(Visitor&& v, const Visitor_Context* ctx = nullptr) const {
        return apply(v, ctx);
    }

 private:
    void initFrom(const safe_vector<const T*>& a) {
        for (const T* e : a) insertInMap(e);
        this->vec = a;
    }
};

// These checks live here so that their failures name this file.

template <class T>
void IndexedVector<T>::removeFromMap(const T* a) {
    if (a == nullptr) return;
    const Decl* d = a->template to<Decl>();
    if (d == nullptr) return;
    auto& index = declarations.mutate();
    auto it = index.find(d->getName().name);
    if (it == index.end()) INTERNAL_BUG("%1% does not exist", a);
    index.erase(it);
}

template <class T>
void IndexedVector<T>::pop_back() {
    if (this->vec.empty()) INTERNAL_BUG("pop_back from empty IndexedVector");
    removeFromMap(this->vec.back());
    this->vec.pop_back();
}

template <class T>
void IndexedVector<T>::validate() const {
    if (hasDuplicates) return;
    for (const T* e : this->vec) {
        if (e == nullptr) continue;
        const Decl* d = e->template to<Decl>();
        if (d == nullptr) continue;
        auto it = declarations.find(d->getName().name);
        // The entry was made from this very element, seen as a declaration.
        if (it == declarations.end() || it->second != d) INTERNAL_BUG("invalid element %1%", e);
    }
}

}  // namespace P4::IR

#endif  // IR_INDEXED_VECTOR_H_
