// Walks over the containers: the rewriting walks of vectors, indexed vectors
// (with their name index) and name maps, the read-only walks, the parallel
// walk of vectors and `apply` of a vector.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/compile_context.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

/// Diagnostics go to a fresh context; standard error is captured. Nodes are
/// known by labels; "a" and "a#2" are two nodes named a.
class Walk : public ::testing::Test {
 public:
    // Holds one node for each label, so asking twice for "a" gives the same node. Cases that clear
    // it get new nodes from then on.
    std::map<std::string, const Node*> pool;

    // "a#2" gives "a". Without a '#', find returns npos and substr keeps the whole label.
    static std::string nameOf(const std::string& label) { return label.substr(0, label.find('#')); }
    const Node* remember(const std::string& label, const Node* n) {
        pool[label] = n;
        return n;
    }
    // Makes the node on first use and returns the pooled one later; "-" stands for a null element.
    // "a" and "a#2" are distinct nodes that declare the same name, which is how the cases provoke
    // name collisions. A label already pooled for another class comes back as null from to<>.
    const Type_Var* var(const std::string& label) {
        if (label == "-") return nullptr;
        if (!pool.count(label)) remember(label, new Type_Var(ID(cstring(nameOf(label)))));
        return pool[label]->to<Type_Var>();
    }
    // Unlike in var(), the path keeps the whole label as its name, so expr("a#2") is named "a#2".
    const Expression* expr(const std::string& label) {
        if (label == "-") return nullptr;
        if (!pool.count(label)) remember(label, new PathExpression(new Path(ID(cstring(label)))));
        return pool[label]->to<Expression>();
    }
    // There is no "-" case here: a null entry of a name map has to be put in by hand.
    const Path* path(const std::string& label) {
        if (!pool.count(label)) remember(label, new Path(ID(cstring(nameOf(label)))));
        return pool[label]->to<Path>();
    }
    const Attribute* attribute(const std::string& label) {
        if (!pool.count(label)) remember(label, new Attribute(ID(cstring(nameOf(label)))));
        return pool[label]->to<Attribute>();
    }
    // Compares addresses, not contents, so a copy of a pooled node shows as "?". Expected strings
    // therefore check that the walk kept the very node, not one equal to it.
    std::string label(const Node* n) const {
        if (n == nullptr) return "-";
        for (const auto& [l, node] : pool)
            if (node == n) return l;
        return "?";
    }
    // Joins the labels with single spaces; an empty container gives "".
    template <class C>
    std::string labels(const C& nodes) const {
        std::string out;
        for (const Node* n : nodes) out += (out.empty() ? "" : " ") + label(n);
        return out;
    }
    // Reads the declarations directly, so a stale or missing index entry shows in the text. The
    // order is that of insertion: a name that is dropped and added again moves to the end, as in
    // "b=b a=a#2".
    template <class T>
    std::string index(const IndexedVector<T>& v) const {
        std::string out;
        for (const auto& [name, decl] : v.declarations)
            out += (out.empty() ? "" : " ") + std::string(name.string_view()) + "=" +
                   label(decl->getNode());
        return out;
    }
    // Follows the iteration order of the map: sorted by name for std::map, by insertion for
    // ordered_map.
    template <class M>
    std::string entries(const M& m) const {
        std::string out;
        for (const auto& [name, value] : m.symbols)
            out += (out.empty() ? "" : " ") + std::string(name.string_view()) + "=" + label(value);
        return out;
    }

 protected:
    BaseCompileContext context;
    // Must stay below context: members are destroyed in reverse order, so the guard goes before
    // the context it refers to.
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    std::streambuf* savedCerr = nullptr;

    // TearDown has to put the old buffer back before captured is destroyed, or std::cerr would be
    // left pointing at a dead buffer.
    void SetUp() override { savedCerr = std::cerr.rdbuf(captured.rdbuf()); }
    void TearDown() override { std::cerr.rdbuf(savedCerr); }
    // The count runs on through the whole test, so a table of cases has to compare differences.
    unsigned errors() { return context.errorReporter().getErrorCount(); }
};

