/*
 * Implements the IR's three containers: a plain vector, a vector that also indexes its
 * declarations by name, and a map from names to nodes. Their mutable walks pass each child to the
 * visitor's apply_visitor and act on the result: null removes the child, the same pointer keeps
 * it, a suitable container is spliced in and another node takes its place. The const walks only
 * visit. In the indexed vector, elements and index have to change together, since lookups and
 * getDeclarations rely on the index alone. Type queries try the class's own id, then ask the base
 * class.
 */
#ifndef IR_CONTAINER_IMPL_H_
#define IR_CONTAINER_IMPL_H_

// The member bodies of the container templates. Only ir-containers.cpp
// includes this: every instance is instantiated there once, and the other
// translation units see `extern template` declarations.

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "ir/indexed_vector.h"
#include "ir/namemap.h"
#include "ir/vector.h"
#include "ir/vector_dispatch_impl.h"
#include "ir/visitor.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/indent.h"
#include "lib/iterator.h"

namespace P4::IR {

// -- Vector -------------------------------------------------------------------

template <class T>
cstring Vector<T>::static_type_name() {
    // The string is put together once for each instance, at the first call: a T named X gives
    // Vector<X>.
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

// The caller gets an untyped pointer and has to turn it back into exactly the type of `id`. Each
// class therefore answers only for its own id, where `this` has the right type, and leaves other
// ids to its base.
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
    // The end is computed from the first element, so an empty vector raises the range error here
    // too. Callers have to test empty() before asking for either bound.
    return &vec.at(0) + vec.size();
}

template <class T>
Vector<T>::Vector(Util::Enumerator<const T*>* e) {
    for (const T* x : *e) vec.push_back(x);
}

// The enumerator walks iterators into `vec`, so the vector must not grow or shrink while it is in
// use.
template <class T>
Util::Enumerator<const T*>* Vector<T>::getEnumerator() const {
    return new Util::IteratorEnumerator<const_iterator>(vec.begin(), vec.end(), typeid(vec).name());
}

// A null item is ignored. The vector test comes first because a vector is itself a Node: in a
// Vector<Node> the other order would nest it instead of appending its elements. Only a vector of
// the same T is unpacked; a Vector<X> given to a Vector<Node> becomes one element.
template <class T>
void Vector<T>::pushBackOrAppend(const Node* item) {
    if (item == nullptr) return;
    if (const auto* v = item->to<Vector<T>>()) {
        vec.insert(vec.end(), v->vec.begin(), v->vec.end());
    } else if (const T* a = item->to<T>()) {
        vec.push_back(a);
    } else {
        INTERNAL_BUG("Unexpected vector element: %1%", item);
    }
}


// A shallow copy: the new vector points at the same element nodes.
template <class T>
Vector<T>* Vector<T>::clone() const {
    return new Vector<T>(*this);
}

template <class T>
void Vector<T>::dbprint(std::ostream& out) const {
    out << "{";
    // The indentation belongs to the stream, so it has to be lowered again before returning or
    // later output would stay shifted.
    ++indent_t::getindent(out);
    for (const T* e : vec) out << " " << static_cast<const IHasDbPrint*>(e);
    --indent_t::getindent(out);
    out << " }";
}

// Double dispatch: the call is turned round so that the dynamic type of `a` picks the override,
// while *this now arrives with its static type Vector<T>.
template <class T>
bool Vector<T>::operator==(const Node& a) const {
    return a.operator==(*this);
}

// Elements are compared as pointers. Two vectors holding separate but identical nodes are unequal
// here; equiv() compares such nodes by content.
template <class T>
bool Vector<T>::operator==(const Vector<T>& a) const {
    return vec == a.vec;
}

template <class T>
bool Vector<T>::equiv(const Node& a_) const {
    if (this == &a_) return true;
    // The exact type has to match, which also makes the cast below valid. An IndexedVector<T> is
    // therefore not equivalent to a Vector<T> with the same elements.
    if (typeId() != a_.typeId()) return false;
    const auto& a = static_cast<const Vector<T>&>(a_);
    if (size() != a.size()) return false;
    for (std::size_t i = 0; i < vec.size(); ++i)
        if (!vec[i]->equiv(*a.vec[i])) return false;
    return true;
}

template <class T>
void Vector<T>::visit_children(Visitor& v, const char* name) {
    // Checks what a visitor hands back before it is stored as a T. It dereferences its argument,
    // so null has to be ruled out first.
    auto element = [](const Node* x) {
        const T* e = x->to<T>();
        if (e == nullptr)
            INTERNAL_BUG("visitor returned invalid type %s for Vector<%s>", x->node_type_name(),
                         T::static_type_name());
        return e;
    };
    // The end is read afresh each round: results remove and splice. What a
    // result splices in is stepped over, never handed to the visitor.
    prefetchFirst();
    for (auto i = vec.begin(); i != vec.end();) {
        // The strict comparison keeps i + prefetchDistance in front of the end, so the dereference
        // stays inside the vector.
        if (static_cast<std::size_t>(vec.end() - i) > prefetchDistance)
            __builtin_prefetch(*(i + prefetchDistance));
        const Node* n = v.apply_visitor(*i, name);
        // Null means removal only for an element that was not null. A null result for a null
        // element goes on to the check below.
        if (n == nullptr && *i != nullptr) {
            i = vec.erase(i);
            continue;
        }
        INTERNAL_CHECK_NULL(n);
        if (n == *i) {
            ++i;
            continue;
        }
        // Vectors are spliced before the element test: even in a Vector<Node>
        // a returned vector stands for its elements.
        if (const auto* same = n->to<Vector<T>>()) {
            // For [a, b, c] where b yields {x, y}: b is erased, x and y go into its place and `i`
            // moves two on to c, giving [a, x, y, c]. An empty result just removes b.
            i = vec.erase(i);
            i = vec.insert(i, same->vec.begin(), same->vec.end());
            i += same->vec.size();
        } else if (const auto* other = n->to<VectorBase>()) {
            i = vec.erase(i);
            // The bounds of an empty vector cannot be taken, and with the element already erased
            // nothing is left to do.
            if (other->empty()) continue;
            const auto* el_begin = static_cast<const Node* const*>(other->VectorBase_begin());
            const auto* el_end = static_cast<const Node* const*>(other->VectorBase_end());
            for (const auto* p = el_begin; p != el_end; ++p) {
                const Node* el = *p;
                INTERNAL_CHECK_NULL(el);
                // Inserting may move the storage, so the walk goes on from the iterator that
                // insert() returns. Each element is checked for being a T on its own.
                i = vec.insert(i, element(el));
                ++i;
            }
        } else {
            *i = element(n);
            ++i;
        }
    }
}

// Nothing is written back here, so the element count can be taken once before the loop.
template <class T>
void Vector<T>::visit_children(Visitor& v, const char* name) const {
    prefetchFirst();
    const std::size_t count = vec.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (k + prefetchDistance < count) __builtin_prefetch(vec[k + prefetchDistance]);
        v.visit(vec[k], name);
    }
}

