// Storage locations, location sets, program points and reaching definitions
// of the def-use analysis, on hand-typed IR.

#include "frontends/p4/def_use.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ir/annotations.h"
#include "test/unit/frontend/program_builder.h"

namespace P4::Test {
namespace {

using Fields = std::vector<std::pair<const char*, const IR::Type*>>;

// Keeps the order of the list, so a test can give fields unsorted and see whether the analysis
// sorts them.
IR::IndexedVector<IR::StructField> fields(const Fields& list) {
    IR::IndexedVector<IR::StructField> result;
    for (const auto& f : list) result.push_back(new IR::StructField(IR::ID(f.first), f.second));
    return result;
}
const IR::Type_Header* header(const char* name, const Fields& list) {
    return new IR::Type_Header(IR::ID(name), fields(list));
}
const IR::Type_Struct* structType(const char* name, const Fields& list) {
    return new IR::Type_Struct(IR::ID(name), fields(list));
}
const IR::Type_HeaderUnion* unionType(const char* name, const Fields& list) {
    return new IR::Type_HeaderUnion(IR::ID(name), fields(list));
}
// The size goes in as a constant expression because the IR type holds an expression there, not a
// plain number.
const IR::Type_Array* stack(const IR::Type* element, int size) {
    return new IR::Type_Array(element, new IR::Constant(size));
}
const IR::Type_Tuple* tuple(std::initializer_list<const IR::Type*> types) {
    return new IR::Type_Tuple(IR::Vector<IR::Type>(types));
}

/// The names of the locations of a set, in its order, blank-separated.
std::string names(const LocationSet& set) {
    std::string result;
    for (const auto* l : set) result += (result.empty() ? "" : " ") + l->name().string();
    return result;
}
// Most navigation methods return pointers to sets; this overload dereferences its argument, which
// must not be null.
std::string names(const LocationSet* set) { return names(*set); }
// Walks the leaves below the members instead of the members themselves, so a set holding just one
// struct prints the struct's leaves. A leaf covered by two members is printed twice.
std::string canonicalNames(const LocationSet& set) {
    std::string result;
    for (const auto* l : set.canonical()) result += (result.empty() ? "" : " ") + l->name().string();
    return result;
}
// Lists the keys under which fields are stored, which can differ from the names of the locations
// they lead to, as in the headers of a union. The location must have fields: for another kind,
// to<> gives null and the loop would dereference it.
std::string fieldKeys(const StorageLocation* location) {
    std::string result;
    for (const auto& f : location->to<WithFieldsLocation>()->fields())
        result += (result.empty() ? "" : " ") + f.first.string();
    return result;
}

// Runs f and returns the message of the CompilerBug it throws. If f returns normally, the fixed
// text comes back, which contains none of the messages the tests look for, so a missing error
// fails the check. Other exceptions pass through.
template <class F>
std::string bugText(F f) {
    try {
        f();
    } catch (const Util::CompilerBug& bug) {
        return bug.what();
    }
    return "no internal error";
}
// The statement runs a second time when the check fails, to produce the message, so its side
// effects may then happen twice. A comma in it must stand inside parentheses, since braces do not
// keep the preprocessor from splitting macro arguments.
#define EXPECT_BUG(stmt, text) \
    EXPECT_NE(bugText([&] { stmt; }).find(text), std::string::npos) << bugText([&] { stmt; })

// Declares b before a on purpose for the tests: results that list "$valid a b" show that fields
// are sorted by name and not kept in declaration order.
const IR::Type_Header* hAB = header("H", {{"b", bits(8)}, {"a", bits(4)}});

// ---------------------------------------------------------------- storage

TEST(StorageLocations, ShapesFollowTypes) {
    StorageFactory factory;
    struct Shape {
        const char* what;
        const IR::Type* type;
        const char* kind;  // B(ase), S(truct), T(uple), A(rray)
        size_t parts;      // fields or elements
    };
    // The parts column is not read for B rows. A header counts its validity bit as a field, so hAB
    // has 2 + 1 = 3 and the empty header 1, while a union has no such entry of its own and the
    // empty one has 0. Empty structs, tuples and lists become base locations, but empty headers,
    // unions and stacks keep their shape.
    const Shape shapes[] = {
        {"bit", bits(8), "B", 0},
        {"bool", IR::Type_Boolean::get(), "B", 0},
        {"varbit", IR::Type_Varbits::get(16), "B", 0},
        {"enum", new IR::Type_Enum(IR::ID("E")), "B", 0},
        {"serializable enum",
         new IR::Type_SerEnum(IR::ID("SE"), bits(8), IR::IndexedVector<IR::SerEnumMember>()), "B",
         0},
        {"error", new IR::Type_Error(IR::ID("error"), IR::IndexedVector<IR::Declaration_ID>()),
         "B", 0},
        {"type variable", new IR::Type_Var(IR::ID("T")), "B", 0},
        {"new type over a struct",
         new IR::Type_Newtype(IR::ID("N"), structType("S", {{"x", bits(8)}})), "B", 0},
        {"empty struct", structType("S", {}), "B", 0},
        {"empty tuple", tuple({}), "B", 0},
        {"empty list", new IR::Type_List(IR::Vector<IR::Type>()), "B", 0},
        {"list with components", new IR::Type_List(IR::Vector<IR::Type>({bits(8), bits(1)})), "T",
         2},
        {"empty header", header("E", {}), "S", 1},
        {"empty header union", unionType("U", {}), "S", 0},
        {"header stack of size 0", stack(hAB, 0), "A", 0},
        {"header with two fields", hAB, "S", 3},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.what);
        const StorageLocation* l = factory.create(s.type, "v"_cs);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->name(), "v"_cs);
        // The shape is asserted before the parts are counted, because to<> yields null for another
        // class and the next line would dereference it.
        switch (s.kind[0]) {
            case 'B': EXPECT_TRUE(l->is<BaseLocation>()); break;
            case 'S':
                ASSERT_TRUE(l->is<StructLocation>());
                EXPECT_TRUE(l->is<WithFieldsLocation>());
                EXPECT_EQ(l->to<StructLocation>()->fields().size(), s.parts);
                break;
            case 'T':
                ASSERT_TRUE(l->is<TupleLocation>());
                EXPECT_EQ(l->to<IndexedLocation>()->getSize(), s.parts);
                break;
            case 'A':
                ASSERT_TRUE(l->is<ArrayLocation>());
                EXPECT_EQ(l->to<IndexedLocation>()->getSize(), s.parts);
                break;
        }
        EXPECT_TRUE(l->is<StorageLocation>());
    }
    // Unmodelled types give null instead of an internal error, so callers of create must test the
    // result. The casts give both items one type, without which the braced list could not be
    // looped over.
    for (const IR::Type* unmodelled : {static_cast<const IR::Type*>(IR::Type_String::get()),
                                       static_cast<const IR::Type*>(IR::Type_InfInt::get())})
        EXPECT_EQ(factory.create(unmodelled, "v"_cs), nullptr);
}

