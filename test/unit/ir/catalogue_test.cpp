// Tests over the whole generated class list: every concrete class is built
// once from its sample (ir-test-samples.h) and checked against the class
// tree as the C++ compiler sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ir/ir-test-samples.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

using IR::TestSamples::Sample;

const std::vector<Sample>& samples() { return IR::TestSamples::all(); }

// One checker per class or interface: what the generated identity says
// about a node, next to what C++'s own run-time type information says.
struct Kind {
    const char* name;
    RTTI::TypeId id;
    const void* (*cast)(const IR::Node*);
};

template <class B>
const void* rttiCast(const IR::Node* n) {
    return dynamic_cast<const B*>(n);
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
#define KIND(T, ...) {#T, IR::T::static_typeId(), rttiCast<IR::T>},
        IRNODE_ALL_CLASSES(KIND) IRNODE_ALL_INTERFACES(KIND) KIND(Node) KIND(VectorBase)
#undef KIND
    };
    return all;
}

// Classes whose nodes draw a number from a counter when built, so that two
// built apart differ in it; a copy keeps it.
bool counted(const IR::Node* n) {
    return n->is<IR::Declaration>() || n->is<IR::Type_Declaration>() || n->is<IR::Type_Any>() ||
           n->is<IR::Type_InfInt>() || n->is<IR::This>();
}

// The class lists as tables, checked in loops: a check per class written out
// by the macros made this file take a quarter of an hour to compile with
// the sanitizers.
struct ClassRow {
    const char* name;
    RTTI::TypeId id;
    RTTI::TypeId listed;
    cstring typeName;
};

const std::vector<ClassRow>& classRows() {
    static const std::vector<ClassRow> rows = {
#define CLASS_ROW(T, B) {#T, IR::T::static_typeId(), IR::TypeIds::T, IR::T::static_type_name()},
        IRNODE_ALL_CLASSES(CLASS_ROW)
#undef CLASS_ROW
    };
    return rows;
}

const std::vector<const char*>& concreteNames() {
    static const std::vector<const char*> names = {
#define CONCRETE_NAME(T, B) #T,
        IRNODE_ALL_CONCRETE(CONCRETE_NAME)
#undef CONCRETE_NAME
    };
    return names;
}