/// Replaces the nodes the rules name (by the node as reached) and does not
/// visit below a replacement; records every labelled node it is handed.
class Rules : public Transform {
 public:
    // Keyed by the address of the node in the original tree. A rule that returns null removes the
    // node, while the absence of a rule keeps it.
    std::map<const Node*, std::function<const Node*()>> rules;
    const Walk* walk;
    std::vector<const Node*> seen;
    explicit Rules(const Walk* walk) : walk(walk) {}
    // A Transform hands over a copy, whose address no rule can know; getOriginal() gives the node
    // that the rules and labels refer to. Containers without a label show as "?" and so stay out
    // of seen.
    const Node* preorder(Node* n) override {
        const Node* original = getOriginal();
        if (walk->label(original) != "?") seen.push_back(original);
        auto rule = rules.find(original);
        if (rule == rules.end()) return n;
        // Without this the walk would go on into the replacement, and its labelled children would
        // turn up in seen.
        prune();
        return rule->second();
    }
};

std::function<const Node*()> to(const Node* n) {
    return [n] { return n; };
}

// Runs f and returns the text of the compiler bug it raised, or "" if it finished. Other
// exceptions pass through and fail the test.
template <class F>
std::string bugText(F&& f) {
    try {
        f();
    } catch (const Util::CompilerBug& e) {
        return e.what();
    }
    return "";
}

// The tables keep results and failure texts in one column, and this tells them apart by their
// wording. A label must therefore not contain either phrase.
bool isFailure(const std::string& expected) {
    return expected.find("Null") != std::string::npos ||
           expected.find("invalid type") != std::string::npos;
}

// -- Vectors ------------------------------------------------------------------