TEST(StorageLocations, NamesAndFieldOrder) {
    StorageFactory factory;
    const auto* s = structType("S", {{"c", bits(1)}, {"h", hAB}, {"a", stack(hAB, 2)},
                                     {"t", tuple({bits(8), bits(8)})}});
    const StorageLocation* l = factory.create(s, "s/s"_cs);
    EXPECT_EQ(fieldKeys(l), "a c h t");
    EXPECT_EQ(fieldKeys(l->to<StructLocation>()->getField("h"_cs)), "$valid a b");
    // Fields are walked in name order and elements in index order. "$" sorts before letters, so a
    // header's validity bit comes ahead of its fields. The stack's $last_index is missing from the
    // walk.
    EXPECT_EQ(canonicalNames(LocationSet(l)),
              "s/s.a[0].$valid s/s.a[0].a s/s.a[0].b s/s.a[1].$valid s/s.a[1].a s/s.a[1].b "
              "s/s.c s/s.h.$valid s/s.h.a s/s.h.b s/s.t[0] s/s.t[1]");
    // The last index hangs off the array in a member of its own, since it is neither an element
    // nor one of the canonical leaves.
    const auto* array = l->to<StructLocation>()->getField("a"_cs)->to<ArrayLocation>();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->lastIndexField->name(), "s/s.a.$last_index"_cs);
    // Type_Bits::get hands out one shared object per width and signedness, so comparing pointers
    // is enough.
    EXPECT_EQ(array->lastIndexField->type, IR::Type_Bits::get(32, false));
    // Pre-order: each location is listed before its children.
    EXPECT_EQ(factory.created().front(), l);
    std::ostringstream out;
    l->to<StructLocation>()->getField("c"_cs)->dbprint(out);
    EXPECT_NE(out.str().find(" s/s.c"), std::string::npos) << out.str();
}

TEST(StorageLocations, UnionMembersShareTheUnionBit) {
    StorageFactory factory;
    const auto* u = unionType("U", {{"h1", header("H1", {{"x", bits(8)}})},
                                    {"h2", header("H2", {{"y", bits(8)}})}});
    const StorageLocation* l = factory.create(u, "u/u"_cs);
    EXPECT_EQ(fieldKeys(l), "h1 h2");
    const auto* h1 = l->to<StructLocation>()->getField("h1"_cs);
    const auto* h2 = l->to<StructLocation>()->getField("h2"_cs);
    // Each member header holds two bits: its own under "$valid", and the union's under a key made
    // of the member's full name. That key is only a label; the location it leads to is named
    // u/u.$valid, as checked below.
    EXPECT_EQ(fieldKeys(h1), "$valid u/u.h1.$valid x");
    const auto* bit1 = h1->to<StructLocation>()->getField("u/u.h1.$valid"_cs);
    const auto* bit2 = h2->to<StructLocation>()->getField("u/u.h2.$valid"_cs);
    ASSERT_NE(bit1, nullptr);
    // Both members must lead to the same object, not to two of the same name: locations are
    // compared by address, so a write recorded through h1 has to be seen through h2.
    EXPECT_EQ(bit1, bit2);
    EXPECT_EQ(bit1->name(), "u/u.$valid"_cs);
    EXPECT_EQ(h1->to<StructLocation>()->getField("$valid"_cs)->name(), "u/u.h1.$valid"_cs);
    // The union, its bit, then the members.
    ASSERT_GE(factory.created().size(), 3u);
    EXPECT_EQ(factory.created()[0], l);
    EXPECT_EQ(factory.created()[1], bit1);
    EXPECT_EQ(factory.created()[2], h1);

    // Canonical form of a member includes the union's bit; the union's
    // "$valid" field gives the members' own bits.
    EXPECT_EQ(canonicalNames(LocationSet(h1)), "u/u.h1.$valid u/u.$valid u/u.h1.x");
    EXPECT_EQ(names(LocationSet(l).getValidField()), "u/u.h1.$valid u/u.h2.$valid");
}

TEST(StorageLocations, ValidBitsHeadersAndLastIndex) {
    StorageFactory factory;
    const auto* u = unionType("U", {{"h1", hAB}, {"h2", hAB}});
    const auto* s = structType("S", {{"h", hAB}, {"u", u}, {"st", stack(hAB, 3)},
                                     {"x", bits(8)}, {"t", tuple({hAB, bits(2)})}});
    const StorageLocation* l = factory.create(s, "s"_cs);
    // A union member's bits include the union's own.
    EXPECT_EQ(names(l->getValidBits()),
              "s.h.$valid s.st[0].$valid s.st[1].$valid s.st[2].$valid s.u.h1.$valid "
              "s.u.$valid s.u.h2.$valid");
    // Drops h, the stack and the union whole, and also the header in t[0], which leaves the second
    // tuple component and x.
    EXPECT_EQ(names(l->removeHeaders()), "s.t[1] s.x");
    EXPECT_EQ(names(l->getLastIndexField()), "s.st.$last_index");
    // Validity bits are not collected from tuple components, so a tuple holding just a header
    // yields an empty set.
    EXPECT_TRUE(factory.create(tuple({hAB}), "t"_cs)->getValidBits().isEmpty());
}

