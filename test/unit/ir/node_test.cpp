// The hand-written node roots and names.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ir/ir.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

// Checks how nodes are numbered, printed and cast, and how an ID shows and compares its names.
// Empty vectors serve as small concrete nodes, and print() calls dbprint directly to get the debug
// text apart from toString().
std::string print(const IHasDbPrint& x) {
    std::ostringstream out;
    x.dbprint(out);
    return out.str();
}

TEST(Node, IdsComeFromOneCounter) {
    IR::Vector<IR::Node> a, b, c;
    // No other node may be built between these three. If a gets 7, then b gets 8, c gets 9, and
    // currentId is left at 10.
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(c.id, b.id + 1);
    for (const IR::Node* n : {&a, &b, &c}) EXPECT_EQ(n->clone_id, n->id);
    EXPECT_EQ(IR::Node::currentId, c.id + 1);
    EXPECT_FALSE(a.getSourceInfo().isValid());
}

TEST(Node, DefaultPrint) {
    IR::Vector<IR::Node> v;
    const IR::Node& n = v;
    // The qualified call skips virtual dispatch, so the base version runs even where Vector
    // overrides it.
    EXPECT_EQ(n.IR::Node::toString(), cstring("Vector<Node>"));
    std::ostringstream out;
    n.IR::Node::dbprint(out);
    EXPECT_EQ(out.str(), "<Vector<Node>>(" + std::to_string(v.id) + ")");
    std::ostringstream fields;
    n.dump_fields(fields);
    EXPECT_EQ(fields.str(), "");
}

TEST(Node, CheckedToNamesBothClasses) {
    IR::Vector<IR::Node> v;
    const IR::INode* n = &v;
    EXPECT_EQ(n->checkedTo<IR::VectorBase>(), &v);
    try {
        n->checkedTo<IR::IndexedVector<IR::Node>>();
        ADD_FAILURE() << "no failure";
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "Cast failed: { } with type Vector<Node> is not a IndexedVector<Node>."),
                  std::string::npos)
            << e.what();
    }
}

TEST(ID, Forms) {
    struct Case {
        IR::ID id;
        const char* text;
        const char* debug;
    };
    // toString() prefers a non-empty original name, so x_0 with original x shows x, while an empty
    // original falls back to x_0. The debug form keeps both names.
    const Case cases[] = {
        {IR::ID("x"), "x", "x"},
        {IR::ID(cstring("x_0"), cstring("x")), "x", "x_0/x"},
        {IR::ID(cstring("x_0"), cstring("")), "x_0", "x_0/"},
        {IR::ID(), "<null>", "<null>"},
    };
    for (const auto& c : cases) {
        std::ostringstream text;
        text << c.id.toString();
        EXPECT_EQ(text.str(), c.text);
        EXPECT_EQ(print(c.id), c.debug);
    }
}

TEST(ID, EqualityByNameOnly) {
    EXPECT_TRUE(IR::ID(cstring("x"), cstring("a")) == IR::ID(cstring("x"), cstring("b")));
    EXPECT_FALSE(IR::ID("x") == IR::ID("y"));
    // An explicit empty or null name throws, unlike the default ID() used above.
    EXPECT_THROW(IR::ID{""}, Util::CompilerBug);
    EXPECT_THROW(IR::ID{cstring()}, Util::CompilerBug);
}

}  // namespace
}  // namespace P4