TEST_F(Walk, VectorResults) {
    struct Case {
        const char* what;
        std::vector<std::string> start;
        // A function and not a ready map, because the labels must be looked up after the pool was
        // cleared for the case.
        std::function<void(Walk&, Rules&)> rules;
        std::string result;  // the elements after the walk, or the failure text
        // The elements handed to the visitor, in order, including those that were then replaced or
        // removed.
        std::string seen;
    };
    using W = Walk;
    const std::vector<Case> cases = {
        {"unchanged", {"a", "b"}, [](W&, Rules&) {}, "a b", "a b"},
        {"removed", {"a", "d", "b"},
         [](W& w, Rules& r) { r.rules[w.expr("d")] = to(nullptr); }, "a b", "a d b"},
        {"all removed", {"d", "e"},
         [](W& w, Rules& r) {
             r.rules[w.expr("d")] = to(nullptr);
             r.rules[w.expr("e")] = to(nullptr);
         },
         "", "d e"},
        {"replaced", {"a", "r"}, [](W& w, Rules& r) { r.rules[w.expr("r")] = to(w.expr("x")); },
         "a x", "a r"},
        {"vector of T spliced, not visited", {"a", "s", "c"},
         [](W& w, Rules& r) {
             // The start "a s c" becomes "a s1 s2 c", yet seen stays "a s c": the spliced elements
             // are not visited in turn.
             r.rules[w.expr("s")] = to(new Vector<Expression>{w.expr("s1"), w.expr("s2")});
         },
         "a s1 s2 c", "a s c"},
        {"empty vector removes", {"e", "b"},
         [](W& w, Rules& r) { r.rules[w.expr("e")] = to(new Vector<Expression>()); }, "b", "e b"},
        {"vector of T with a null is spliced as it is", {"s"},
         [](W& w, Rules& r) {
             // The element type already matches, so the elements go in unchecked and the null
             // survives. The same null inside a Vector<Node> is a failure, as a case below shows.
             r.rules[w.expr("s")] = to(new Vector<Expression>{nullptr, w.expr("x")});
         },
         "- x", "s"},
        {"vector of nodes spliced, checked", {"a", "n"},
         [](W& w, Rules& r) {
             // The element type is wider than Expression, so each element has to be checked before
             // it goes in. These two pass; a type or a null among them raises a bug.
             r.rules[w.expr("n")] = to(new Vector<Node>{w.expr("n1"), w.expr("n2")});
         },
         "a n1 n2", "a n"},
        {"vector of nodes holding a type", {"n"},
         [](W& w, Rules& r) {
             r.rules[w.expr("n")] = to(new Vector<Node>{w.expr("x"), new Type_Bits(8, false)});
         },
         "visitor returned invalid type Type_Bits for Vector<Expression>", "n"},
        {"vector of nodes holding a null", {"n"},
         [](W& w, Rules& r) { r.rules[w.expr("n")] = to(new Vector<Node>{nullptr}); },
         ": Null el", "n"},
        {"another class", {"t"}, [](W& w, Rules& r) { r.rules[w.expr("t")] = to(new Type_Bits(8, false)); },
         "visitor returned invalid type Type_Bits for Vector<Expression>", "t"},
        // The null is met where the walk reaches it, after the elements
        // before it were handed out.
        {"null element", {"a", "-"}, [](W&, Rules&) {}, ": Null n", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the list is built, so that the list, the rules and the labels all refer
        // to the same new nodes.
        pool.clear();
        auto* list = new Vector<Expression>();
        for (const auto& l : c.start) list->push_back(expr(l));
        std::string before = labels(*list);
        Rules r(this);
        c.rules(*this, r);
        const Vector<Expression>* out = nullptr;
        // If the walk raises a bug, out keeps its null and the text lands in failure.
        std::string failure = bugText([&] { out = list->apply(r); });
        if (isFailure(c.result)) {
            EXPECT_NE(failure.find(c.result), std::string::npos) << failure;
        } else {
            ASSERT_NE(out, nullptr) << failure;
            EXPECT_EQ(labels(*out), c.result);
            // When the elements come out the same, apply has to return the original object itself,
            // not an equal copy.
            if (c.result == before) {
                EXPECT_EQ(out, list);
            }
        }
        // Checked for failing cases too: for "a -" it shows that a was handed out before the null
        // stopped the walk.
        EXPECT_EQ(labels(r.seen), c.seen);
        EXPECT_EQ(labels(*list), before);  // the original is never changed
    }
}

// In a vector of nodes a vector element stays one element while it is
// unchanged; a changed copy of it is spliced.
TEST_F(Walk, VectorOfNodesSplicesChangedVectors) {
    auto* inner = new Vector<Expression>{expr("x"), expr("y")};
    remember("inner", inner);
    auto* outer = new Vector<Node>{expr("a"), inner};
    // No rule matches, so inner stays a single element although it is a vector, and the outer
    // vector is returned as the same object.
    Rules keep(this);
    EXPECT_EQ(outer->apply(keep), outer);
    Rules change(this);
    // The rule changes an element of inner, so the walk of inner yields a changed copy holding x
    // and z. That copy is spliced into outer: "a inner" becomes "a x z".
    change.rules[expr("y")] = to(expr("z"));
    const auto* spliced = outer->apply(change);
    ASSERT_NE(spliced, nullptr);
    EXPECT_EQ(labels(*spliced), "a x z");
}

// The name that an element sees in its context is the field that holds the container, not its own
// name or position. Both enum members therefore report "members".
TEST_F(Walk, ElementsCarryTheContainersName) {
    class Names : public Inspector {
     public:
        std::vector<std::string> names;
        bool preorder(const Declaration_ID*) override {
            const char* name = getContext() ? getContext()->child_name : nullptr;
            names.push_back(name ? name : "(none)");
            return true;
        }
    };
    IndexedVector<Declaration_ID> members;
    members.push_back(new Declaration_ID(ID("red")));
    members.push_back(new Declaration_ID(ID("blue")));
    const auto* colours = new Type_Enum(ID("colour"), members);
    Names n;
    colours->apply(n);
    EXPECT_EQ(n.names, (std::vector<std::string>{"members", "members"}));
}

// -- Indexed vectors ----------------------------------------------------------

TEST_F(Walk, IndexedVectorResultsKeepTheIndex) {
    using Vars = IndexedVector<Type_Var>;
    struct Case {
        const char* what;
        std::vector<std::string> start;
        std::function<void(Walk&, Rules&)> rules;
        std::string elements;  // or the failure text
        std::string index;
        // Errors reported during this one case. Collisions of names are reported as errors and do
        // not stop the walk.
        unsigned errors;
        // The expected hasDuplicates flag of the result.
        bool duplicates;
    };
    using W = Walk;
    const std::vector<Case> cases = {
        {"unchanged", {"a", "b"}, [](W&, Rules&) {}, "a b", "a=a b=b", 0, false},
        {"removed", {"a", "b", "c"}, [](W& w, Rules& r) { r.rules[w.var("b")] = to(nullptr); },
         "a c", "a=a c=c", 0, false},
        {"renamed", {"a", "b"}, [](W& w, Rules& r) { r.rules[w.var("a")] = to(w.var("c")); },
         "c b", "b=b c=c", 0, false},
        {"replaced under the same name", {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.var("a")] = to(w.var("a#2")); }, "a#2 b", "b=b a=a#2", 0,
         false},
        {"replaced by an empty vector", {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.var("a")] = to(new Vector<Type_Var>()); }, "b", "b=b", 0,
         false},
        {"spliced, the old name reused", {"a", "b"},
         [](W& w, Rules& r) {
             // The name a is free again once its old element is replaced, so a#2 takes it without
             // an error. The index becomes "b=b a=a#2 x=x", with the new entries behind b.
             r.rules[w.var("a")] = to(new Vector<Type_Var>{w.var("a#2"), w.var("x")});
         },
         "a#2 x b", "b=b a=a#2 x=x", 0, false},
        {"spliced pair of one name", {"a"},
         [](W& w, Rules& r) {
             // Both nodes are named x. Both stay in the vector, the index keeps the first, one
             // error is reported and the duplicate flag is set.
             r.rules[w.var("a")] = to(new Vector<Type_Var>{w.var("x"), w.var("x#2")});
         },
         "x x#2", "x=x", 1, true},
        {"spliced indexed vector with a null", {"a"},
         [](W& w, Rules& r) {
             auto* iv = new Vars();
             // Goes straight into the elements, past the index, so the spliced vector holds "- y"
             // but indexes y alone.
             iv->vec.push_back(nullptr);
             iv->push_back(w.var("y"));
             r.rules[w.var("a")] = to(iv);
         },
         "- y", "y=y", 0, false},
        // Removals leave room that later results fill, or that a wider
        // splice outgrows.
        {"removed, then spliced wider than the room", {"a", "b", "c", "d", "e", "f"},
         [](W& w, Rules& r) {
             // When c is reached, the places of b and c are free, two places for three results.
             // The elements still to be visited must move without being lost or visited twice: "a
             // b c d e f" gives "a x y z d f".
             r.rules[w.var("b")] = to(nullptr);
             r.rules[w.var("c")] = to(new Vector<Type_Var>{w.var("x"), w.var("y"), w.var("z")});
             r.rules[w.var("e")] = to(nullptr);
         },
         "a x y z d f", "a=a d=d f=f x=x y=y z=z", 0, false},
        {"removed, then spliced narrower than the room", {"a", "b", "c", "d"},
         [](W& w, Rules& r) {
             // Here three places are free for one result, so d has to close up behind x.
             r.rules[w.var("a")] = to(nullptr);
             r.rules[w.var("b")] = to(nullptr);
             r.rules[w.var("c")] = to(new Vector<Type_Var>{w.var("x")});
         },
         "x d", "d=d x=x", 0, false},
        {"removed, then replaced under the same name", {"a", "b", "c"},
         [](W& w, Rules& r) {
             // The kept name must point to b#2 afterwards, even though the element also moves one
             // place forward.
             r.rules[w.var("a")] = to(nullptr);
             r.rules[w.var("b")] = to(w.var("b#2"));
         },
         "b#2 c", "c=c b=b#2", 0, false},
        {"all removed", {"a", "b", "c"},
         [](W& w, Rules& r) {
             for (const char* l : {"a", "b", "c"}) r.rules[w.var(l)] = to(nullptr);
         },
         "", "", 0, false},
        {"replaced by another element's name", {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.var("a")] = to(w.var("b#2")); }, "b#2 b", "b=b", 1, true},
        {"a vector of another class", {"a"},
         [](W& w, Rules& r) { r.rules[w.var("a")] = to(new Vector<Expression>()); },
         "visitor returned invalid type Vector<Expression> for IndexedVector<Type_Var>", "", 0,
         false},
        {"null element", {"a", "-"}, [](W&, Rules&) {}, ": Null n", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pool.clear();
        auto* vars = new Vars();
        for (const auto& l : c.start) {
            // Null elements bypass push_back and the index; the walk is what has to notice them.
            if (l == "-")
                vars->vec.push_back(nullptr);
            else
                vars->push_back(var(l));
        }
        std::string before = labels(*vars);
        std::string beforeIndex = index(*vars);
        // Errors of earlier cases are still in the count, so the case is judged by the difference.
        unsigned errorsBefore = errors();
        Rules r(this);
        c.rules(*this, r);
        const Vars* out = nullptr;
        std::string failure = bugText([&] { out = vars->apply(r); });
        if (isFailure(c.elements)) {
            EXPECT_NE(failure.find(c.elements), std::string::npos) << failure;
            // A failed walk leaves no result to compare, so the index, error and duplicate columns
            // of such a case are not used.
            continue;
        }
        ASSERT_NE(out, nullptr) << failure;
        EXPECT_EQ(labels(*out), c.elements);
        EXPECT_EQ(index(*out), c.index);
        EXPECT_EQ(errors() - errorsBefore, c.errors);
        EXPECT_EQ(out->hasDuplicates, c.duplicates);
        // The container's own consistency check has to pass as well, even for results with
        // duplicate names.
        EXPECT_NO_THROW(out->validate());
        // The walk must work on a copy: elements and index of the original are compared with the
        // text taken before it.
        EXPECT_EQ(labels(*vars), before);
        EXPECT_EQ(index(*vars), beforeIndex);
    }
}