TEST(StorageLocations, InternalErrors) {
    StorageFactory factory;
    // The factory picks the class that fits a type; calling the constructors directly shows that
    // each one refuses types that belong to another class.
    EXPECT_BUG(BaseLocation(tuple({bits(1)}), "x"_cs), "tuples with fields are not base locations");
    EXPECT_BUG(BaseLocation(hAB, "x"_cs), "structs with fields are not base locations");
    EXPECT_BUG(BaseLocation(IR::Type_String::get(), "x"_cs), "unexpected type");
    EXPECT_BUG(BaseLocation(nullptr, "x"_cs), "Null type");
    EXPECT_BUG(StructLocation(bits(8), "x"_cs), "unexpected type");
    EXPECT_BUG(TupleLocation(bits(8), "x"_cs), "unexpected type");
    // A field of a type the analysis does not model fails its parent.
    EXPECT_BUG(factory.create(structType("S", {{"s", IR::Type_String::get()}}), "s"_cs),
               "Null field");
    EXPECT_BUG(factory.create(tuple({IR::Type_String::get()}), "t"_cs), "Null element");

    // construct, unlike create, takes the class as given and returns a non-const location, so
    // elements and fields can be set by hand.
    auto* t = factory.construct<TupleLocation>(tuple({bits(1), bits(2)}), "t"_cs);
    LocationSet out;
    // Two components give the valid indices 0 and 1; the first index past the end is refused.
    EXPECT_BUG(t->addElement(2, &out), "2: out of bounds index");
    auto* h = factory.construct<StructLocation>(hAB, "h"_cs);
    // Fields come in any order and are kept sorted by name; of two of one
    // name the first stays.
    auto* first = factory.construct<BaseLocation>(bits(8), "first"_cs);
    auto* b = factory.construct<BaseLocation>(bits(8), "b"_cs);
    auto* c = factory.construct<BaseLocation>(bits(8), "c"_cs);
    h->setFields({{"c"_cs, c},
                  {"a"_cs, first},
                  {"b"_cs, b},
                  {"a"_cs, factory.construct<BaseLocation>(bits(8), "second"_cs)}});
    EXPECT_EQ(h->getField("a"_cs), first);
    EXPECT_EQ(h->getField("b"_cs), b);
    // Four pairs went in and the second "a" was dropped, which leaves three. Asserted because the
    // next lines index the list.
    ASSERT_EQ(h->fields().size(), 3u);
    EXPECT_EQ(h->fields()[0].first, "a"_cs);
    EXPECT_EQ(h->fields()[1].first, "b"_cs);
    EXPECT_EQ(h->fields()[2].first, "c"_cs);
    // addField collects from an existing field, so an unknown name is an internal error, not an
    // empty result.
    EXPECT_BUG(h->addField("zz"_cs, &out), "Null f");
    EXPECT_BUG(h->setFields({{"a"_cs, nullptr}}), "Null field");
}

TEST(StorageMap, AddsDeclarationsOfModelledTypes) {
    ReferenceMap refMap;
    TypeMap typeMap;
    StorageMap map(&refMap, &typeMap);
    const auto* h = var("h", 1, nullptr, hAB);
    const auto* str = var("str", 2, nullptr, IR::Type_String::get());
    // No type checker runs here, so the type map is filled by hand before the declarations are
    // added.
    typeMap.setType(h, hAB);
    typeMap.setType(str, IR::Type_String::get());
    const StorageLocation* l = map.add(h);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->name(), "h/h"_cs);
    EXPECT_EQ(map.getStorage(h), l);
    EXPECT_EQ(canonicalNames(LocationSet(l)), "h/h.$valid h/h.a h/h.b");
    // A declaration of an unmodelled type is skipped quietly: add and getStorage both return null
    // for it. A null declaration, by contrast, is an internal error.
    EXPECT_EQ(map.add(str), nullptr);
    EXPECT_EQ(map.getStorage(str), nullptr);
    EXPECT_BUG(map.getStorage(nullptr), "Null decl");
    EXPECT_BUG(StorageMap(nullptr, &typeMap), "Null refMap");
    EXPECT_BUG(StorageMap(&refMap, nullptr), "Null typeMap");

    const auto* named = new IR::Declaration_Variable(
        IR::ID("n"), IR::Annotations::setNameAnnotation(IR::Vector<IR::Annotation>(), ".ext"_cs),
        bits(8), nullptr);
    typeMap.setType(named, bits(8));
    // Storage names join the source name and the external name with a slash. Without an annotation
    // both are the same, as in "h/h"; here the annotation supplies ".ext", and its leading dot is
    // kept.
    EXPECT_EQ(map.add(named)->name(), "n/.ext"_cs);
    EXPECT_NE(printed(map).find("h/h"), std::string::npos);
}

