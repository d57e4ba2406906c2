// Select range expansion and select list flattening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/exceptions.h"
#include "midend/replaceSelectRange.h"
#include "midend/simplifySelectList.h"
#include "lib/compile_context.h"

namespace P4 {
namespace {

using namespace IR;  // NOLINT(build/namespaces)

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    // Returning an AssertionResult instead of a bool makes a failed check print the whole text
    // along with the part it lacks.
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << "\nholds no\n" << part;
}

// The bounds are taken as given, with no check of their order, which lets a test build an inverted
// range. The base belongs to the constants and shows up again in how the resulting masks print.
const Range* range(const Type_Bits* type, big_int low, big_int high, unsigned base = 10) {
    return new Range(new Type_Set(type), new Constant(type, low, base, true),
                     new Constant(type, high, base, true));
}

// Joining the masks into one string lets a single comparison check their values, their number and
// their order.
std::string masks(const std::vector<const Mask*>& list) {
    std::string result;
    for (const auto* m : list) result += (result.empty() ? "" : ", ") + toP4(m);
    return result;
}

TEST(ExpandRange, AlignedBlocksInOrder) {
    const auto* b4 = Type_Bits::get(4);
    const auto* b8 = Type_Bits::get(8);
    // Each mask covers the largest aligned power-of-two block that starts at the current low end
    // and stays within the range. For 1..6 these are 1, 2..3, 4..5 and 6: 4 could start a block of
    // four, but 4..7 would pass 6. For 0..200 they are 0..127, 128..191, 192..199 and 200. A full
    // range becomes one block with mask 0, which matches everything.
    struct Case {
        const Type_Bits* type;
        int low, high;
        unsigned base;
        const char* masks;
    } cases[] = {
        {b4, 1, 6, 10, "4w1 &&& 4w15, 4w2 &&& 4w14, 4w4 &&& 4w14, 4w6 &&& 4w15"},
        {b4, 0, 15, 10, "4w0 &&& 4w0"},
        {b4, 5, 5, 10, "4w5 &&& 4w15"},
        {b8, 0, 200, 10, "8w0 &&& 8w128, 8w128 &&& 8w192, 8w192 &&& 8w248, 8w200 &&& 8w255"},
        {b8, 0, 255, 10, "8w0 &&& 8w0"},
        {b8, 0x20, 0x23, 16, "8w0x20 &&& 8w0xfc"},
    };
    for (const auto& c : cases) {
        std::vector<const Mask*> list;
        expandRange(range(c.type, c.low, c.high, c.base), &list, c.type, c.low, c.high);
        EXPECT_EQ(masks(list), c.masks) << c.low << ".." << c.high;
    }
}

TEST(ExpandRange, WideRanges) {
    struct Case {
        int width;
        size_t count;
    } cases[] = {{32, 62}, {64, 126}};
    for (const auto& c : cases) {
        const auto* type = Type_Bits::get(c.width);
        // The range 1..2^n-2 leaves out just the two end values, so blocks grow from one side and
        // shrink towards the other: n-1 up and n-1 down. That gives 2 * 31 = 62 masks for 32 bits
        // and 2 * 63 = 126 for 64. The 64-bit bound does not fit a signed 64-bit integer, hence
        // big_int.
        big_int high = Util::mask(c.width) - 1;
        std::vector<const Mask*> list;
        expandRange(range(type, 1, high), &list, type, 1, high);
        EXPECT_EQ(list.size(), c.count) << c.width;
    }
}

TEST(ExpandRange, BoundsOfBothSignsOrInvertedAreInternalFailures) {
    const auto* i4 = Type_Bits::get(4, true);
    std::vector<const Mask*> list;
    // A range across zero has to be split before it gets here, as rangeToMasks does in the next
    // test.
    EXPECT_THROW(expandRange(range(i4, -1, 1), &list, Type_Bits::get(4), -1, 1),
                 Util::CompilerBug);
    EXPECT_THROW(expandRange(range(i4, 3, 1), &list, Type_Bits::get(4), 3, 1), Util::CompilerBug);
}

TEST(ReplaceSelectRange, SignedRangesSplitAtZero) {
    // Masks compare bit patterns, so negative bounds appear as their four-bit two's complement:
    // -3..-1 is 13..15, giving 13 and then 14..15. The part from zero up follows as 0..1 and 2. A
    // range on one side of zero needs no split: -8..-5 is 8..11, a single block with mask 12.
    const auto* i4 = Type_Bits::get(4, true);
    struct Case {
        int low, high;
        const char* masks;
    } cases[] = {
        {-3, 2, "4w13 &&& 4w15, 4w14 &&& 4w14, 4w0 &&& 4w14, 4w2 &&& 4w15"},
        {-8, -5, "4w8 &&& 4w12"},
        {1, 2, "4w1 &&& 4w15, 4w2 &&& 4w15"},
    };
    for (const auto& c : cases) {
        ReplaceSelectRange pass(100);
        const auto* list = pass.rangeToMasks(range(i4, c.low, c.high), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(masks(*list), c.masks) << c.low << ".." << c.high;
    }
}

TEST(ReplaceSelectRange, RowsVaryTheLaterElementsFastest) {
    ReplaceSelectRange pass(100);
    using Row = ReplaceSelectRange::Row;
    const auto* b4 = Type_Bits::get(4);
    // Mask 15 keeps all four bits, so each entry stands for one value and the order of the rows is
    // easy to read.
    std::vector<const Mask*> first = {new Mask(new Constant(b4, 1), new Constant(b4, 15)),
                                      new Mask(new Constant(b4, 2), new Constant(b4, 15))};
    std::vector<const Mask*> second = {new Mask(new Constant(b4, 3), new Constant(b4, 15)),
                                       new Mask(new Constant(b4, 4), new Constant(b4, 15))};
    // The product starts from one empty row, not from no rows, so that the first append has
    // something to extend.
    std::vector<Row> rows(1);
    rows = pass.cartesianAppend(rows, first);
    // A single expression is added to each row and leaves their number alone, so the total is 2 *
    // 1 * 2 = 4.
    rows = pass.cartesianAppend(rows, new Constant(b4, 9));
    rows = pass.cartesianAppend(rows, second);
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        std::string text;
        for (const auto* e : row) text += toP4(e) + ";";
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "4w1 &&& 4w15;4w9;4w3 &&& 4w15;", "4w1 &&& 4w15;4w9;4w4 &&& 4w15;",
                         "4w2 &&& 4w15;4w9;4w3 &&& 4w15;", "4w2 &&& 4w15;4w9;4w4 &&& 4w15;"}));
    // Appending an empty list is a product with zero, so no row survives.
    EXPECT_TRUE(pass.cartesianAppend(rows, std::vector<const Mask*>()).empty());
}