// The index of an indexed vector held by value follows a Transform of its
// holder.
TEST_F(Walk, HolderKeepsItsIndex) {
    // The holder gets its own vector from this one, so the walk reaches the elements through the
    // TypeParameters node and not by a direct apply on the vector.
    IndexedVector<Type_Var> params;
    params.push_back(var("T"));
    params.push_back(var("U"));
    const auto* tps = new TypeParameters(params);
    Rules r(this);
    // T becomes V and U goes away, so elements and index must both shrink to V alone, while the
    // original holder still finds T by name.
    r.rules[var("T")] = to(var("V"));
    r.rules[var("U")] = to(nullptr);
    const Node* result = tps->apply(r);
    ASSERT_NE(result, nullptr);
    const auto* out = result->to<TypeParameters>();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(labels(out->parameters), "V");
    EXPECT_EQ(index(out->parameters), "V=V");
    EXPECT_EQ(tps->parameters.getDeclaration("T"_cs), var("T"));
}

// A vector is itself a Node, so it fits as an element here and is not spliced, unlike a changed
// vector in a plain Vector<Node>. It declares no name, so once a is gone the index is empty.
TEST_F(Walk, IndexedVectorOfNodesKeepsAVectorAsOneElement) {
    auto* nodes = new IndexedVector<Node>();
    nodes->push_back(var("a"));
    auto* exprs = new Vector<Expression>{expr("x")};
    remember("exprs", exprs);
    Rules r(this);
    r.rules[var("a")] = to(exprs);
    const auto* out = nodes->apply(r);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(labels(*out), "exprs");
    EXPECT_TRUE(out->declarations.empty());
}