TEST(StorageMap, RunsOverOneCacheShareTreesButNeverWithinARun) {
    ReferenceMap refMap;
    TypeMap typeMap;
    const auto* st = stack(hAB, 3);
    const auto* first = var("s", 1, nullptr, st);
    const auto* again = var("s", 2, nullptr, st);  // same name, another scope
    const auto* other = var("t", 3, nullptr, st);
    for (const auto* decl : {first, again, other}) typeMap.setType(decl, st);
    StorageCache cache;
    StorageMap one(&refMap, &typeMap, &cache);
    const StorageLocation* s1 = one.add(first);
    const StorageLocation* s2 = one.add(again);
    const StorageLocation* t1 = one.add(other);
    // Two declarations may agree in name and type and still be different variables. Within one run
    // they need separate trees, or a write to one would count as a write to the other.
    EXPECT_NE(s1, s2);
    EXPECT_NE(s1, t1);
    EXPECT_EQ(one.getStorage(again), s2);
    // A later run takes the trees in the same order, whatever it declares.
    StorageMap two(&refMap, &typeMap, &cache);
    EXPECT_EQ(two.add(other), t1);
    // A tree belongs to a type, a name and a turn, not to a declaration. This run asks for "again"
    // before "first", so "again" gets the tree handed out first for s, and "first" gets the
    // second. Locations must therefore be looked up through the map of the current run.
    EXPECT_EQ(two.add(again), s1);
    EXPECT_EQ(two.add(first), s2);
    EXPECT_EQ(two.getStorage(first), s2);
    // Shared trees are whole trees, named as the factory names them.
    EXPECT_EQ(canonicalNames(*LocationSet(s2).getIndex(2)), "s/s[2].$valid s/s[2].a s/s[2].b");
    EXPECT_EQ(s2->to<ArrayLocation>()->lastIndexField->name(), "s/s.$last_index"_cs);
    // Three elements with $valid, a and b each make 9; $last_index is not counted.
    EXPECT_EQ(s2->leaves(), 9u);
    // The cache passes on the factory's null for a type that is not modelled.
    EXPECT_EQ(cache.get(IR::Type_String::get(), "x"_cs, 0), nullptr);
}

// ---------------------------------------------------------------- location sets

struct LocationSets : public ::testing::Test {
    // Must stay the first member: the initialisers below call it, and members are initialised in
    // declaration order. Each test gets a new fixture and so its own locations.
    StorageFactory factory;
    const StorageLocation* s = factory.create(
        structType("S", {{"f", bits(8)}, {"g", bits(8)}, {"h", hAB}}), "s"_cs);
    const StorageLocation* st = factory.create(stack(hAB, 3), "st"_cs);
    const StorageLocation* t = factory.create(tuple({bits(8), bits(8)}), "t"_cs);
    const StorageLocation* x = factory.create(bits(8), "x"_cs);
    // Gives the location of a direct field of s, not a set. That is a leaf for f and g but a
    // struct location for h.
    const StorageLocation* field(const char* name) const {
        return s->to<StructLocation>()->getField(cstring(name));
    }
};

TEST_F(LocationSets, JoinKeepsFirstOrderAndSharesEmpty) {
    const auto* a = new LocationSet(x);
    // Joining with the shared empty set returns the other operand itself, so no new set is made.
    EXPECT_EQ(LocationSet::empty->join(a), a);
    EXPECT_EQ(a->join(LocationSet::empty), a);
    const auto* b = new LocationSet();
    EXPECT_NE(a->join(b), a);  // only the shared empty set is recognised
    auto* ab = new LocationSet(field("f"));
    ab->add(x);
    auto* ba = new LocationSet(x);
    ba->add(field("g"));
    ba->add(field("f"));
    // The left members keep their places and only new ones from the right are appended: f and x
    // are there already, so g is the only addition from x, g, f.
    EXPECT_EQ(names(ab->join(ba)), "s.f x s.g");
    EXPECT_BUG(a->join(nullptr), "Null other");
    EXPECT_BUG(LocationSet(nullptr), "Null location");
}

TEST_F(LocationSets, OneElementSetsAreSharedAndBigSetsStayExact) {
    // A location's one-element set is made once, and navigation that ends
    // at one location hands that set out.
    const LocationSet* alone = LocationSet::of(x);
    EXPECT_EQ(LocationSet::of(x), alone);
    EXPECT_EQ(names(alone), "x");
    const StorageLocation* second = st->to<ArrayLocation>()->getElements().at(1);
    // Pointer equality is the point: getIndex and getField return the location's own shared set
    // when the result is one location, so such sets must not be changed by whoever receives them.
    EXPECT_EQ(LocationSet::of(st)->getIndex(1), LocationSet::of(second));
    EXPECT_EQ(LocationSet::of(s)->getField("f"_cs), LocationSet::of(field("f")));
    EXPECT_EQ(alone->join(alone), alone);

    // Sets past the size where membership gets an index keep their order
    // and hold each location once, however often it is added.
    std::vector<const StorageLocation*> leaves;
    for (const auto* leaf : LocationSet(s).canonical()) leaves.push_back(leaf);
    for (const auto* leaf : LocationSet(st).canonical()) leaves.push_back(leaf);
    // Five leaves of s and nine of st make 14, so the sizes below are all different and within
    // range.
    ASSERT_GT(leaves.size(), 9u);
    for (size_t n : {size_t(1), size_t(8), size_t(9), leaves.size()}) {
        LocationSet set;
        std::string expected;
        for (size_t i = 0; i < n; i++) {
            set.add(leaves[i]);
            // i / 2 is at most i, so this leaf is already in the set; at i = 5, for example, leaf
            // 2 is added again. It must change neither the size nor the order.
            set.add(leaves[i / 2]);
            expected += (i ? " " : "") + leaves[i]->name().string();
        }
        EXPECT_EQ(set.size(), n);
        EXPECT_EQ(names(set), expected);
        EXPECT_TRUE(set.overlaps(LocationSet::of(leaves[n - 1])));
        // x is not among the collected leaves, so it serves as the location that must not be
        // found.
        EXPECT_EQ(set.overlaps(LocationSet::of(x)), false);
        LocationSet copy(set);
        copy.add(leaves[0]);
        copy.add(x);
        // Of the two additions to the copy, leaves[0] is a duplicate and x is new, so the size
        // grows by exactly one. This shows that a copy can still tell what it holds.
        EXPECT_EQ(copy.size(), n + 1) << n;
    }
}

TEST_F(LocationSets, EqualityIsOrderSensitive) {
    LocationSet ab, ba, abAgain;
    ab.add(field("f"));
    ab.add(x);
    ab.add(field("f"));  // repeated: stays first
    ba.add(x);
    ba.add(field("f"));
    abAgain.add(field("f"));
    abAgain.add(x);
    // The same members in another order are unequal, so == answers whether two sets were built
    // alike, not whether they cover the same storage.
    EXPECT_FALSE(ab == ba);
    EXPECT_TRUE(ab == abAgain);
    EXPECT_EQ(names(ab), "s.f x");
}