TEST(ReplaceSelectRange, InternalFailuresOfShape) {
    BaseCompileContext context;
    // Declared after the context it refers to, the guard is destroyed first.
    AutoCompileContext guard{&context};
    const auto* i4 = Type_Bits::get(4, true);
    // Gives the text of the internal failure, or a marker that matches none of the expected
    // messages, so a pass that runs through also fails the check.
    auto failure = [](const Node* root) -> std::string {
        ReplaceSelectRange pass(100);
        try {
            root->apply(pass);
        } catch (const Util::CompilerBug& bug) {
            return bug.what();
        }
        return "no failure";
    };
    // Applied as the root, this case has no select around it. The same node is used again below
    // under a select, where the key's type is the trouble instead.
    const auto* signedCase = new SelectCase(range(i4, -3, 2), new PathExpression(ID("next")));
    EXPECT_TRUE(contains(failure(signedCase), "A lone select case not inside select"));
    // A signed range at a key that is no bit type.
    Vector<Expression> keys;
    keys.push_back(new PathExpression(Type_Boolean::get(), new Path(ID("b"))));
    Vector<SelectCase> cases;
    cases.push_back(signedCase);
    const auto* select = new SelectExpression(new ListExpression(keys), cases);
    EXPECT_TRUE(contains(failure(select),
                         "Cannot handle select on types other then fixed-width integeral types: "
                         "bool"));
}

/// A select on `x` and a struct-typed `s`, typed by hand: the type rules
/// reject a struct key in source, yet the pass must flatten one.
class SelectListTest : public ::testing::Test {
 protected:
    BaseCompileContext context;
    // Members are destroyed in reverse order, so the guard goes before the context it points to.
    AutoCompileContext guard{&context};
    TypeMap typeMap;
    const Type_Bits* b8 = Type_Bits::get(8);

