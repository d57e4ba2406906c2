// The container instances, checked generically over the instance lists.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ir/ir-test-samples.h"
#include "ir/ir.h"
#include "lib/indent.h"

namespace P4 {
namespace {

// A sample node of a class that is a T, or null.
template <class T>
const T* sampleOf() {
    // Takes the first sample that converts to T, which may be of a derived class. Callers that get
    // null skip the checks that need an element.
    for (const auto& s : IR::TestSamples::all()) {
        const IR::Node* n = s.make();
        if (const T* t = n->to<T>()) return t;
    }
    return nullptr;
}

std::string print(const IR::Node& n) {
    std::ostringstream out;
    n.dbprint(out);
    return out.str();
}

template <class T>
void checkVector(const char* elem) {
    using V = IR::Vector<T>;
    SCOPED_TRACE(elem);
    V v;
    // The top byte tells the kind of container, 1 for a plain vector and 2 for an indexed one, and
    // the lower 56 bits are the id of the element class. An element id of 5 would give
    // 0x0100000000000005.
    EXPECT_EQ(v.typeId(), (RTTI::TypeId(1) << 56) | T::static_typeId());
    EXPECT_EQ(v.node_type_name(), cstring("Vector<" + std::string(elem) + ">"));
    EXPECT_EQ(v.toString(), v.node_type_name());
    for (RTTI::TypeId id : {RTTI::TypeId(1), RTTI::TypeId(2), RTTI::TypeId(IR::TypeIds::VectorBase),
                            v.typeId()})
        EXPECT_TRUE(v.isA(id)) << id;
    // toImpl returns an untyped pointer, so it must already be adjusted to the base asked for; the
    // static_cast supplies the address to compare with.
    EXPECT_EQ(v.toImpl(IR::TypeIds::INode), static_cast<const IR::INode*>(&v));
    EXPECT_EQ(v.toImpl(IR::TypeIds::VectorBase), static_cast<const IR::VectorBase*>(&v));
    // No container is its element class (but every one is a Node).
    if (!std::is_same_v<T, IR::Node>) {
        EXPECT_FALSE(v.isA(T::static_typeId()));
    }
    // A plain vector is not an indexed one over the same element, although the reverse holds, as
    // checkIndexedVector tests.
    EXPECT_FALSE(v.isA(RTTI::withTopByte(2, T::static_typeId())));
    EXPECT_EQ(v.toImpl(RTTI::withTopByte(2, T::static_typeId())), nullptr);
    EXPECT_EQ(print(v), "{ }");
    try {
        v.VectorBase_begin();
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& e) {
        // rfind with position 0 matches at the start alone, so this compares a prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)", 0),
                  0u)
            << e.what();
    }

    const T* e = sampleOf<T>();
    if (e == nullptr) return;  // no concrete element class yet
    // a and b share one element, c holds a clone of it and d stays empty. This separates ==, which
    // wants the same element nodes, from equiv, which accepts equal contents.
    V a, b, c, d;
    a.push_back(e);
    b.push_back(e);
    c.push_back(static_cast<const T*>(e->clone()));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.equiv(b));
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a.equiv(c));
    EXPECT_FALSE(a == d);
    EXPECT_FALSE(a.equiv(d));
    // The range is untyped, so the distance is counted in bytes: one element is one pointer wide.
    EXPECT_EQ(static_cast<const char*>(a.VectorBase_end()) -
                  static_cast<const char*>(a.VectorBase_begin()),
              static_cast<std::ptrdiff_t>(sizeof(const T*)));
    // The vector raises the indentation for its elements.
    std::ostringstream elem_text;
    // The element is printed alone with the same raised indentation, so that elements with line
    // breaks match too.
    ++indent_t::getindent(elem_text);
    e->dbprint(elem_text);
    EXPECT_EQ(print(a), "{ " + elem_text.str() + " }");
    // A clone gets a new id but keeps the clone_id. It has its own element list, so adding to it
    // leaves a at size 1.
    V* copy = a.clone();
    EXPECT_NE(copy->id, a.id);
    EXPECT_EQ(copy->clone_id, a.clone_id);
    copy->push_back(e);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_FALSE(*copy == a);
}