TEST_F(LocationSets, OverlapIsByMemberUntilCanonical) {
    LocationSet whole(s), part(field("f"));
    // One set holds s and the other s.f. Neither location is a member of the other set, so no
    // overlap is seen although f is part of s. Both sides have to be canonicalized first, as on
    // the next line.
    EXPECT_FALSE(whole.overlaps(&part));
    EXPECT_TRUE(whole.canonicalize()->overlaps(part.canonicalize()));
    EXPECT_FALSE(LocationSet().overlaps(&whole));
    EXPECT_TRUE(part.overlaps(&part));
}

TEST_F(LocationSets, Navigation) {
    LocationSet stacks(st);
    // Which element next or last refers to is not known to the analysis, so each element is
    // returned. Any other field name is looked up inside the elements, as with "a" below.
    EXPECT_EQ(names(stacks.getField("next"_cs)), "st[0] st[1] st[2]");
    EXPECT_EQ(names(stacks.getField("last"_cs)), "st[0] st[1] st[2]");
    EXPECT_EQ(names(stacks.getField("a"_cs)), "st[0].a st[1].a st[2].a");
    EXPECT_EQ(names(stacks.getValidField()), "st[0].$valid st[1].$valid st[2].$valid");
    EXPECT_EQ(names(stacks.allElements()), "st[0] st[1] st[2]");
    EXPECT_EQ(names(stacks.getIndex(1)), "st[1]");
    EXPECT_EQ(names(stacks.getArrayLastIndex()), "st.$last_index");
    // The stack has 3 elements, so 2 is the last valid index.
    EXPECT_BUG(stacks.getIndex(3), "3: out of bounds index");

    LocationSet scalars;
    scalars.add(t);
    scalars.add(x);
    // Tuples and scalars have no named fields and contribute nothing. The result is a new empty
    // set and not the shared one, so test it with isEmpty and not by comparing pointers.
    const LocationSet* none = scalars.getField("f"_cs);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_NE(none, LocationSet::empty);
    EXPECT_EQ(names(scalars.getArrayLastIndex()), "");
    EXPECT_EQ(names(LocationSet(t).getIndex(0)), "t[0]");
    EXPECT_EQ(names(LocationSet(s).getField("h"_cs)->getValidField()), "s.h.$valid");
    // A struct that lacks the field is an internal error, in contrast to the scalars above, which
    // are passed over.
    EXPECT_BUG(LocationSet(s).getField("zz"_cs), "Null f");
}

TEST_F(LocationSets, CanonicalFormsVisitLeavesDepthFirst) {
    LocationSet set;
    set.add(st);
    set.add(s);
    set.add(field("f"));
    EXPECT_EQ(canonicalNames(LocationSet(field("h"))), "s.h.$valid s.h.a s.h.b");
    // The walk repeats a leaf covered twice; canonicalize lists it once.
    std::string walk = canonicalNames(set);
    // The set holds st, s and then s.f, so the walk yields 9 + 5 + 1 names and ends with f for the
    // second time. After canonicalize 14 remain, with f at its first place.
    EXPECT_EQ(walk.substr(walk.rfind(' ') + 1), "s.f");
    EXPECT_EQ(names(set.canonicalize()),
              "st[0].$valid st[0].a st[0].b st[1].$valid st[1].a st[1].b st[2].$valid st[2].a "
              "st[2].b s.f s.g s.h.$valid s.h.a s.h.b");
    EXPECT_EQ(canonicalNames(LocationSet()), "");
    // An empty set prints the same whether or not it is the shared one, so printed text cannot
    // tell the two apart.
    EXPECT_EQ(printed(LocationSet()), "LocationSet::empty");
    EXPECT_EQ(printed(*LocationSet::empty), "LocationSet::empty");
}

// ---------------------------------------------------------------- program points