    // Records a type for each field's type but not for the new struct itself. A struct used as a
    // field of another is recorded when the outer one is built.
    const Type_Struct* structOf(const char* name,
                                std::initializer_list<std::pair<const char*, const Type*>> fields) {
        IndexedVector<StructField> list;
        for (const auto& [field, type] : fields) {
            list.push_back(new StructField(ID(field), type));
            typeMap.setType(type, new Type_Type(type));
        }
        return new Type_Struct(ID(name), list);
    }

    // The type goes into the type map, which is where SubstituteStructures is given its types
    // from; the node itself carries none.
    const PathExpression* path(const char* name, const Type* type) {
        const auto* result = new PathExpression(ID(name));
        typeMap.setType(result, type);
        return result;
    }

    /// The select after both workers, as P4.
    std::string flattened(const Type* structType, std::vector<const Expression*> keysets) {
        Vector<Expression> keys;
        keys.push_back(path("x", b8));
        keys.push_back(path("s", structType));
        Vector<SelectCase> cases;
        for (const auto* keyset : keysets)
            cases.push_back(new SelectCase(keyset, path("next", Type_State::get())));
        const Node* select = new SelectExpression(new ListExpression(keys), cases);
        // Substitution has to come first: it breaks s into its fields with the help of the type
        // map, and the unnesting pass, which has no type map, then levels the nested lists.
        SubstituteStructures substitute(&typeMap);
        select = select->apply(substitute);
        UnnestSelectList unnest;
        select = select->apply(unnest);
        return toP4(select);
    }

    static const Expression* list(std::vector<const Expression*> elements) {
        Vector<Expression> components;
        for (const auto* e : elements) components.push_back(e);
        return new ListExpression(components);
    }
    const Expression* value(int v) const { return new Constant(b8, v); }
};

TEST_F(SelectListTest, StructKeysFlattenWithTheirKeysets) {
    // With keys x, s.a and s.b, the nested keyset (1, (2, 3)) becomes (1, 2, 3). A default in the
    // struct's place is repeated once per field, while a default for the whole case stays single.
    const auto* s = structOf("S", {{"a", b8}, {"b", b8}});
    std::string text = flattened(
        s, {list({value(1), list({value(2), value(3)})}), list({value(1), new DefaultExpression()}),
            new DefaultExpression()});
    EXPECT_EQ(text,
              "select(x, s.a, s.b) {\n"
              "    (8w1, 8w2, 8w3): next;\n"
              "    (8w1, default, default): next;\n"
              "    default: next;\n"
              "}\n");
}

TEST_F(SelectListTest, NestedStructsFlattenCompletelyAndEmptyOnesVanish) {
    const auto* inner = structOf("T", {{"b", b8}, {"c", b8}});
    // The field e has no fields of its own and so adds no key, while t is opened down to b and c.
    const auto* outer = structOf("S", {{"a", b8}, {"t", inner}, {"e", structOf("E", {})}});
    std::string text = flattened(outer, {new DefaultExpression()});
    EXPECT_EQ(text.substr(0, text.find('{')), "select(x, s.a, s.t.b, s.t.c) ");
}

TEST_F(SelectListTest, MismatchedShapesAndHeadersAreInternalFailures) {
    const auto* s = structOf("S", {{"a", b8}, {"b", b8}});
    // The flattened text is dropped, since only the exception's message matters here.
    auto failure = [&](const Type* type, const Expression* keyset) -> std::string {
        try {
            flattened(type, {keyset});
        } catch (const Util::CompilerBug& bug) {
            return bug.what();
        }
        return "no failure";
    };
    // A single value where the struct's list stands, a list where a single
    // key stands, and a default where the keys have ended.
    EXPECT_TRUE(contains(failure(s, list({value(1), value(2), value(3)})), "expected _, got ["));
    // In these messages "expected" shows the case's shape and "got" the keys': [ opens a list, ]
    // closes one and _ is a single element. Here the case opens a list where the keys have plain
    // x.
    EXPECT_TRUE(contains(failure(s, list({list({value(1)}), list({value(2), value(3)})})),
                         "expected [, got _"));
    EXPECT_TRUE(contains(
        failure(s, list({value(1), list({value(2), value(3), new DefaultExpression()})})),
        "expected _, got ]"));
    // A default fits keys of any shape, so this failure comes from the header field and not from a
    // mismatch with the keyset.
    const auto* header = new Type_Header(ID("H"), IndexedVector<StructField>());
    EXPECT_TRUE(contains(failure(structOf("W", {{"h", header}}), new DefaultExpression()),
                         ": unexpected type"));
    EXPECT_THROW(SubstituteStructures(nullptr), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