// Covers the elements that the walks' own prefetch never reaches, as that starts prefetchDistance
// ahead: with a distance of 4, elements 0 to 3 are fetched here and the walk begins with element
// 4.
template <class T>
void Vector<T>::prefetchFirst() const {
    const std::size_t count = std::min<std::size_t>(vec.size(), prefetchDistance);
    for (std::size_t k = 0; k < count; ++k) __builtin_prefetch(vec[k]);
}

template <class T>
void Vector<T>::parallel_visit_children(Visitor& v, const char*) {
    SplitFlowVisitVector<T>(v, *this).run_visit();
}

template <class T>
void Vector<T>::parallel_visit_children(Visitor& v, const char*) const {
    SplitFlowVisitVector<T>(v, *this).run_visit();
}

// `result` starts as this vector and is what the visitor may replace, so end_apply and the caller
// see the outcome, not the original. `profile` has to stay a named local: it then lives until
// after end_apply.
template <class T>
const Vector<T>* Vector<T>::apply(Visitor& v, const Visitor_Context* ctx) const {
    const Vector<T>* result = this;
    auto profile = v.init_apply(this, ctx);
    v.visit(result, nullptr);
    v.end_apply(result);
    return result;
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

// Through the base call an indexed vector also answers to the id of Vector<T>, so code that looks
// for a plain vector accepts it.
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

// Goes through the index, not the elements: an element that is no declaration does not appear, and
// of several with one name only the indexed one does.
template <class T>
Util::Enumerator<const IDeclaration*>* IndexedVector<T>::getDeclarations() const {
    using It = IterValues<typename string_map<const IDeclaration*>::const_iterator>;
    return new Util::IteratorEnumerator<It>(It(declarations.begin()), It(declarations.end()),
                                            typeid(It).name());
}

// Elements that are null or no declaration stay out of the index. On a second declaration of a
// name, emplace() leaves the first in place and `it` refers to it, which is how the message can
// name both.
template <class T>
void IndexedVector<T>::insertInMap(const T* a) {
    if (a == nullptr) return;
    const IDeclaration* d = a->template to<IDeclaration>();
    if (d == nullptr) return;
    auto [it, added] = declarations.mutate().emplace(d->getName().name, d);
    if (added) return;
    // Flag first: the report may be dropped, or may end the compilation.
    hasDuplicates = true;
    error(ErrorType::ERR_DUPLICATE, "%1%: Duplicates declaration %2%", a, it->second);
}

// Removes the first element whose current name matches and returns false when there is none. Later
// elements with that name stay.
template <class T>
bool IndexedVector<T>::removeByName(cstring name) {
    for (auto i = this->vec.begin(); i != this->vec.end(); ++i) {
        if (*i == nullptr) continue;
        const IDeclaration* d = (*i)->template to<IDeclaration>();
        if (d == nullptr || d->getName().name != name) continue;
        // The index entry has to go first: after the erase, `i` no longer refers to this element.
        removeFromMap(*i);
        this->vec.erase(i);
        return true;
    }
    return false;
}

// Adds through insert() instead of writing to `vec` as the base class does, since that would
// bypass the index.
template <class T>
void IndexedVector<T>::pushBackOrAppend(const Node* item) {
    if (item == nullptr) return;
    if (const auto* v = item->to<Vector<T>>()) {
        insert(this->vec.end(), v->vec.begin(), v->vec.end());
    } else if (const T* a = item->to<T>()) {
        insert(this->vec.end(), a);
    } else {
        INTERNAL_BUG("Unexpected vector element: %1%", item);
    }
}

template <class T>
IndexedVector<T>* IndexedVector<T>::clone() const {
    return new IndexedVector<T>(*this);
}

template <class T>
bool IndexedVector<T>::operator==(const Node& a) const {
    return a.operator==(*this);
}

// Called through Node so that the dynamic type of `a` selects the override taking an
// IndexedVector<T>.
template <class T>
bool IndexedVector<T>::operator==(const Vector<T>& a) const {
    return static_cast<const Node&>(a).operator==(*this);
}

// Only the element pointers count; the index and the duplicate flag are not compared.
template <class T>
bool IndexedVector<T>::operator==(const IndexedVector<T>& a) const {
    return this->vec == a.vec;
}

template <class T>
void IndexedVector<T>::visit_children(Visitor& v, const char* name) {
    // As the vector's walk; an element always leaves the index before what
    // replaces it enters, so a replacement under the same name is no
    // duplicate. Results are written behind the element visited: a removal
    // leaves a gap there, closed once at the end, where erasing at once
    // would move the rest of a long list for every removal. While no
    // element was removed, the vector is at every step what the in-place
    // walk makes of it.
    auto& elements = this->vec;
    // Throughout the walk write <= read holds. Slots before `write` are finished results, those
    // from `read` on are still to be visited, and those between are a gap whose old pointers no
    // longer count. Plain indices are used because an insertion may move the storage.
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < elements.size()) {
        const T* current = elements[read];
        const Node* n = v.apply_visitor(current, name);
        if (n == nullptr && current != nullptr) {
            removeFromMap(current);
            ++read;
            continue;
        }
        INTERNAL_CHECK_NULL(n);
        if (n == current) {
            elements[write++] = current;
            ++read;
            continue;
        }
        if (const auto* same = n->to<Vector<T>>()) {
            // The old element leaves the index before the new ones enter, so a spliced vector may
            // contain a declaration of the same name.
            removeFromMap(current);
            for (const T* e : same->vec) insertInMap(e);
            ++read;
            const std::size_t count = same->vec.size();
            // The room is the gap plus the slot of the element just visited. With write 1 and read
            // 3 there are two slots; three new elements need one more, so a null slot is inserted
            // at 3, read becomes 4, the copy fills 1 to 3 and write becomes 4. Without this the
            // copy would overwrite elements not visited yet.
            const std::size_t room = read - write;
            if (count > room) {
                elements.insert(elements.begin() + read, count - room, nullptr);
                read += count - room;
            }
            std::copy(same->vec.begin(), same->vec.end(), elements.begin() + write);
            write += count;
            continue;
        }
        // Unlike the plain vector's walk, this one does not unpack a vector of another element
        // type: it is stored whole if it is itself a T, and is an internal error otherwise.
        if (const T* x = n->to<T>()) {
            removeFromMap(current);
            elements[write++] = x;
            ++read;
            insertInMap(x);
            continue;
        }
        INTERNAL_BUG("visitor returned invalid type %s for IndexedVector<%s>",
                     n->node_type_name(), T::static_type_name());
    }
    // Cuts off what is left behind the results. When a is removed from [a, b, c], the slots end as
    // [b, c, c] with write 2, and the last one goes. With no gap the range is empty.
    elements.erase(elements.begin() + write, elements.end());
}

