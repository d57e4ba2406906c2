// Indexed vectors: the name index under every edit, construction, copies,
// lookups, validation, and the clones of nodes that hold them.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/enumerator.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

using Vars = IndexedVector<Type_Var>;

/// Diagnostics go to a fresh context; standard error is captured.
class IndexedVectorTest : public ::testing::Test {
 public:
    BaseCompileContext context;
    // Declared after `context`, so it is destroyed first and the context is no longer current when
    // it goes away.
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    std::streambuf* savedCerr = nullptr;
    /// Labels to nodes: "a" and "a#2" are two declarations named a.
    std::map<std::string, const Type_Var*> pool;

    void SetUp() override { savedCerr = std::cerr.rdbuf(captured.rdbuf()); }
    void TearDown() override { std::cerr.rdbuf(savedCerr); }
    unsigned errors() { return context.errorReporter().getErrorCount(); }

    // Returns the same node whenever a label is repeated within a case, so tests can compare by
    // pointer. The part from `#` on belongs to the label and not to the name: `a#2` makes a second
    // node named `a`. `-` stands for a null element and makes no pool entry.
    const Type_Var* d(const std::string& label) {
        if (label == "-") return nullptr;
        auto& node = pool[label];
        if (node == nullptr) node = new Type_Var(ID(cstring(label.substr(0, label.find('#')))));
        return node;
    }
    // The reverse of d(), by pointer and not by name, which is what tells `a` from `a#2`. A node
    // that d() did not make gives `?`.
    std::string label(const Node* n) {
        if (n == nullptr) return "-";
        for (const auto& [l, node] : pool)
            if (node == n) return l;
        return "?";
    }
    // Fills `vec` directly and indexes the elements afterwards, so the starting state does not
    // depend on push_back, which is itself under test. The labels given must be free of nulls and
    // duplicates.
    Vars make(const std::vector<std::string>& labels) {
        Vars v;
        for (const auto& l : labels) v.vec.push_back(d(l));
        for (const Type_Var* e : v.vec) v.insertInMap(e);
        return v;
    }
    /// "a b -": the elements' labels.
    std::string elems(const Vars& v) {
        std::string out;
        for (const Type_Var* e : v) out += (out.empty() ? "" : " ") + label(e);
        return out;
    }
    /// "a=a b=b#2": the index in entry order.
    std::string index(const Vars& v) {
        // Walks `declarations` and not the elements, so an element without an entry is absent here
        // even though elems() shows it.
        std::string out;
        for (const auto& [name, decl] : v.declarations)
            out += (out.empty() ? "" : " ") + std::string(name.string_view()) + "=" +
                   label(decl->getNode());
        return out;
    }
};

template <class F>
std::string bugText(F&& f) {
    // Turns a CompilerBug into its message. When nothing is thrown, the text returned matches none
    // of the expected messages, so the case fails with a readable reason; other exceptions pass
    // through.
    try {
        f();
    } catch (const Util::CompilerBug& e) {
        return e.what();
    }
    return "no failure";
}