// -- Name maps ----------------------------------------------------------------

using Paths = NameMap<Path, std::map>;
using Attributes = NameMap<Attribute, ordered_map>;

TEST_F(Walk, NameMapResults) {
    struct Case {
        const char* what;
        // Picks the container kind, and with it which of the helpers path() or attribute() the
        // rules of the case must use.
        bool ordered;  // attributes in insertion order, else paths by name
        std::vector<std::string> start;  // labels; the key is the name
        std::function<void(Walk&, Rules&)> rules;
        std::string entries;  // or the failure text
    };
    using W = Walk;
    const std::vector<Case> cases = {
        {"map unchanged", false, {"b", "a"}, [](W&, Rules&) {}, "a=a b=b"},
        {"ordered unchanged", true, {"b", "a"}, [](W&, Rules&) {}, "b=b a=a"},
        {"map removal", false, {"a", "b"}, [](W& w, Rules& r) { r.rules[w.path("a")] = to(nullptr); },
         "b=b"},
        {"map renamed to a free name", false, {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.path("a")] = to(w.path("c")); }, "b=b c=c"},
        {"map renamed to a kept name", false, {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.path("a")] = to(w.path("b#2")); }, "b=b"},
        {"map renamed to a name removed later", false, {"a", "b"},
         [](W& w, Rules& r) {
             // The name b is still taken when a is visited, but b is removed afterwards, so b#2
             // ends up under it. If b is kept instead, as in the case above, b wins and b#2 is
             // lost.
             r.rules[w.path("a")] = to(w.path("b#2"));
             r.rules[w.path("b")] = to(nullptr);
         },
         "b=b#2"},
        {"map, two renamed to one name", false, {"a", "b"},
         [](W& w, Rules& r) {
             // Both results want the key c; the one visited first keeps it, and c#2 is dropped
             // without an error.
             r.rules[w.path("a")] = to(w.path("c"));
             r.rules[w.path("b")] = to(w.path("c#2"));
         },
         "c=c"},
        {"map, same name replaced in place", false, {"a"},
         [](W& w, Rules& r) { r.rules[w.path("a")] = to(w.path("a#2")); }, "a=a#2"},
        {"map, a name map merged", false, {"a"},
         [](W& w, Rules& r) {
             // The entries of a returned map of the same kind take the place of the visited entry:
             // a#2 goes under the old key a, and x is added.
             auto* m = new Paths();
             m->symbols.emplace("a"_cs, w.path("a#2"));
             m->symbols.emplace("x"_cs, w.path("x"));
             r.rules[w.path("a")] = to(m);
         },
         "a=a#2 x=x"},
        {"ordered renamed takes the place", true, {"a", "b"},
         [](W& w, Rules& r) { r.rules[w.attribute("a")] = to(w.attribute("c")); }, "c=c b=b"},
        {"ordered renamed to a later name is dropped", true, {"a", "b"},
         [](W& w, Rules& r) {
             // The same rules as in the sorted map give another result. The ordered map drops b#2
             // at once because b holds the name, and then b is removed too, which leaves the map
             // empty.
             r.rules[w.attribute("a")] = to(w.attribute("b#2"));
             r.rules[w.attribute("b")] = to(nullptr);
         },
         ""},
        {"ordered, a name map merged", true, {"a", "b"},
         [](W& w, Rules& r) {
             // Also unlike the sorted map: the entry that reuses the visited key a is not taken
             // over, and x stands in the place of a, before b.
             auto* m = new Attributes();
             m->symbols.emplace("a"_cs, w.attribute("a#2"));
             m->symbols.emplace("x"_cs, w.attribute("x"));
             r.rules[w.attribute("a")] = to(m);
         },
         "x=x b=b"},
        {"another class", false, {"a"},
         [](W& w, Rules& r) { r.rules[w.path("a")] = to(new Constant(1)); },
         "visitor returned invalid type Constant for NameMap<Path>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pool.clear();
        Rules r(this);
        std::string result;
        std::string failure;
        if (c.ordered) {
            auto* m = new Attributes();
            // The key is the name without the suffix, so it agrees with the name of the node that
            // is put in.
            for (const auto& l : c.start) m->symbols.emplace(cstring(nameOf(l)), attribute(l));
            c.rules(*this, r);
            failure = bugText([&] {
                const Node* out = m->apply(r);
                // "(null)" keeps a missing result apart from an empty map, which prints as "".
                result = out ? entries(*out->checkedTo<Attributes>()) : "(null)";
            });
        } else {
            auto* m = new Paths();
            for (const auto& l : c.start) m->symbols.emplace(cstring(nameOf(l)), path(l));
            c.rules(*this, r);
            failure = bugText([&] {
                const Node* out = m->apply(r);
                result = out ? entries(*out->checkedTo<Paths>()) : "(null)";
            });
        }
        if (isFailure(c.entries))
            EXPECT_NE(failure.find(c.entries), std::string::npos) << failure;
        else
            EXPECT_EQ(result, c.entries) << failure;
    }
}