TEST(ProgramPoint, HashEqualityAndPrinting) {
    // Fixed values pin the mixing function, so a changed constant or shift shows up here. Mixing
    // zeros gives 0, which is also the hash of the empty point below.
    EXPECT_EQ(DefUse::mix(0, 0), 0u);
    EXPECT_EQ(DefUse::mix(0x1234, 0x5678), 0x2542dcc2d15edde3u);
    EXPECT_EQ(DefUse::mix(DefUse::mix(0, 0x1000), 0x2000), 0x1925d2e64e533214u);

    EXPECT_EQ(ProgramPoint().hash(), 0u);
    EXPECT_TRUE(ProgramPoint() == ProgramPoint::beforeStart);
    EXPECT_EQ(printed(ProgramPoint()), "<BeforeStart>");

    const IR::Node* n1 = new IR::Constant(1);
    const IR::Node* n2 = new IR::Constant(2);
    ProgramPoint p1(n1);
    ProgramPoint p12(p1, n2), p21(ProgramPoint(n2), n1);
    // The hash folds mix over the node addresses, starting from 0. Addresses differ from run to
    // run, so the expected value is computed here and not written as a number.
    EXPECT_EQ(p1.hash(), DefUse::mix(0, reinterpret_cast<uintptr_t>(n1)));
    EXPECT_EQ(p12.hash(), DefUse::mix(p1.hash(), reinterpret_cast<uintptr_t>(n2)));
    // Both points hold the same two nodes; the order, outermost first, is part of a point's
    // identity.
    EXPECT_FALSE(p12 == p21);
    EXPECT_FALSE(p12 == p1);
    EXPECT_TRUE(p12 == ProgramPoint(ProgramPoint(n1), n2));
    ProgramPoint assigned;
    // Replaces the contents in place and gives the same point as the constructor that takes a
    // prefix and a node.
    assigned.assign(p1, n2);
    EXPECT_TRUE(assigned == p12);

    {
        // Shared or not, equal points compare equal, and their hash is the
        // same; points that differ below equal last entries stay unequal.
        ProgramPoint::Sharing sharing;
        // p12 and p21 were made before the Sharing object existed and s12 and s21 during its
        // lifetime, so the comparisons below cover shared against shared and shared against
        // unshared points.
        ProgramPoint s12(ProgramPoint(n1), n2);
        ProgramPoint s21(ProgramPoint(n2), n1);
        EXPECT_TRUE(s12 == p12);
        EXPECT_TRUE(s12 == ProgramPoint(ProgramPoint(n1), n2));
        EXPECT_EQ(s12.hash(), p12.hash());
        EXPECT_TRUE(s21 == p21);
        EXPECT_FALSE(s12 == s21);
        // The points are n1 n2 n1 and n2 n1 n1. Their last entries agree, so equality has to look
        // at the prefixes too.
        EXPECT_FALSE(ProgramPoint(s12, n1) == ProgramPoint(s21, n1));
        EXPECT_FALSE(ProgramPoint(p12, n1) == ProgramPoint(s21, n1));
        EXPECT_EQ(ProgramPoint(s12, n1).depth(), 3u);
    }

    // The cast selects the constructor that takes a node. A null node is refused here but accepted
    // as the second argument below, where it marks the end of the enclosing context.
    EXPECT_BUG(ProgramPoint(static_cast<const IR::Node*>(nullptr)), "Null node");
    ProgramPoint end(p1, nullptr);
    // The null entry counts as a level of its own: n1 and the end marker make 2.
    EXPECT_EQ(end.depth(), 2u);
    std::string text = printed(end);
    // "//After end" has 11 characters, so this compares the end of the text; what comes before it
    // depends on how the node prints.
    EXPECT_EQ(text.substr(text.size() - 11), "//After end") << text;

    const auto* stmt = assign(ref("x", 1), new IR::Constant(3));
    std::string st = printed(ProgramPoint(p1, stmt));
    EXPECT_NE(st.find("[["), std::string::npos) << st;
    EXPECT_EQ(st.substr(st.size() - 2), "]]") << st;
}

TEST(ProgramPoints, MergeReturnsAnOperandWhenItCan) {
    const IR::Node* n1 = new IR::Constant(1);
    const IR::Node* n2 = new IR::Constant(2);
    ProgramPoint p(n1), q(n2);
    const auto* justP = new ProgramPoints(p);
    auto* pq = new ProgramPoints(p);
    pq->add(new ProgramPoints(q));
    const auto* justQ = new ProgramPoints(q);
    // When one operand contains the other, merge returns that operand's own pointer on either side
    // of the call, so an unchanged set keeps its address.
    EXPECT_EQ(justP->merge(pq), pq);
    EXPECT_EQ(pq->merge(justP), pq);
    EXPECT_EQ(pq->merge(pq), pq);
    // Neither set contains the other, so a third one is made. The operands stay as they were,
    // which the size check on justP confirms.
    const ProgramPoints* fresh = justP->merge(justQ);
    EXPECT_NE(fresh, justP);
    EXPECT_NE(fresh, justQ);
    EXPECT_TRUE(*fresh == *pq);
    EXPECT_EQ(justP->size(), 1u);
    EXPECT_FALSE(justP->containsBeforeStart());
    EXPECT_TRUE(ProgramPoints(ProgramPoint::beforeStart).containsBeforeStart());
    EXPECT_EQ(printed(ProgramPoints()), "{}");
}

TEST(ProgramPoints, SetsGrownPointByPointShareWhatTheyHold) {
    std::vector<ProgramPoint> p;
    for (int i = 0; i < 40; i++) p.emplace_back(new IR::Constant(i));
    std::vector<const ProgramPoints*> grown{new ProgramPoints(p[0])};
    auto* flat = new ProgramPoints(p[0]);
    // Builds the same contents in two ways: grown[i] is a separate set holding points 0 to i, each
    // merged from the one before, while flat is a single set changed in place.
    for (size_t i = 1; i < p.size(); i++) {
        grown.push_back(grown.back()->merge(new ProgramPoints(p[i])));
        flat->add(new ProgramPoints(p[i]));
    }
    for (size_t i = 0; i < grown.size(); i++) {
        const ProgramPoints* set = grown[i];
        // Each set holds exactly the points merged into it so far, once.
        EXPECT_EQ(set->size(), i + 1);
        size_t walked = 0;
        for (const auto& point : *set) {
            walked++;
            // Looks only at the first i + 1 points, so a point that was merged later and leaked
            // into an earlier set is caught.
            EXPECT_NE(std::find(p.begin(), p.begin() + i + 1, point), p.begin() + i + 1);
        }
        EXPECT_EQ(walked, i + 1);
        EXPECT_TRUE(set->contains(p[i]));
        if (i + 1 < p.size()) {
            EXPECT_FALSE(set->contains(p[i + 1]));
        }
        EXPECT_FALSE(set->containsBeforeStart());
    }
    // Compared in both directions, because the two operands are built differently and equality
    // must not depend on which one stands on the left.
    EXPECT_TRUE(*grown.back() == *flat);
    EXPECT_TRUE(*flat == *grown.back());
    EXPECT_FALSE(*grown[10] == *grown[11]);
    // A subset merged into a set built over it is found there whole.
    EXPECT_EQ(grown[30]->merge(grown[10]), grown[30]);
    EXPECT_EQ(grown[10]->merge(grown[30]), grown[30]);
    // Two sets grown apart from one base: their union holds both.
    const ProgramPoints* left = grown[20]->merge(new ProgramPoints(ProgramPoint::beforeStart));
    const ProgramPoints* both = left->merge(grown[25]);
    // left holds points 0 to 20 and the start, 22 in all, and grown[25] holds points 0 to 25. They
    // share 21, so the union has 22 + 26 - 21 = 27.
    EXPECT_EQ(both->size(), 27u);
    EXPECT_TRUE(both->containsBeforeStart());
    EXPECT_TRUE(both->contains(p[25]));
    // The merge must leave its operands alone: the start point entered the union, not this set.
    EXPECT_FALSE(grown[25]->containsBeforeStart());
}