// Each edit starts from `start` (all indexed, no duplicates) and must leave
// these elements, this index, this many errors and this flag.
TEST_F(IndexedVectorTest, EditingKeepsTheIndex) {
    struct Case {
        const char* what;
        std::vector<std::string> start;
        std::function<void(IndexedVectorTest&, Vars&)> edit;
        std::string elements;
        std::string index;
        unsigned errors;
        bool duplicates;
    };
    using T = IndexedVectorTest;
    // Three rules run through the table. The first declaration of a name keeps the entry, and each
    // later one is reported but stays as an element. Null elements are kept and not indexed. An
    // edit that renews an entry puts it at the end, so replacing `a` by `a#2` in `a b` gives the
    // index `b=b a=a#2`.
    const std::vector<Case> cases = {
        {"push_back", {}, [](T& t, Vars& v) { v.push_back(t.d("a")); v.push_back(t.d("b")); },
         "a b", "a=a b=b", 0, false},
        {"push_back duplicate", {"a"}, [](T& t, Vars& v) { v.push_back(t.d("a#2")); },
         "a a#2", "a=a", 1, true},
        {"push_back third of a name", {"a"},
         [](T& t, Vars& v) { v.push_back(t.d("a#2")); v.push_back(t.d("a#3")); },
         "a a#2 a#3", "a=a", 2, true},
        {"insert at front", {"a", "b"},
         [](T& t, Vars& v) { EXPECT_EQ(t.label(*v.insert(v.begin(), t.d("c"))), "c"); },
         "c a b", "a=a b=b c=c", 0, false},
        {"insert duplicate", {"a"}, [](T& t, Vars& v) { v.insert(v.begin(), t.d("a#2")); },
         "a#2 a", "a=a", 1, true},
        {"insert null", {"a"}, [](T&, Vars& v) { v.insert(v.begin(), nullptr); }, "- a", "a=a", 0,
         false},
        {"insert range", {"a"},
         [](T& t, Vars& v) {
             // Mixes the three kinds of element: a new name, a null and a repeated name. Four
             // elements result but one new entry and one error.
             std::vector<const Type_Var*> r{t.d("b"), t.d("-"), t.d("b#2")};
             auto pos = v.insert(v.end(), r.begin(), r.end());
             // The result is the first inserted element, behind `a`. It is compared with a fresh
             // begin(), since inserting may move the storage.
             EXPECT_EQ(pos, v.begin() + 1);
         },
         "a b - b#2", "a=a b=b", 1, true},
        {"insert empty range", {"a"},
         [](T&, Vars& v) {
             std::vector<const Type_Var*> r;
             auto pos = v.insert(v.begin(), r.begin(), r.end());
             EXPECT_EQ(pos, v.begin());
         },
         "a", "a=a", 0, false},
        {"erase", {"a", "b", "c"},
         [](T& t, Vars& v) { EXPECT_EQ(t.label(*v.erase(v.begin() + 1)), "c"); }, "a c",
         "a=a c=c", 0, false},
        {"erase range", {"a", "b", "c"},
         [](T&, Vars& v) {
             // Like std::vector, erase returns the place after the removed elements, which is now
             // the front, where `c` has moved.
             auto pos = v.erase(v.begin(), v.begin() + 2);
             EXPECT_EQ(pos, v.begin());
         },
         "c", "c=c", 0, false},
        {"erase empty range", {"a"},
         [](T&, Vars& v) {
             auto pos = v.erase(v.begin(), v.begin());
             EXPECT_EQ(pos, v.begin());
         },
         "a", "a=a", 0, false},
        {"pop_back", {"a", "b"}, [](T&, Vars& v) { v.pop_back(); }, "a", "a=a", 0, false},
        {"pop_back last", {"a"}, [](T&, Vars& v) { v.pop_back(); }, "", "", 0, false},
        {"replace, same name", {"a", "b"},
         [](T& t, Vars& v) { EXPECT_EQ(t.label(*v.replace(v.begin(), t.d("a#2"))), "b"); },
         "a#2 b", "b=b a=a#2", 0, false},
        {"replace last", {"a", "b"},
         [](T& t, Vars& v) {
             // replace returns the position after the replaced element, so a loop can go on from
             // there; for the last element that is end().
             auto pos = v.replace(v.begin() + 1, t.d("c"));
             EXPECT_EQ(pos, v.end());
         },
         "a c",
         "a=a c=c", 0, false},
        {"replace by another's name", {"a", "b"},
         [](T& t, Vars& v) { v.replace(v.begin(), t.d("b#2")); }, "b#2 b", "b=b", 1, true},
        {"replace by null", {"a", "b"}, [](T&, Vars& v) { v.replace(v.begin(), nullptr); }, "- b",
         "b=b", 0, false},
        {"removeByName", {"a", "b", "c"},
         [](T&, Vars& v) { EXPECT_TRUE(v.removeByName("b"_cs)); }, "a c", "a=a c=c", 0, false},
        {"removeByName absent", {"a"},
         [](T&, Vars& v) { EXPECT_FALSE(v.removeByName("zz"_cs)); }, "a", "a=a", 0, false},
        {"removeByName of a duplicate takes the first", {"a"},
         [](T& t, Vars& v) {
             // The first `a` leaves together with the entry. The remaining `a#2` is not promoted,
             // so the vector has an element named `a` that a lookup no longer finds.
             v.push_back(t.d("a#2"));
             EXPECT_TRUE(v.removeByName("a"_cs));
         },
         "a#2", "", 1, true},
        {"erase of the unindexed duplicate drops the entry", {"a"},
         [](T& t, Vars& v) {
             // The entry is dropped by name: erasing `a#2` removes the entry that holds `a`,
             // although `a` itself stays in the vector.
             v.push_back(t.d("a#2"));
             v.erase(v.begin() + 1);
         },
         "a", "", 1, true},
        {"clear keeps the flag", {"a"},
         [](T& t, Vars& v) {
             // Elements and index are emptied, but the flag stays set, so validate keeps skipping
             // its checks on this vector.
             v.push_back(t.d("a#2"));
             v.clear();
         },
         "", "", 1, true},
        {"resize down", {"a", "b", "c"}, [](T&, Vars& v) { v.resize(1); }, "a", "a=a", 0, false},
        {"resize up", {"a"}, [](T&, Vars& v) { v.resize(3); }, "a - -", "a=a", 0, false},
        {"pushBackOrAppend", {"a"},
         [](T& t, Vars& v) {
             // A vector argument is appended element by element, with the usual duplicate report
             // for `a#2`; a single node is pushed as it is, and null is ignored where push_back
             // would fail.
             Vector<Type_Var> more{t.d("b"), t.d("a#2")};
             v.pushBackOrAppend(&more);
             v.pushBackOrAppend(t.d("c"));
             v.pushBackOrAppend(nullptr);
         },
         "a b a#2 c", "a=a b=b c=c", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The labels have to name new nodes in each case; the nodes of earlier cases are not
        // reused.
        pool.clear();
        Vars v = make(c.start);
        // All cases share the fixture's context, whose count only grows, so each is measured from
        // here, after its starting vector is made.
        unsigned before = errors();
        c.edit(*this, v);
        EXPECT_EQ(elems(v), c.elements);
        EXPECT_EQ(index(v), c.index);
        EXPECT_EQ(errors() - before, c.errors);
        EXPECT_EQ(v.hasDuplicates, c.duplicates);
        // After a duplicate validate checks nothing, so the call would prove nothing for those
        // rows.
        if (c.errors == 0) {
            EXPECT_NO_THROW(v.validate());
        }
    }
}

TEST_F(IndexedVectorTest, DuplicateReport) {
    Vars v;
    const Type_Var* first = d("x");
    v.push_back(first);
    v.push_back(d("x#2"));
    v.push_back(d("x#3"));
    // Three declarations of one name give two errors: each is compared with the first, which keeps
    // the entry.
    EXPECT_EQ(errors(), 2u);
    std::string text = captured.str();
    EXPECT_NE(text.find("x: Duplicates declaration x"), std::string::npos) << text;
    EXPECT_EQ(v.getDeclaration("x"_cs), first);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_NO_THROW(v.validate());  // nothing is checked after a duplicate
    auto* decls = v.getDeclarations();
    ASSERT_TRUE(decls->moveNext());
    EXPECT_EQ(decls->getCurrent(), first);
    // The enumerator runs over the index, so it yields one declaration for three elements.
    EXPECT_FALSE(decls->moveNext());
}

// Internal failures of the editing members and of validate.
TEST_F(IndexedVectorTest, Failures) {
    struct Case {
        const char* what;
        std::function<void(IndexedVectorTest&)> run;
        std::string message;
    };
    using T = IndexedVectorTest;
    // Two messages contain the line number 177 of indexed_vector.h, so moving the null check
    // within that header means changing them here.
    const std::vector<Case> cases = {
        {"pop_back of an empty vector", [](T&) { Vars().pop_back(); },
         "pop_back from empty IndexedVector"},
        {"push_back of null", [](T&) { Vars().push_back(static_cast<const Type_Var*>(nullptr)); },
         "indexed_vector.h:177: Null a"},
        {"single-element constructor with null",
         [](T&) { Vars v(static_cast<const Type_Var*>(nullptr)); }, "indexed_vector.h:177: Null a"},
        {"erase of an element with no entry",
         [](T& t) {
             Vars v = t.make({"a"});
             // Goes around the index on purpose: `vec` is the plain storage, so `b` becomes an
             // element without an entry, a state the editing members do not expect.
             v.vec.push_back(t.d("b"));
             v.erase(v.begin() + 1);
         },
         "does not exist"},
        {"erase of both duplicates",
         [](T& t) {
             Vars v = t.make({"a"});
             v.push_back(t.d("a#2"));
             // Removing the first `a` takes the entry along, so there is none left when `a#2` is
             // removed, and the erase fails halfway through the range.
             v.erase(v.begin(), v.end());
         },
         "does not exist"},
        {"validate of an element with no entry",
         [](T& t) {
             Vars v = t.make({"a"});
             v.vec.push_back(t.d("b"));
             v.validate();
         },
         "invalid element "},
        {"validate of an entry holding another node",
         [](T& t) {
             Vars v = t.make({"a"});
             // The name is still in the index, but its entry holds the old node. validate has to
             // compare pointers to notice, as a lookup by name succeeds.
             v.vec[0] = t.d("a#2");
             v.validate();
         },
         "invalid element "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pool.clear();
        std::string text = bugText([&] { c.run(*this); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("indexed_vector.h"), std::string::npos) << text;
    }
}

TEST_F(IndexedVectorTest, Constructors) {
    const Type_Var* a = d("a");
    const Type_Var* b = d("b");
    int before = Node::currentId;

    // Unlike push_back, the list constructor accepts a null element. The duplicate is reported
    // here, and the final count of 1 shows that the other constructors add no error.
    Vars list{a, nullptr, b, d("a#2")};
    EXPECT_EQ(elems(list), "a - b a#2");
    EXPECT_EQ(index(list), "a=a b=b");
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(list.hasDuplicates);
    EXPECT_GE(list.id, before);

    Vector<Type_Var> plain{b, a};
    plain.srcInfo = Util::SourceInfo();
    Vars fromVector(plain);
    EXPECT_EQ(elems(fromVector), "b a");
    EXPECT_EQ(index(fromVector), "b=b a=a");
    // Converting a plain vector makes a new node, so the id is not taken over along with the
    // elements.
    EXPECT_NE(fromVector.id, plain.id);
    EXPECT_FALSE(fromVector.hasDuplicates);

    Vars fromSafe(safe_vector<const Type_Var*>{a});
    EXPECT_EQ(index(fromSafe), "a=a");

    Vars single(a);
    EXPECT_EQ(elems(single), "a");
    EXPECT_EQ(index(single), "a=a");

    // Empty braces select the default constructor and not the one taking a list.
    Vars empty{};
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.declarations.empty());
    EXPECT_FALSE(empty.hasDuplicates);
    EXPECT_EQ(errors(), 1u);
}

TEST_F(IndexedVectorTest, CopiesKeepTheirIndexWhenTheOriginalIsEdited) {
    // The index is shared until an edit: each side's edits stay its own.
    Vars source = make({"a", "b"});
    Vars copy(source);
    Vars* clone = source.clone();
    // Edits the original after both copies exist. A copy that still shared its index would lose
    // `a` and gain `c`.
    source.push_back(d("c"));
    source.erase(source.begin());
    EXPECT_EQ(index(source), "b=b c=c");
    EXPECT_EQ(index(copy), "a=a b=b");
    EXPECT_EQ(index(*clone), "a=a b=b");
    clone->push_back(d("e"));
    EXPECT_EQ(index(copy), "a=a b=b");
    EXPECT_EQ(index(*clone), "a=a b=b e=e");
    EXPECT_EQ(copy.getDeclaration("c"_cs), nullptr);
    EXPECT_EQ(errors(), 0u);
}

TEST_F(IndexedVectorTest, CopiesAndMoves) {
    Vars source = make({"a", "b"});
    source.push_back(d("a#2"));
    ASSERT_EQ(errors(), 1u);

    // A copy is reported nothing, keeps the flag and owns its index.
    Vars copy(source);
    EXPECT_EQ(errors(), 1u);
    // A copy is a node of its own with a new id, while `clone_id` keeps pointing back to the node
    // it descends from.
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.clone_id, source.clone_id);
    EXPECT_EQ(elems(copy), elems(source));
    EXPECT_EQ(index(copy), index(source));
    EXPECT_TRUE(copy.hasDuplicates);
    copy.erase(copy.begin());
    // The copy still has `a#2` as an element, but the entry left with `a`. The source keeps its
    // own entry, which the next check shows.
    EXPECT_EQ(copy.getDeclaration("a"_cs), nullptr);
    EXPECT_EQ(source.getDeclaration("a"_cs), d("a"));
    EXPECT_EQ(elems(source), "a b a#2");

    // Clones of clones keep the first one's clone id.
    Vars* first = source.clone();
    Vars* second = first->clone();
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->clone_id, source.clone_id);
    EXPECT_EQ(index(*second), index(source));

    // Assignment takes the node part too.
    Vars target = make({"c"});
    target = source;
    // Differs from copying: assignment overwrites the target's identity, id included, and its old
    // entry for `c` disappears with its elements.
    EXPECT_EQ(target.id, source.id);
    EXPECT_EQ(target.clone_id, source.clone_id);
    EXPECT_EQ(elems(target), elems(source));
    EXPECT_EQ(target.getDeclaration("b"_cs), d("b"));
    EXPECT_EQ(target.getDeclaration("c"_cs), nullptr);

    Vars moved(std::move(target));
    // The index has to be moved out together with the elements; a leftover entry would let the
    // emptied vector still find `b`.
    EXPECT_TRUE(target.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.getDeclaration("b"_cs), nullptr);
    EXPECT_EQ(moved.getDeclaration("b"_cs), d("b"));
    EXPECT_TRUE(moved.hasDuplicates);
    EXPECT_EQ(errors(), 1u);
}