// A null entry can be stored, and the bug is raised when the walk reaches it. The second half
// covers a map in which one key has several entries.
TEST_F(Walk, NameMapNullAndMultimap) {
    auto* withNull = new Paths();
    withNull->symbols.emplace("a"_cs, nullptr);
    Rules r(this);
    std::string text = bugText([&] { withNull->apply(r); });
    EXPECT_NE(text.find(": Null n"), std::string::npos) << text;

    // Entries of one name are visited in insertion order, each under it; a
    // returned map of the same kind adds its entries after them.
    using Scope = NameMap<Node, std::multimap>;
    auto* scope = new Scope();
    scope->symbols.emplace("p"_cs, expr("p1"));
    scope->symbols.emplace("p"_cs, expr("p2"));
    scope->symbols.emplace("q"_cs, expr("q1"));
    class Names : public Inspector {
     public:
        std::vector<std::string> names;
        bool preorder(const PathExpression* p) override {
            // The child name is the key under which the node was reached, so "p2@p" means that p2
            // was visited as an entry of p.
            names.push_back(p->path->name.name.string() + "@" + getContext()->child_name);
            return true;
        }
    };
    Names n;
    scope->apply(n);
    EXPECT_EQ(n.names, (std::vector<std::string>{"p1@p", "p2@p", "q1@q"}));

    // Returned for q1, but its entries have the key p. They go behind p1 and p2 in their own
    // order, and q disappears because nothing is left under it.
    auto* more = new Scope();
    more->symbols.emplace("p"_cs, expr("p3"));
    more->symbols.emplace("p"_cs, expr("p4"));
    Rules add(this);
    add.rules[expr("q1")] = to(more);
    const Node* out = scope->apply(add);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(entries(*out->checkedTo<Scope>()), "p=p1 p=p2 p=p3 p=p4");
}

