// Node vectors: construction, element access, editing, enumeration and the
// small helpers pushBackOrAppend and check_null.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "lib/enumerator.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

using Exprs = Vector<Expression>;

// Each call makes a new node, so even equal values have different addresses and the tests can
// follow single elements through a vector.
const Expression* num(int v) { return new Constant(v); }

// The elements of a vector, in order.
template <class T>
std::vector<const T*> elements(const Vector<T>& v) {
    // Copies the pointers, so that comparing two results compares node identity and order, not
    // node contents.
    return std::vector<const T*>(v.begin(), v.end());
}

// Returns a fixed text when nothing is raised; it contains none of the expected fragments, so a
// missing failure is noticed.
template <class F>
std::string bugText(F&& f) {
    try {
        f();
    } catch (const Util::CompilerBug& e) {
        return e.what();
    }
    return "no failure";
}

TEST(Vector, Constructors) {
    const Expression* a = num(1);
    const Expression* b = num(2);
    // The counter holds the id that the next node will get. No node may be created between this
    // line and `empty`, or the comparison below would be off.
    int before = Node::currentId;

    Exprs empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.id, before);
    EXPECT_EQ(empty.clone_id, empty.id);
    EXPECT_FALSE(empty.srcInfo.isValid());

    Exprs list{a, nullptr, b};
    EXPECT_EQ(elements(list), (std::vector<const Expression*>{a, nullptr, b}));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE((Exprs{}).empty());

    safe_vector<const Expression*> plain{b, a};
    // The plain vector is copied and keeps its two elements.
    Exprs fromPlain(plain);
    EXPECT_EQ(elements(fromPlain), (std::vector<const Expression*>{b, a}));
    EXPECT_EQ(plain.size(), 2u);

    // The cast selects the constructor for one element. A null pointer is still an element here,
    // so the size is 1 and not 0.
    Exprs single(static_cast<const Expression*>(nullptr));
    EXPECT_EQ(single.size(), 1u);
    EXPECT_EQ(single.at(0), nullptr);

    // A copy is a new node with its own id, but it keeps the clone_id and thus shows where it came
    // from.
    Exprs copy(list);
    EXPECT_NE(copy.id, list.id);
    EXPECT_EQ(copy.clone_id, list.clone_id);
    EXPECT_TRUE(copy == list);
    EXPECT_EQ(list.size(), 3u);

    // Noted before the move, to show that the source keeps its id while its elements leave. The
    // target gets a fresh id, as a copy does.
    int sourceId = copy.id;
    Exprs moved(std::move(copy));
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(copy.id, sourceId);
    EXPECT_NE(moved.id, sourceId);
    EXPECT_EQ(moved.clone_id, list.clone_id);
    EXPECT_EQ(elements(moved), elements(list));
}

TEST(Vector, Access) {
    const Expression* a = num(1);
    const Expression* b = num(2);
    const Expression* c = num(3);
    Exprs v{a, b};
    EXPECT_EQ(v.front(), a);
    EXPECT_EQ(v.back(), b);
    EXPECT_EQ(v[1], b);
    // Both ways of indexing give a reference to the slot, so they can replace an element: [a, b]
    // becomes [b, c].
    v[1] = c;
    v.at(0) = b;
    EXPECT_EQ(elements(v), (std::vector<const Expression*>{b, c}));
    std::vector<const Expression*> reversed(v.rbegin(), v.rend());
    EXPECT_EQ(reversed, (std::vector<const Expression*>{c, b}));
    Exprs none;
    EXPECT_TRUE(none.rbegin() == none.rend());

    // The untyped view is the element storage itself.
    const auto* first = static_cast<const Node* const*>(v.VectorBase_begin());
    const auto* last = static_cast<const Node* const*>(v.VectorBase_end());
    // An assertion, because the lines below read both slots and must not run on a shorter range.
    ASSERT_EQ(last - first, 2);
    EXPECT_EQ(first[0], b);
    EXPECT_EQ(first[1], c);
}