template <class T>
void IndexedVector<T>::visit_children(Visitor& v, const char* name) const {
    Vector<T>::visit_children(v, name);
}

template <class T>
const IndexedVector<T>* IndexedVector<T>::apply(Visitor& v, const Visitor_Context* ctx) const {
    const IndexedVector<T>* result = this;
    auto profile = v.init_apply(this, ctx);
    v.visit(result, nullptr);
    v.end_apply(result);
    return result;
}

// -- NameMap ------------------------------------------------------------------

#define IRNODE_NAMEMAP_TEMPLATE                                                 \
    template <class T, template <class K, class V, class COMP, class ALLOC> class MAP, \
              class COMP, class ALLOC>
#define IRNODE_NAMEMAP NameMap<T, MAP, COMP, ALLOC>

IRNODE_NAMEMAP_TEMPLATE
cstring IRNODE_NAMEMAP::static_type_name() {
    // The kind of map, its comparator and its allocator do not show in the name, so maps of
    // different kinds over one T print alike.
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
    using It = IterValues<const_iterator>;
    return new Util::IteratorEnumerator<It>(It(symbols.begin()), It(symbols.end()),
                                            typeid(It).name());
}

IRNODE_NAMEMAP_TEMPLATE
IRNODE_NAMEMAP* IRNODE_NAMEMAP::clone() const {
    return new NameMap(*this);
}