TEST(Catalogue, EveryConcreteClassHasASample) {
    std::set<std::string> names;
    for (const auto& s : samples()) names.insert(s.name);
    for (const char* name : concreteNames()) EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(Catalogue, IdsAndNames) {
    RTTI::TypeId last = 0;
    for (const auto& row : classRows()) {
        EXPECT_EQ(row.id, row.listed) << row.name;
        EXPECT_GT(row.id, last) << row.name;
        last = row.id;
        EXPECT_EQ(row.typeName, cstring(row.name));
    }
    for (const auto& s : samples()) {
        const IR::Node* n = s.make();
        EXPECT_EQ(n->typeId(), s.id) << s.name;
        EXPECT_EQ(n->node_type_name(), cstring(s.name));
    }
}

TEST(Catalogue, IsAAndToImplFollowTheClassTree) {
    for (const auto& s : samples()) {
        const IR::Node* n = s.make();
        for (const auto& k : kinds()) {
            const void* expected = k.cast(n);
            EXPECT_EQ(n->isA(k.id), expected != nullptr) << s.name << " isA " << k.name;
            EXPECT_EQ(n->toImpl(k.id), expected) << s.name << " toImpl " << k.name;
        }
        EXPECT_FALSE(n->isA(0)) << s.name;
        EXPECT_EQ(n->toImpl(0), nullptr);
        // Container ids never name a node class, its own element id included.
        EXPECT_FALSE(n->isA(RTTI::withTopByte(1, s.id))) << s.name;
        EXPECT_FALSE(n->isA(RTTI::withTopByte(2, s.id))) << s.name;
    }
}

TEST(Catalogue, CloneIsEqualWithANewId) {
    for (const auto& s : samples()) {
        const IR::Node* n = s.make();
        const IR::Node* c = n->clone();
        const IR::Node* cc = c->clone();
        EXPECT_NE(c, n);
        EXPECT_EQ(c->typeId(), n->typeId()) << s.name;
        EXPECT_TRUE(*c == *n) << s.name;
        EXPECT_TRUE(*n == *c) << s.name;
        EXPECT_TRUE(c->equiv(*n)) << s.name;
        EXPECT_TRUE(n->equiv(*n)) << s.name;
        EXPECT_NE(c->id, n->id) << s.name;
        EXPECT_NE(cc->id, c->id) << s.name;
        EXPECT_EQ(n->clone_id, n->id) << s.name;
        EXPECT_EQ(c->clone_id, n->id) << s.name;
        EXPECT_EQ(cc->clone_id, n->id) << s.name;
    }
}

// Two samples built separately share no child: == (children by identity)
// tells them apart exactly when they hold node pointers; equiv (children
// compared deeply) never does.
TEST(Catalogue, EqualityIsShallowEquivalenceDeep) {
    for (const auto& s : samples()) {
        const IR::Node* a = s.make();
        const IR::Node* b = s.make();
        EXPECT_EQ(*a == *b, !s.hasPointers && !counted(a)) << s.name;
        // Only the number of a `this` counts in equivalence too.
        EXPECT_EQ(a->equiv(*b), !a->is<IR::This>()) << s.name;
    }
}

TEST(Catalogue, NodesOfDifferentClassesNeverCompare) {
    std::vector<const IR::Node*> nodes;
    for (const auto& s : samples()) nodes.push_back(s.make());
    for (const auto* a : nodes)
        for (const auto* b : nodes) {
            if (a->typeId() == b->typeId()) continue;
            EXPECT_FALSE(*a == *b) << a->node_type_name() << " == " << b->node_type_name();
            EXPECT_FALSE(a->equiv(*b)) << a->node_type_name() << " equiv " << b->node_type_name();
        }
}

bool anyChild(const std::vector<const IR::Node*>& seen) {
    return std::any_of(seen.begin(), seen.end(), [](const IR::Node* n) { return n != nullptr; });
}

// Records what visit_children hands over; optionally answers with another node.
class Recorder : public Visitor {
 public:
    std::vector<const IR::Node*> seen;
    const IR::Node* (*answer)(const IR::Node*) = nullptr;

    const IR::Node* apply_visitor(const IR::Node* n, const char*) override {
        seen.push_back(n);
        return answer && n ? answer(n) : n;
    }
};

const IR::Node* cloneOf(const IR::Node* n) { return n->clone(); }

TEST(Catalogue, ReadOnlyVisitSeesTheChildrenAndRefusesChanges) {
    for (const auto& s : samples()) {
        const IR::Node* n = s.make();
        Recorder r;
        try {
            n->visit_children(r, nullptr);
        } catch (const Util::CompilerUnimplemented&) {
            continue;  // a name-map field: its visits come later
        }
        std::set<const IR::Node*> unique(r.seen.begin(), r.seen.end());
        EXPECT_EQ(unique.size(), r.seen.size()) << s.name << " visits a child twice";
        if (!anyChild(r.seen)) continue;
        Recorder changing;
        changing.answer = cloneOf;
        EXPECT_THROW(n->visit_children(changing, nullptr), Util::CompilerBug) << s.name;
    }
}

TEST(Catalogue, RewritingVisitStoresTheResults) {
    for (const auto& s : samples()) {
        const IR::Node* n = s.make();
        Recorder r;
        try {
            n->visit_children(r, nullptr);
        } catch (const Util::CompilerUnimplemented&) {
            continue;
        }
        if (!anyChild(r.seen)) continue;
        IR::Node* copy = n->clone();
        Recorder cloning;
        cloning.answer = cloneOf;
        try {
            copy->visit_children(cloning, nullptr);
        } catch (const Util::CompilerUnimplemented&) {
            continue;  // a container field: its rewriting visit comes later
        }
        EXPECT_FALSE(*copy == *n) << s.name << " kept its children";
        EXPECT_TRUE(copy->equiv(*n)) << s.name;
        // The same children, in the same order, as the read-only visit.
        ASSERT_EQ(cloning.seen.size(), r.seen.size()) << s.name;
        for (size_t i = 0; i < r.seen.size(); ++i) EXPECT_EQ(cloning.seen[i], r.seen[i]) << s.name;
    }
}

TEST(Catalogue, DumpAndPrintAreDeterministic) {
    for (const auto& s : samples()) {
        const IR::Node* a = s.make();
        // A counted number shows in the dump; a copy keeps it.
        const IR::Node* b = counted(a) ? a->clone() : s.make();
        std::ostringstream da, db;
        a->dump_fields(da);
        b->dump_fields(db);
        // Other pointers print as addresses; samples hold none but null.
        EXPECT_EQ(da.str(), db.str()) << s.name;
        // NameList writes its names straight after the class text.
        if (!da.str().empty() && std::string(s.name) != "NameList") {
            EXPECT_EQ(da.str()[0], ' ') << s.name;
        }
    }
}

// The numbers of the complete catalogue; these hold once every
// node-definition file is written.
TEST(Catalogue, CompleteCounts) {
    int classes = 0, concrete = 0, interfaces = 0, vectors = 0, maps = 0, types = 0;
#define C2(T, B) ++classes;
#define CC(T, B) ++concrete;
#define CI(T) ++interfaces;
#define CV(V, T) ++vectors;
#define CM(T, M) ++maps;
#define CT(T) ++types;
    IRNODE_ALL_CLASSES(C2)
    IRNODE_ALL_CONCRETE(CC)
    IRNODE_ALL_INTERFACES(CI)
    IRNODE_ALL_VECTORS(CV)
    IRNODE_ALL_NAMEMAPS(CM)
    IRNODE_ALL_TYPES(CT)
#undef C2
#undef CC
#undef CI
#undef CV
#undef CM
#undef CT
    EXPECT_EQ(classes, 236);
    EXPECT_EQ(concrete, 207);
    EXPECT_EQ(interfaces, 15);
    EXPECT_EQ(vectors, 37);
    EXPECT_EQ(maps, 6);
    EXPECT_EQ(types, 273);
    // Dense ids 1..253: the classes, the interfaces, Node and VectorBase.
    std::set<RTTI::TypeId> ids = {IR::TypeIds::Node, IR::TypeIds::VectorBase};
#define ID2(T, ...) ids.insert(IR::T::static_typeId());
    IRNODE_ALL_CLASSES(ID2)
    IRNODE_ALL_INTERFACES(ID2)
#undef ID2
    EXPECT_EQ(ids.size(), 253u);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), 253u);
    EXPECT_EQ(IR::TypeIds::IDeclaration, 252u);
}

}  // namespace
}  // namespace P4