TEST_F(IndexedVectorTest, Lookups) {
    Vars v = make({"a", "b"});
    EXPECT_EQ(v.getDeclaration("a"_cs), d("a"));
    EXPECT_EQ(v.getDeclaration(std::string_view("b")), d("b"));
    EXPECT_EQ(v.getDeclaration("zz"_cs), nullptr);
    EXPECT_EQ(v.getDeclaration<Type_Var>("a"_cs), d("a"));
    EXPECT_EQ(v.getDeclaration<Type_Var>("zz"_cs), nullptr);
    // The typed lookup finds `a` but returns null because the node is not a Parameter, so null
    // means either no such name or another kind of declaration.
    EXPECT_EQ(v.getDeclaration<Parameter>("a"_cs), nullptr);

    const std::string_view never = "qzm-never-interned-name-8f3a";
    // A name that was never interned cannot be in the index. The lookup must answer without
    // interning it, or each failed query would add to the string cache, which the next line
    // checks.
    EXPECT_EQ(v.getDeclaration(never), nullptr);
    EXPECT_FALSE(cstring::is_cached(never));

    // Entry order, not element order.
    v.insert(v.begin(), d("c"));
    // The elements are now `c a#2 b`. The entries were a, b, c; the one for `a` is removed and
    // added again at the end, which gives b, c, a#2.
    v.replace(v.begin() + 1, d("a#2"));
    std::string order;
    for (const IDeclaration* decl : *v.getDeclarations())
        order += label(decl->getNode()) + " ";
    EXPECT_EQ(order, "b c a#2 ");
}