// ---------------------------------------------------------------- definitions

struct ReachingDefinitions : public LocationSets {
    const IR::Node* n1 = new IR::Constant(1);
    const IR::Node* n2 = new IR::Constant(2);
    // Two different one-node points stand for two writers, and start below for the state before
    // any write.
    ProgramPoint p{n1}, q{n2};
    const ProgramPoints* start = new ProgramPoints(ProgramPoint::beforeStart);
    const StorageLocation* leaf(const char* name) const { return field(name); }
};

TEST_F(ReachingDefinitions, WritesChangeOnlyTheWrittenLeaves) {
    auto* d = new Definitions();
    // Setting a definition for a struct records it for each leaf below it, so sizes count leaves
    // and not calls.
    d->setDefinition(s, start);
    EXPECT_EQ(d->size(), 5u);  // f, g, h.$valid, h.a, h.b
    // writes returns a new snapshot in which f has p as its only writer and leaves d as it was.
    // Unwritten leaves keep the very same set of points, which the pointer comparison on g checks.
    const Definitions* after = d->writes(p, LocationSet(field("f")));
    EXPECT_TRUE(after->getDefinition(field("f")->to<BaseLocation>())->contains(p));
    EXPECT_EQ(after->getDefinition(field("g")->to<BaseLocation>()), start);
    EXPECT_EQ(d->getDefinition(field("f")->to<BaseLocation>()), start);
    EXPECT_FALSE(*after == *d);

    // Every written leaf shares one set of writers.
    const Definitions* all = d->writes(q, LocationSet(s));
    EXPECT_EQ(all->getDefinition(field("f")->to<BaseLocation>()),
              all->getDefinition(field("g")->to<BaseLocation>()));

    // Leaves with the same writers answer with those writers themselves.
    EXPECT_EQ(all->getPoints(LocationSet(s)), all->getDefinition(field("f")->to<BaseLocation>()));
    const ProgramPoints* readers = after->getPoints(LocationSet(s));
    // f was last written at p and the other four leaves at the start, so reading all of s finds
    // two distinct writers.
    EXPECT_EQ(readers->size(), 2u);
    EXPECT_TRUE(readers->contains(p));
    EXPECT_TRUE(readers->containsBeforeStart());
    EXPECT_TRUE(d->getPoints(LocationSet())->isEmpty());
    // x was never recorded in d. Reading it is an internal error, whereas reading an empty set of
    // locations just gives no points.
    EXPECT_BUG(d->getPoints(LocationSet(x)), "no definitions found for");
    // setDefinition is overloaded, so the cast says which overload receives the null.
    EXPECT_BUG(d->setDefinition(static_cast<const StorageLocation*>(nullptr), start),
               "Null location");
}

TEST_F(ReachingDefinitions, RemoveLocation) {
    Definitions d;
    d.setDefinition(s, start);
    d.removeLocation(x);  // nothing recorded for it
    EXPECT_EQ(d.size(), 5u);
    d.removeLocation(field("h"));
    // Removing h takes its three leaves $valid, a and b, so f and g remain: 5 - 3 = 2.
    EXPECT_EQ(d.size(), 2u);
    // Asking for a single missing leaf returns null; getPoints raises an internal error in the
    // same situation.
    EXPECT_EQ(d.getDefinition(field("h")->to<StructLocation>()->getField("a"_cs)
                                  ->to<BaseLocation>()),
              nullptr);
}

TEST_F(ReachingDefinitions, JoinAndReachability) {
    auto* left = new Definitions();
    left->setDefinition(field("f"), new ProgramPoints(p));
    left->setUnreachable();
    auto* right = new Definitions();
    right->setDefinition(field("f"), new ProgramPoints(q));
    right->setDefinition(x, start);

    // What follows a jump reaches the join along no path: only the other
    // side's writers arrive, whichever side the jump is on.
    for (const Definitions* joined : {left->joinDefinitions(right), right->joinDefinitions(left)}) {
        EXPECT_FALSE(joined->isUnreachable());
        // f and x, both from the right side. If the unreachable side took part, f would have p as
        // a second writer.
        EXPECT_EQ(joined->size(), 2u);
        const ProgramPoints* f = joined->getDefinition(field("f")->to<BaseLocation>());
        EXPECT_TRUE(!f->contains(p) && f->contains(q));
        EXPECT_EQ(joined->getDefinition(x->to<BaseLocation>()), start);
    }

    auto* otherUnreachable = new Definitions(*right);
    otherUnreachable->setUnreachable();
    // Only when both sides are unreachable is the join unreachable too.
    EXPECT_TRUE(left->joinDefinitions(otherUnreachable)->isUnreachable());
    // The flag takes no part in equality.
    EXPECT_TRUE(*otherUnreachable == *right);
}