// With both sides typed as NameMap, the comparison below resolves to the overload for name maps
// instead of coming back here.
IRNODE_NAMEMAP_TEMPLATE
bool IRNODE_NAMEMAP::operator==(const Node& a) const {
    // Name maps have no overload of their own in Node: compare here.
    if (typeId() != a.typeId()) return false;
    return *this == static_cast<const NameMap&>(a);
}

// The two maps are walked in step, so order matters: where a map keeps insertion order, the same
// entries added in another order are not equivalent. The size test keeps `it` from running past
// the end.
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

namespace Detail {
/// Whether the values of a name map carry their own name (an `ID name`),
/// which a visitor may change; the others take their key as given.
template <class V, class = void>
struct BearsName : std::false_type {};
// Chosen when `name.name` is a valid expression on a V; otherwise substitution fails quietly and
// the false case above applies.
template <class V>
struct BearsName<V, std::void_t<decltype(std::declval<const V&>().name.name)>>
    : std::true_type {};
}  // namespace Detail

// The visitor is given each entry's key as the child's name; the name passed in is not used.
IRNODE_NAMEMAP_TEMPLATE
void IRNODE_NAMEMAP::visit_children(Visitor& v, const char*) {
    auto value = [](const Node* x) {
        const T* e = x->to<T>();
        if (e == nullptr)
            INTERNAL_BUG("visitor returned invalid type %s for NameMap<%s>", x->node_type_name(),
                         T::static_type_name());
        return e;
    };
    constexpr bool isMulti = std::is_same_v<map_t, std::multimap<cstring, const T*, COMP, ALLOC>>;
    constexpr bool isOrdered = std::is_same_v<map_t, ordered_map<cstring, const T*, COMP, ALLOC>>;
    // A name is taken when an entry already holds it; the entry that was
    // there first keeps it and the later one is dropped silently.
    if constexpr (isOrdered) {
        // Entries go before the current one, so the walk builds the new
        // order in `done` and takes each entry out of `symbols` once
        // handled: a name is taken when either holds it.
        map_t done;
        auto taken = [&](cstring k) { return done.count(k) != 0 || symbols.count(k) != 0; };
        // The erase sits in the loop header, so each `continue` also takes the entry out of
        // `symbols`. An entry is removed simply by not being added to `done`.
        for (auto i = symbols.begin(); i != symbols.end(); i = symbols.erase(i)) {
            const cstring key = i->first;
            const T* e = i->second;
            const Node* n = v.apply_visitor(e, key.c_str());
            if (n == nullptr && e != nullptr) continue;
            INTERNAL_CHECK_NULL(n);
            if (n == e) {
                done.emplace(key, e);
            } else if (const auto* m = n->to<NameMap>()) {
                for (const auto& [k, x] : m->symbols)
                    if (!taken(k)) done.emplace(k, x);
            } else {
                const T* x = value(n);
                cstring name = key;
                if constexpr (Detail::BearsName<T>::value) name = x->name.name;
                // The current entry is still in `symbols` at this point, so its own name would
                // count as taken; the first test lets it keep that name. In [a, b], an a renamed
                // to b is dropped because b is still waiting there.
                if (name == key || !taken(name)) done.emplace(name, x);
            }
        }
        symbols = std::move(done);
    } else {
        // Entries that move or arrive wait in `moved` and join after the
        // walk, so that it never meets them.
        map_t moved;
        // Among arrivals under one name, a multimap takes them all and a std::map the first.
        auto keep = [&](cstring k, const T* x) {
            if (isMulti || moved.count(k) == 0) moved.emplace(k, x);
        };
        for (auto i = symbols.begin(); i != symbols.end();) {
            const Node* n = v.apply_visitor(i->second, i->first.c_str());
            if (n == nullptr && i->second != nullptr) {
                i = symbols.erase(i);
                continue;
            }
            INTERNAL_CHECK_NULL(n);
            if (n == i->second) {
                ++i;
                continue;
            }
            if (const auto* m = n->to<NameMap>()) {
                for (const auto& [k, x] : m->symbols) keep(k, x);
                i = symbols.erase(i);
                continue;
            }
            const T* x = value(n);
            cstring name = i->first;
            if constexpr (Detail::BearsName<T>::value) name = x->name.name;
            // With the key unchanged the value can be swapped in place, which leaves the order and
            // the iterator intact.
            if (name == i->first) {
                i->second = x;
                ++i;
            } else {
                // Name clashes are settled only after the walk, when removed and renamed entries
                // have freed their names. Two entries a and b that exchange names both survive:
                // both wait in `moved` and `symbols` holds neither by then.
                keep(name, x);
                i = symbols.erase(i);
            }
        }
        // A std::map keeps a name it holds; a multimap adds after the others.
        for (const auto& [k, x] : moved) symbols.emplace(k, x);
    }
}

// Values are visited in the map's own order and nothing is written back, so the keys stay as they
// are.
IRNODE_NAMEMAP_TEMPLATE
void IRNODE_NAMEMAP::visit_children(Visitor& v, const char*) const {
    for (const auto& [key, value] : symbols) v.visit(value, key.c_str());
}

#undef IRNODE_NAMEMAP
#undef IRNODE_NAMEMAP_TEMPLATE

}  // namespace P4::IR

#endif  // IR_CONTAINER_IMPL_H_