TEST_F(IndexedVectorTest, StatementsAreNotIndexed) {
    IndexedVector<StatOrDecl> body;
    // A statement that declares nothing: it is stored as an element and gets no entry, so two
    // elements give one declaration.
    const StatOrDecl* skip = new EmptyStatement();
    const auto* local = new Declaration_Constant(ID("k"), new Type_Bits(8, false), new Constant(1));
    body.push_back(skip);
    body.push_back(local);
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body.declarations.size(), 1u);
    EXPECT_EQ(body.getDeclaration("k"_cs), local);
    // Erasing the statement must not look for an entry. With a Type_Var missing from the index the
    // same call is an internal failure.
    body.erase(body.begin());
    EXPECT_EQ(body.declarations.size(), 1u);
    // Placed directly into `vec`, past the index. validate still accepts it, since only
    // declarations need an entry.
    body.vec.insert(body.vec.begin(), skip);
    EXPECT_NO_THROW(body.validate());
    EXPECT_EQ(errors(), 0u);
}

// A clone of a node holding indexed vectors owns their indexes.
TEST_F(IndexedVectorTest, CloneOfHolder) {
    IndexedVector<Declaration_ID> members;
    const auto* red = new Declaration_ID(ID("red"));
    const auto* blue = new Declaration_ID(ID("blue"));
    members.push_back(red);
    members.push_back(blue);
    const auto* colours = new Type_Enum(ID("colour"), members);

    auto* copy = colours->clone();
    // The ids show the order of construction: the clone itself first, then its annotations, then
    // its members, each as a new node. A field added between them shifts these numbers.
    EXPECT_EQ(copy->annotations.id, copy->id + 1);
    EXPECT_EQ(copy->members.id, copy->id + 2);
    EXPECT_EQ(copy->clone_id, colours->clone_id);
    EXPECT_EQ(copy->name.name, colours->name.name);
    // `declid` is copied unlike the node id, so the clone still counts as the same declaration.
    EXPECT_EQ(copy->declid, colours->declid);
    EXPECT_EQ(copy->members.getDeclaration("blue"_cs), blue);
    // Edits the clone's member list alone; the original has to keep both the element and its
    // entry.
    EXPECT_TRUE(copy->members.removeByName("red"_cs));
    EXPECT_EQ(copy->members.getDeclaration("red"_cs), nullptr);
    EXPECT_EQ(colours->members.getDeclaration("red"_cs), red);
    EXPECT_EQ(colours->members.size(), 2u);
    EXPECT_EQ(errors(), 0u);
}


// Every way of appending refuses null, not only the one for T itself.
TEST(IndexedVector, DerivedPointerPushBackChecksForNull) {
    // The vector holds the base class and the pointers below are of derived classes, one const and
    // one not, so the calls do not pass the element type itself.
    IndexedVector<Declaration> list;
    auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const Util::CompilerBug& e) {
            return e.what();
        }
        // No exception gives an empty text, in which `Null a` is not found, so a null that is
        // accepted fails the test.
        return "";
    };
    const Declaration_Constant* constant = nullptr;
    Declaration_Variable* variable = nullptr;
    EXPECT_NE(message([&] { list.push_back(constant); }).find("Null a"), std::string::npos);
    EXPECT_NE(message([&] { list.push_back(variable); }).find("Null a"), std::string::npos);
    // The refusal comes before any change: neither the elements nor the index has taken in a null.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.getDeclarations()->moveNext());
}
}  // namespace
}  // namespace P4::IR