TEST(Vector, RangeErrors) {
    struct Case {
        std::size_t size;
        std::size_t index;
        bool brackets;
    };
    // Covers an empty vector, an index equal to the size and one well past it. The brackets are
    // checked like at(), so both must throw.
    for (const Case& c : {Case{0, 0, false}, Case{2, 2, false}, Case{2, 2, true},
                          Case{1, 5, true}}) {
        Exprs v;
        v.resize(c.size);
        std::string expected = "vector::_M_range_check: __n (which is " + std::to_string(c.index) +
                               ") >= this->size() (which is " + std::to_string(c.size) + ")";
        try {
            if (c.brackets)
                (void)v[c.index];
            else
                (void)v.at(c.index);
            ADD_FAILURE() << "no range error";
        } catch (const std::out_of_range& e) {
            // Searching backwards from position 0 succeeds only if the text starts with
            // `expected`; anything after it is ignored.
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(v.size(), c.size);
    }
}

// Editing, as a table: start from [a, b], edit, compare the elements.
TEST(Vector, Editing) {
    const Expression* a = num(1);
    const Expression* b = num(2);
    const Expression* v = num(9);
    struct Case {
        const char* what;
        std::function<void(Exprs&)> edit;
        std::vector<const Expression*> expected;
    };
    // Rows that use v or b capture the locals by reference, which is fine as the table does not
    // outlive them. The rows with iterators also check the returned position, which callers need
    // since the old iterators may be invalid after the edit.
    const std::vector<Case> cases = {
        {"resize up", [](Exprs& e) { e.resize(4); }, {a, b, nullptr, nullptr}},
        {"resize down", [](Exprs& e) { e.resize(1); }, {a}},
        {"clear", [](Exprs& e) { e.clear(); }, {}},
        {"push_back null", [](Exprs& e) { e.push_back(static_cast<const Expression*>(nullptr)); },
         {a, b, nullptr}},
        {"push_back twice", [&](Exprs& e) { e.push_back(v); e.push_back(v); }, {a, b, v, v}},
        {"pop_back", [](Exprs& e) { e.pop_back(); }, {a}},
        {"erase first",
         [&](Exprs& e) { EXPECT_EQ(*e.erase(e.begin()), b); }, {b}},
        {"erase last",
         [](Exprs& e) {
             // Erasing the last element returns the new end, which must not be dereferenced.
             auto pos = e.erase(e.begin() + 1);
             EXPECT_EQ(pos, e.end());
         },
         {a}},
        {"erase empty range",
         [](Exprs& e) {
             auto pos = e.erase(e.begin() + 1, e.begin() + 1);
             EXPECT_EQ(pos, e.begin() + 1);
         },
         {a, b}},
        {"erase all", [](Exprs& e) { e.erase(e.begin(), e.end()); }, {}},
        {"insert at end", [&](Exprs& e) { EXPECT_EQ(*e.insert(e.end(), v), v); }, {a, b, v}},
        {"insert in middle",
         [&](Exprs& e) {
             auto pos = e.insert(e.begin() + 1, v);
             EXPECT_EQ(pos, e.begin() + 1);
         },
         {a, v, b}},
        {"counted insert of 0",
         [&](Exprs& e) {
             // With a count of 0 nothing is inserted and the given position comes back.
             auto pos = e.insert(e.begin() + 1, 0, v);
             EXPECT_EQ(pos, e.begin() + 1);
         },
         {a, b}},
        {"counted insert of 3",
         [&](Exprs& e) {
             // The result points at the first of the three inserted elements, not past them.
             auto pos = e.insert(e.begin(), 3, v);
             EXPECT_EQ(pos, e.begin());
         },
         {v, v, v, a, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exprs e{a, b};
        // Editing happens in place, so the vector remains the same node with the same id whatever
        // is done to its elements.
        int id = e.id;
        c.edit(e);
        EXPECT_EQ(elements(e), c.expected);
        EXPECT_EQ(e.id, id);
    }

    // Shrinking keeps the storage.
    Exprs e{a, b};
    e.resize(100);
    std::size_t capacity = e.vec.capacity();
    e.resize(0);
    EXPECT_EQ(e.vec.capacity(), capacity);
    // Growing to 100 again fits the storage that was kept, so the capacity noted above is still
    // the right value to compare with after clear.
    e.resize(100);
    e.clear();
    EXPECT_EQ(e.vec.capacity(), capacity);

    // An insert that reallocates still returns the new element's position.
    Exprs full{a, b};
    // Drops the spare capacity so that the insert has to move the elements. The iterator passed in
    // is then invalid, and only the returned one may be used.
    full.vec.shrink_to_fit();
    auto pos = full.insert(full.begin() + 1, v);
    EXPECT_EQ(*pos, v);
    EXPECT_EQ(pos - full.begin(), 1);
}

TEST(Vector, Enumerators) {
    std::vector<const Expression*> five{num(1), num(2), num(3), num(4), num(5)};
    Exprs v(safe_vector<const Expression*>(five.begin(), five.end()));

    auto* all = v.getEnumerator();
    std::vector<const Expression*> seen;
    for (const Expression* e : *all) seen.push_back(e);
    EXPECT_EQ(seen, five);

    // A vector from an enumerator takes what is left after its current one.
    auto* partly = v.getEnumerator();
    // Two steps make the second element the current one; the new vector therefore starts with the
    // third and holds 3 of the 5.
    ASSERT_TRUE(partly->moveNext());
    ASSERT_TRUE(partly->moveNext());
    Exprs rest(partly);
    EXPECT_EQ(elements(rest), (std::vector<const Expression*>{five[2], five[3], five[4]}));
    EXPECT_FALSE(partly->moveNext());
    // Building a vector uses the enumerator up, so a second vector from the same one is empty.
    Exprs fromExhausted(partly);
    EXPECT_TRUE(fromExhausted.empty());
    Exprs fromEmpty(new Util::EmptyEnumerator<const Expression*>());
    EXPECT_TRUE(fromEmpty.empty());

    // Selects by address, so an equal constant elsewhere would not match. The vector built from it
    // is a new node with its own id.
    auto* odd = v.getEnumerator()->where(
        [&](const Expression* e) { return e == five[0] || e == five[2]; });
    Exprs filtered(odd);
    EXPECT_EQ(elements(filtered), (std::vector<const Expression*>{five[0], five[2]}));
    EXPECT_NE(filtered.id, v.id);

    // A null element is passed on like any other and does not end the enumeration.
    Exprs withNull{nullptr};
    Exprs copied(withNull.getEnumerator());
    EXPECT_EQ(elements(copied), (std::vector<const Expression*>{nullptr}));

    Exprs none;
    auto* empty = none.getEnumerator();
    EXPECT_FALSE(empty->moveNext());
    // There is no current element once moveNext has returned false, and asking for one throws.
    EXPECT_THROW(empty->getCurrent(), std::logic_error);

    // Concatenated enumerators of vectors, flat however long the chain.
    Exprs x{five[0]};
    Exprs y{five[1], five[2]};
    auto* chain = x.getEnumerator()->concat(new Util::EmptyEnumerator<const Expression*>());
    // Appending returns the same enumerator, extended in place. This line also does the work:
    // without it the joined vector would hold only the element of x.
    EXPECT_EQ(chain->concat(y.getEnumerator()), chain);
    Exprs joined(chain);
    EXPECT_EQ(elements(joined), (std::vector<const Expression*>{five[0], five[1], five[2]}));
}

TEST(Vector, PushBackOrAppend) {
    const Expression* a = num(1);
    const Expression* b = num(2);
    Exprs pair{a, b};
    Exprs e;
    // A null adds nothing here, whereas push_back stores it as an element.
    e.pushBackOrAppend(nullptr);
    EXPECT_TRUE(e.empty());
    // A vector of the same element type is unpacked, giving a and b; the single node after it is
    // appended as it is, for three elements.
    e.pushBackOrAppend(&pair);
    e.pushBackOrAppend(a);
    EXPECT_EQ(elements(e), (std::vector<const Expression*>{a, b, a}));

    // A vector of nodes takes another vector as one element.
    Vector<Node> nodes;
    nodes.pushBackOrAppend(&pair);
    EXPECT_EQ(elements(nodes), (std::vector<const Node*>{&pair}));

    // A Vector<Node> is neither an Expression nor a Vector<Expression>, so it is refused, and e
    // keeps its three elements.
    std::string text = bugText([&] { e.pushBackOrAppend(&nodes); });
    EXPECT_NE(text.find("Unexpected vector element: "), std::string::npos) << text;
    EXPECT_EQ(e.size(), 3u);
}

TEST(Vector, CheckNull) {
    Exprs().check_null();
    Exprs{num(1)}.check_null();
    std::string text = bugText([] { Exprs{num(1), nullptr}.check_null(); });
    // The failure text names the header in which the check is written, not the place of the call.
    EXPECT_NE(text.find("vector.h"), std::string::npos) << text;
    EXPECT_NE(text.find(": Null e"), std::string::npos) << text;
}

TEST(Vector, EmplaceAnnotation) {
    Vector<Annotation> annotations;
    annotations.emplace_back(Util::SourceInfo(), ID("hidden"), Vector<AnnotationToken>());
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations.at(0)->name.name, cstring("hidden"));
    const Annotation* first = annotations.at(0);
    // Copies the annotation into a new node: new id, same clone_id. `first` remains valid even if
    // the storage moves, because the vector holds pointers and not the nodes themselves.
    annotations.emplace_back(*first);
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_NE(annotations.at(1), first);
    EXPECT_NE(annotations.at(1)->id, first->id);
    EXPECT_EQ(annotations.at(1)->clone_id, first->clone_id);
}

}  // namespace
}  // namespace P4::IR