template <class T>
void checkIndexedVector(const char* elem) {
    using V = IR::Vector<T>;
    using IV = IR::IndexedVector<T>;
    SCOPED_TRACE(elem);
    IV v;
    EXPECT_EQ(v.typeId(), (RTTI::TypeId(2) << 56) | T::static_typeId());
    EXPECT_EQ(v.node_type_name(), cstring("IndexedVector<" + std::string(elem) + ">"));
    EXPECT_TRUE(v.isA(V::static_typeId()));
    EXPECT_TRUE(v.isA(IR::TypeIds::VectorBase));
    if (!std::is_same_v<T, IR::Node>) {
        EXPECT_FALSE(v.isA(T::static_typeId()));
    }
    EXPECT_EQ(v.toImpl(V::static_typeId()), static_cast<const V*>(&v));
    EXPECT_EQ(print(v), "{ }");
    IV* copy = v.clone();
    EXPECT_EQ(copy->typeId(), v.typeId());
    EXPECT_NE(copy->id, v.id);
    EXPECT_TRUE(*copy == v);

    // An indexed vector and a plain one never compare, in either order.
    const T* e = sampleOf<T>();
    if (e == nullptr) return;
    V a;
    a.push_back(e);
    IV iv, iv2;
    // Filled past the index, so that the check works for element classes that declare no name.
    iv.vec.push_back(e);
    iv2.vec.push_back(e);
    // The flag plays no part in comparisons: iv and iv2 differ in it and must still be equal.
    iv2.hasDuplicates = true;
    EXPECT_TRUE(iv == iv2);
    EXPECT_TRUE(static_cast<const IR::Node&>(iv) == iv2);
    EXPECT_TRUE(iv.equiv(iv2));
    // Compared through Node references, so the result has to come from the dynamic types and not
    // from the overload chosen at compile time.
    const IR::Node& as_node_v = a;
    const IR::Node& as_node_iv = iv;
    EXPECT_FALSE(as_node_v == as_node_iv);
    EXPECT_FALSE(as_node_iv == as_node_v);
    EXPECT_FALSE(a.equiv(iv));
    EXPECT_FALSE(iv.equiv(a));
}

TEST(Containers, Vectors) {
// K is pasted onto "check", so Vector with Node becomes checkVector<IR::Node>("Node").
#define CHECK_VECTOR(K, T) check##K<IR::T>(#T);
    IRNODE_ALL_VECTORS(CHECK_VECTOR)
#undef CHECK_VECTOR
}

// "IR::Vector<IR::Expression>" as a node type name shows it.
std::string shown(std::string spelling) {
    // Removes one prefix per round and searches again from the front, until
    // "IR::Vector<IR::Expression>" has become "Vector<Expression>".
    for (size_t p; (p = spelling.find("IR::")) != std::string::npos;) spelling.erase(p, 4);
    return spelling;
}

template <class M>
void checkNameMap(const char* elem) {
    SCOPED_TRACE(elem);
    M m, m2;
    EXPECT_EQ(m.typeId() >> 56, 0xffu);
    EXPECT_EQ(m.node_type_name(), cstring("NameMap<" + shown(elem) + ">"));
    EXPECT_TRUE(m.isA(1));
    EXPECT_TRUE(m.isA(2));
    EXPECT_FALSE(m.isA(IR::TypeIds::VectorBase));
    // A name map prints its type name and id, not its entries.
    EXPECT_EQ(print(m), "<" + std::string(m.node_type_name().string_view()) + ">(" +
                            std::to_string(m.id) + ")");
    EXPECT_TRUE(static_cast<const IR::Node&>(m) == m2);
    EXPECT_TRUE(m.equiv(m2));
    IR::Vector<IR::Node> other;
    EXPECT_FALSE(static_cast<const IR::Node&>(m) == other);
    EXPECT_FALSE(static_cast<const IR::Node&>(other) == m);
    auto* copy = m.clone();
    EXPECT_NE(copy->id, m.id);
    EXPECT_TRUE(*copy == m);

    // Entries compare in step, in iteration order.
    using T = std::remove_const_t<std::remove_pointer_t<typename M::map_t::mapped_type>>;
    const T* e = sampleOf<T>();
    if (e == nullptr) return;
    const T* f = static_cast<const T*>(e->clone());
    M xy, yx;
    xy.symbols.emplace(cstring("x"), e);
    xy.symbols.emplace(cstring("y"), f);
    yx.symbols.emplace(cstring("y"), f);
    yx.symbols.emplace(cstring("x"), e);
    // y went into yx first, so it comes first only if the map keeps insertion order; a sorted map
    // starts with x. In a sorted map xy and yx are thus equal, in an ordered one they differ.
    bool insertionOrder = yx.symbols.begin()->first == cstring("y");
    EXPECT_EQ(static_cast<const IR::Node&>(xy) == yx, !insertionOrder);
    EXPECT_EQ(xy.equiv(yx), !insertionOrder);
    M xy2;
    // A clone under the same key breaks ==, but not equiv.
    xy2.symbols.emplace(cstring("x"), static_cast<const T*>(e->clone()));
    xy2.symbols.emplace(cstring("y"), f);
    EXPECT_FALSE(static_cast<const IR::Node&>(xy) == xy2);
    EXPECT_TRUE(xy.equiv(xy2));
}

TEST(Containers, NameMaps) {
    // Collects the id of each instance. A set drops repeats, so a size below the number of list
    // rows would mean that two instances share an id.
    std::set<RTTI::TypeId> ids;
#define CHECK_MAP(T, MAP)                         \
    checkNameMap<IR::NameMap<T, MAP>>(#T);        \
    ids.insert(IR::NameMap<T, MAP>::static_typeId());
    IRNODE_ALL_NAMEMAPS(CHECK_MAP)
#undef CHECK_MAP
    int count = 0;
// Expands the same list a second time just to count its rows.
#define COUNT_MAP(T, MAP) ++count;
    IRNODE_ALL_NAMEMAPS(COUNT_MAP)
#undef COUNT_MAP
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
}

}  // namespace
}  // namespace P4