TEST_F(ReachingDefinitions, SnapshotsKeepTheirOwnViewOverSharedParts) {
    const BaseLocation* F = field("f")->to<BaseLocation>();
    const BaseLocation* G = field("g")->to<BaseLocation>();
    const BaseLocation* X = x->to<BaseLocation>();
    auto* d = new Definitions();
    d->setDefinition(s, start);
    d->setDefinition(x, start);
    std::vector<ProgramPoint> points;
    for (int i = 0; i < 40; ++i) points.emplace_back(new IR::Constant(100 + i));
    // Each snapshot of a long chain of one-leaf writes sees its own writers.
    std::vector<const Definitions*> chain{d};
    // chain[i + 1] is chain[i] with one more write, at points[i]: to x when i is even, to f when
    // it is odd.
    for (int i = 0; i < 40; ++i)
        chain.push_back(chain.back()->writes(points[i], LocationSet(i % 2 ? field("f") : x)));
    for (int i = 1; i <= 40; ++i) {
        const ProgramPoints* written = chain[i]->getDefinition((i - 1) % 2 ? F : X);
        EXPECT_TRUE(written->size() == 1 && written->contains(points[i - 1])) << i;
        const ProgramPoints* other = chain[i]->getDefinition((i - 1) % 2 ? X : F);
        // The other leaf was written one step earlier: chain[4] has f from points[3] and x from
        // points[2]. At i = 1 only x has been written, so f still shows the start.
        EXPECT_TRUE(i == 1 ? other == start : other->contains(points[i - 2])) << i;
        EXPECT_EQ(chain[i]->getDefinition(G), start);
        EXPECT_EQ(chain[i]->size(), 6u);  // five leaves of s, and x
    }
    // Equal contents compare equal however they are layered.
    auto* flat = new Definitions();
    for (const auto* leaf : LocationSet(s).canonical())
        flat->setDefinition(leaf, chain[40]->getDefinition(leaf));
    flat->setDefinition(x, chain[40]->getDefinition(X));
    // flat holds its entries directly while chain[40] has 40 writes behind it, so the comparison
    // must go by contents, in either direction.
    EXPECT_TRUE(*flat == *chain[40]);
    EXPECT_TRUE(*chain[40] == *flat);
    EXPECT_FALSE(*chain[39] == *chain[40]);

    // Removing a leaf from a derived snapshot hides it there only.
    auto* removed = new Definitions(*chain[40]);
    removed->removeLocation(x);
    EXPECT_EQ(removed->size(), 5u);
    EXPECT_EQ(removed->getDefinition(X), nullptr);
    // The last write in the chain went to f, so both snapshots still answer for x with the same
    // set.
    EXPECT_EQ(chain[40]->getDefinition(X), chain[39]->getDefinition(X));
    EXPECT_EQ(chain[40]->size(), 6u);

    // Two branches from one snapshot: the join holds the writers of both,
    // and the leaves neither changed as they were.
    const Definitions* left = chain[30]->writes(p, LocationSet(field("f")));
    // In chain[30] f was written by points[29] and x by points[28]. Each branch overwrites one of
    // the two, so the join pairs the new writer with the old one: p with points[29] for f, q with
    // points[28] for x.
    const Definitions* right = chain[30]->writes(q, LocationSet(x));
    for (const auto* joined : {left->joinDefinitions(right), right->joinDefinitions(left)}) {
        EXPECT_EQ(joined->size(), 6u);
        EXPECT_EQ(joined->getDefinition(G), start);
        const ProgramPoints* f = joined->getDefinition(F);
        EXPECT_TRUE(f->size() == 2 && f->contains(p) && f->contains(points[29]));
        const ProgramPoints* xs = joined->getDefinition(X);
        EXPECT_TRUE(xs->size() == 2 && xs->contains(q) && xs->contains(points[28]));
    }
    // A removed leaf comes back from the side that still has it.
    const Definitions* back = removed->joinDefinitions(chain[40]);
    EXPECT_EQ(back->size(), 6u);
    EXPECT_EQ(back->getDefinition(X), chain[40]->getDefinition(X));

    // Joining with a snapshot that has nothing yet gives the other side.
    for (const auto* joined :
         {(new Definitions())->joinDefinitions(chain[40]), chain[40]->joinDefinitions(new Definitions())}) {
        EXPECT_TRUE(*joined == *chain[40]);
        EXPECT_EQ(joined->getDefinition(F), chain[40]->getDefinition(F));
        // Having no entries is not the same as being unreachable; the flag is set only through
        // setUnreachable or a join of two flagged sides.
        EXPECT_FALSE(joined->isUnreachable());
    }

    // A snapshot another is built on must not change any more.
    auto* base = new Definitions();
    base->setDefinition(x, start);
    // Copying base makes derived depend on it, and from then on base is frozen: changing it would
    // also alter what derived sees for leaves it has not set itself. Changing derived is still
    // allowed.
    auto* derived = new Definitions(*base);
    derived->setDefinition(x, new ProgramPoints(p));
    EXPECT_BUG(base->setDefinition(x, new ProgramPoints(q)),
               "changing definitions that others are built on");
    // The refused change must leave no trace in base.
    EXPECT_EQ(base->getDefinition(X), start);
}

TEST_F(ReachingDefinitions, Printing) {
    Definitions d;
    EXPECT_EQ(printed(d), "  Empty definitions");
    d.setUnreachable();
    std::string text = printed(d);
    // "  Unreachable" and its line break make 14 characters and "  Empty definitions" makes 19.
    // The flag adds a line in front of the contents and does not replace them.
    EXPECT_EQ(text.substr(0, 14), "  Unreachable\n");
    EXPECT_EQ(text.substr(text.size() - 19), "  Empty definitions");
}

TEST_F(ReachingDefinitions, AllDefinitionsRecordsEachPointOnce) {
    ReferenceMap refMap;
    TypeMap typeMap;
    AllDefinitions all(&refMap, &typeMap);
    // With true an unknown point gets a new, empty entry, and asking again returns the same
    // object. Without it the point must exist already, as the error for q shows.
    Definitions* first = all.getDefinitions(p, true);
    EXPECT_EQ(all.getDefinitions(p, true), first);
    EXPECT_EQ(all.getDefinitions(p), first);
    EXPECT_BUG(all.getDefinitions(q), "Unknown point");
    // The last argument permits overwriting: false makes a second entry for a point an internal
    // error, true replaces the first, as the next lines do.
    EXPECT_BUG(all.setDefinitionsAt(p, new Definitions(), false), "Overwriting definitions at");
    auto* second = new Definitions();
    all.setDefinitionsAt(p, second, true);
    EXPECT_EQ(all.getDefinitions(p), second);
    // A point equal by content finds the same entry.
    EXPECT_EQ(all.getDefinitions(ProgramPoint(n1)), second);
    EXPECT_BUG(AllDefinitions(nullptr, &typeMap), "Null refMap");
    EXPECT_NE(printed(all).find(" => "), std::string::npos);
}

}  // namespace
}  // namespace P4::Test