// The same insertions, b before a, are walked as b, a in the ordered map and as a, b in the sorted
// one. An empty map visits nothing.
TEST_F(Walk, ReadOnlyOrderOfNameMaps) {
    class Keys : public Inspector {
     public:
        std::vector<std::string> keys;
        bool preorder(const Path*) override {
            keys.push_back(getContext()->child_name);
            return false;
        }
        bool preorder(const Vector<Expression>*) override {
            keys.push_back(getContext()->child_name);
            return false;
        }
    };
    auto* ordered = new NameMap<Vector<Expression>, ordered_map>();
    // Two separate vectors, since an inspector by default visits a shared node once and would then
    // log a single key.
    ordered->symbols.emplace("b"_cs, new Vector<Expression>());
    ordered->symbols.emplace("a"_cs, new Vector<Expression>());
    auto* sorted = new Paths();
    sorted->symbols.emplace("b"_cs, path("b"));
    sorted->symbols.emplace("a"_cs, path("a"));
    Keys k1, k2, k3;
    ordered->apply(k1);
    sorted->apply(k2);
    (new Paths())->apply(k3);
    EXPECT_EQ(k1.keys, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(k2.keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(k3.keys.empty());
}

// -- Read-only walks, handlers, apply -----------------------------------------

TEST_F(Walk, HandlersOfContainers) {
    class Counts : public Inspector {
     public:
        int vectors = 0, nodes = 0, params = 0;
        bool skip = false;
        bool preorder(const Vector<Parameter>*) override {
            ++vectors;
            return !skip;
        }
        bool preorder(const Parameter*) override {
            ++params;
            return true;
        }
        // Takes the nodes that have no closer handler. An empty name map arrives here, counts as
        // one node and does not touch the vector count.
        bool preorder(const Node*) override {
            ++nodes;
            return true;
        }
    };
    auto* params = new IndexedVector<Parameter>();
    params->push_back(new Parameter(ID("x"), Direction::None, new Type_Bits(8, false)));
    // Put in past the index, because push_back would meet the name x a second time.
    params->vec.push_back(params->at(0));  // the same node twice
    Counts all;
    params->apply(all);
    EXPECT_EQ(all.vectors, 1);  // the indexed vector reaches the vector's handler
    EXPECT_EQ(all.params, 1);   // met again: revisited, not visited
    Counts skipping;
    // Returning false from the vector's handler must keep the walk away from its elements, so no
    // parameter is counted.
    skipping.skip = true;
    params->apply(skipping);
    EXPECT_EQ(skipping.params, 0);

    Counts maps;
    (new Paths())->apply(maps);
    EXPECT_EQ(maps.nodes, 1);
    EXPECT_EQ(maps.vectors, 0);
}

// These visitors replace the vector itself, not an element. Null is passed on as the result of
// apply, while a vector of another element type is a bug, since apply returns a
// Vector<Expression>.
TEST_F(Walk, ApplyOfVectors) {
    auto* list = new Vector<Expression>{expr("a")};
    class Drop : public Transform {
        const Node* preorder(Vector<Expression>*) override { return nullptr; }
    };
    Drop d;
    EXPECT_EQ(list->apply(d), nullptr);
    class Swap : public Transform {
        const Node* preorder(Vector<Expression>*) override { return new Vector<Type>(); }
    };
    Swap s;
    std::string text = bugText([&] { list->apply(s); });
    EXPECT_NE(text.find("visitor returned non-Vector<IR::Expression> type"), std::string::npos)
        << text;
}

// -- Parallel walks -----------------------------------------------------------

/// Follows flow state: each branch logs the state it starts from.
class Branches : public Inspector, public ControlFlowVisitor {
 public:
    // The clones share the two counters and the log through the pointers, so one total covers all
    // branches. The state below is a plain member, separate for each clone.
    std::shared_ptr<int> clones = std::make_shared<int>(0);
    std::shared_ptr<int> merges = std::make_shared<int>(0);
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::string state;
    Branches() { visitSharedOnce = false; }
    Branches* clone() const override {
        ++*clones;
        return new Branches(*this);
    }
    // Appends the other state, so the result shows the order of merging: "a" merged with "b" gives
    // "a+b".
    void flow_merge(Visitor& other) override {
        ++*merges;
        state += "+" + dynamic_cast<Branches&>(other).state;
    }
    void flow_copy(ControlFlowVisitor& other) override {
        state = dynamic_cast<Branches&>(other).state;
    }
    bool preorder(const Vector<Expression>* v) override {
        // The outermost vector has no context and is walked in parallel by hand. The false that
        // follows keeps the normal walk from visiting its elements again.
        if (getContext() != nullptr) return true;
        v->parallel_visit_children(*this, "ignored");
        return false;
    }
    bool preorder(const PathExpression* p) override {
        // The log line must be made before the state is overwritten, as it records what the branch
        // started from.
        log->push_back(p->path->name.name.string() + " from '" + state + "'");
        state = p->path->name.name.string();
        return true;
    }
};

TEST_F(Walk, ParallelReadOnly) {
    struct Case {
        std::vector<std::string> start;
        int clones;
        std::string state;
    };
    // A walk over n elements takes n - 1 clones and as many merges: three elements need two, and
    // one or none needs no clone.
    for (const Case& c : {Case{{}, 0, ""}, Case{{"a"}, 0, "a"}, Case{{"a", "b", "c"}, 2, "a+b+c"}}) {
        pool.clear();
        auto* list = new Vector<Expression>();
        for (const auto& l : c.start) list->push_back(expr(l));
        Branches b;
        list->apply(b);
        EXPECT_EQ(*b.clones, c.clones);
        EXPECT_EQ(*b.merges, c.clones);
        EXPECT_EQ(b.state, c.state);
        EXPECT_EQ(b.log->size(), c.start.size());
        // Each branch has to start from the empty state of the root. A walk in sequence would log
        // "b from 'a'" instead.
        for (const auto& line : *b.log) EXPECT_NE(line.find("from ''"), std::string::npos) << line;
    }
}

TEST_F(Walk, ParallelRewriting) {
    // Results are applied after every element was visited.
    class Parallel : public Transform {
     public:
        std::vector<std::size_t> sizes;
        const Vector<Expression>* root = nullptr;
        const Node* preorder(Vector<Expression>* v) override {
            if (getContext() != nullptr) return v;
            // This is the copy being rewritten, so its size would change during the walk if
            // results were put in as they came.
            root = v;
            v->parallel_visit_children(*this, nullptr);
            // The elements have been visited by the call above; without pruning they would be
            // walked again.
            prune();
            return v;
        }
        const Node* preorder(PathExpression* p) override {
            sizes.push_back(root->size());
            std::string n = p->path->name.name.string();
            if (n == "d") return nullptr;
            if (n != "s") return p;
            // Keeps s1 and s2 from being visited, which would add entries to sizes.
            prune();
            return new Vector<Expression>{new PathExpression(new Path(ID("s1"))),
                                          new PathExpression(new Path(ID("s2")))};
        }
    };
    auto* list = new Vector<Expression>{expr("d"), expr("s"), expr("b")};
    Parallel t;
    const auto* out = list->apply(t);
    ASSERT_NE(out, nullptr);
    std::vector<std::string> names;
    for (const Expression* e : *out)
        names.push_back(e->to<PathExpression>()->path->name.name.string());
    EXPECT_EQ(names, (std::vector<std::string>{"s1", "s2", "b"}));
    // Removing d and splicing s would change the size before b is reached; three times 3 shows
    // that both waited until all elements were visited.
    EXPECT_EQ(t.sizes, (std::vector<std::size_t>{3, 3, 3}));
}

}  // namespace
}  // namespace P4::IR
