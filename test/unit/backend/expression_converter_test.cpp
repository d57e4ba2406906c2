// The operand encodings of the expression converter over a small PNA
// program taken through the front end.

#include "backends/veska/common/expression.h"

#include <gtest/gtest.h>

#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

// Tests address the assignments of action a by position: 0 is meta.x = v, 6 and 7 are the two
// slices, 10 is meta.z = w. Inserting or moving one shifts the index in every left() and right()
// call that refers to a later one.
const std::string program = pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header small_t { bit<8> a; bit<8> b; }
struct headers_t { eth_t eth; small_t s; small_t[3] st; }
struct meta_t { bit<8> x; bool flag; int<8> y; bit<16> z; bit<4> n; })",
    R"(
    action a(bit<8> v, bit<16> w) {
        meta.x = v;
        meta.x = meta.x + v;
        meta.flag = hdr.s.isValid();
        meta.y = meta.y + 1;
        meta.x = meta.x |+| 3;
        meta.z = (bit<16>)meta.x;
        meta.n = hdr.s.a[3:0];
        meta.n = hdr.s.b[7:4];
        hdr.st[1].a = 5;
        hdr.st[2].b = 6;
        meta.z = w;
    }
    table t { key = { hdr.eth.dst: exact; } actions = { a; } }
    apply { t.apply(); })");

// SetUp loads the program and collects the action's assignments; each test then converts one side
// of a chosen assignment and compares the printed JSON. A fatal failure in SetUp keeps the test
// body from running, so the bodies can rely on the entries.
class ExpressionConverterTest : public ::testing::Test {
 protected:
    Conversion c;
    std::vector<const IR::AssignmentStatement *> assignments;

    void SetUp() override {
        ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
        const auto *action = c.find<IR::P4Action>("a"_cs);
        ASSERT_NE(action, nullptr);
        for (const auto *s : action->body->components)
            if (const auto *assign = s->to<IR::AssignmentStatement>()) assignments.push_back(assign);
        // Guards the indexes: had the front end merged, dropped or added an assignment, the tests
        // would compare the wrong one.
        ASSERT_EQ(assignments.size(), 11u);
    }
    // With convertBool a boolean is delivered as a number, through b2d on top of the operation.
    // The index goes through at(), so a wrong one throws.
    std::string right(size_t i, bool convertBool = false) {
        return text(c.conv->convert(assignments.at(i)->right, true, true, convertBool));
    }
    // Targets take their own route, convertLeftValue, which yields the bare field even where a
    // read would be wrapped, as for meta.flag.
    std::string left(size_t i) { return text(c.conv->convertLeftValue(assignments.at(i)->left)); }
};

TEST_F(ExpressionConverterTest, FieldsParametersAndScalars) {
    EXPECT_EQ(left(0), R"({"type":"field","value":["scalars","meta_t.x"]})");
    // A parameter standing alone is runtime_data with its position in the parameter list: v is 0,
    // and w, checked next, is 1.
    EXPECT_EQ(right(0), R"({"type":"runtime_data","value":0})");
    EXPECT_EQ(right(10), R"({"type":"runtime_data","value":1})");
    const auto *key = c.find<IR::P4Table>("t"_cs)->getKey()->keyElements.at(0)->expression;
    EXPECT_EQ(text(c.conv->convert(key, true, true, false)),
              R"({"type":"field","value":["eth","dst"]})");
    // The same node converts to the same JSON object.
    EXPECT_EQ(c.conv->convert(key, true, true, false), c.conv->convert(key, true, true, false));
}

TEST_F(ExpressionConverterTest, ArithmeticIsMaskedAndWrapped) {
    // (meta.x + v) & 0xff, an operation, wrapped once more by convert; the
    // action parameter as an operand is "local".
    EXPECT_EQ(right(1),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"&","left":)"
              R"({"type":"expression","value":{"op":"+","left":{"type":"field","value":)"
              R"(["scalars","meta_t.x"]},"right":{"type":"local","value":0}}},"right":)"
              R"({"type":"hexstr","value":"0xff"}}}})");
    // Signed arithmetic is reduced to its width.
    EXPECT_EQ(right(3),
              R"({"type":"expression","value":{"type":"expression","value":{"op":)"
              R"("two_comp_mod","left":{"type":"expression","value":{"op":"+","left":)"
              R"({"type":"field","value":["scalars","meta_t.y"]},"right":{"type":"hexstr",)"
              R"("value":"0x01"}}},"right":{"type":"hexstr","value":"0x8"}}}})");
    // Saturating arithmetic keeps its own cast and no mask.
    EXPECT_EQ(right(4),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"usat_cast",)"
              R"("left":{"type":"expression","value":{"op":"+","left":{"type":"field",)"
              R"("value":["scalars","meta_t.x"]},"right":{"type":"hexstr","value":"0x03"}}},)"
              R"("right":{"type":"hexstr","value":"0x8"}}}})");
    // A widening cast is a masking of its operand.
    EXPECT_EQ(right(5),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"&","left":)"
              R"({"type":"field","value":["scalars","meta_t.x"]},"right":{"type":"hexstr",)"
              R"("value":"0xffff"}}}})");
}

TEST_F(ExpressionConverterTest, ValidityAndBooleans) {
    // Read as a value: d2b over the "$valid$" field (wrapped, being an
    // operation); as a number: b2d on top.
    EXPECT_EQ(right(2),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"d2b",)"
              R"("left":null,"right":{"type":"field","value":["s","$valid$"]}}}})");
    EXPECT_EQ(right(2, true),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"b2d",)"
              R"("left":null,"right":{"type":"expression","value":{"op":"d2b","left":null,)"
              R"("right":{"type":"field","value":["s","$valid$"]}}}}}})");
    // A boolean field is a plain field as a target, d2b when read.
    EXPECT_EQ(left(2), R"({"type":"field","value":["scalars","meta_t.flag"]})");
}

TEST_F(ExpressionConverterTest, SlicesShiftThenMask) {
    // The slice starts at bit 0, so no shift is written: for a = 0xa7 the result is 0xa7 & 0x0f =
    // 0x7.
    EXPECT_EQ(right(6),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"&","left":)"
              R"({"type":"field","value":["s","a"]},"right":{"type":"hexstr","value":"0x0f"}}}})");
    // Bits 7..4: shifted down, then the mask of the slice's own width.
    EXPECT_EQ(right(7),
              R"({"type":"expression","value":{"type":"expression","value":{"op":"&","left":)"
              R"({"type":"expression","value":{"op":">>","left":{"type":"field","value":)"
              R"(["s","b"]},"right":{"type":"hexstr","value":"0x4"}}},"right":{"type":)"
              R"("hexstr","value":"0x0f"}}}})");
}

TEST_F(ExpressionConverterTest, StackElements) {
    // A constant index becomes part of the header's name: "st[1]" is one string, not an operation
    // on the stack.
    EXPECT_EQ(left(8), R"({"type":"field","value":["st[1]","a"]})");
    EXPECT_EQ(left(9), R"({"type":"field","value":["st[2]","b"]})");
}

TEST(ExpressionConverterConstants, WidthsAndPadding) {
    Conversion c;
    ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
    auto *c16 = new IR::Constant(IR::Type_Bits::get(16), 5);
    // The type checker never saw this node, so its type is entered by hand. Sixteen bits make two
    // bytes, hence the four digits of 0x0005.
    c.typeMap.setType(c16, IR::Type_Bits::get(16));
    EXPECT_EQ(text(c.conv->convert(c16, false, true, false)),
              R"({"type":"hexstr","value":"0x0005"})");
    // A fresh node is used because a converted node yields the same JSON object again, and the one
    // made for c16 has no bitwidth.
    auto *c16again = new IR::Constant(IR::Type_Bits::get(16), 5);
    c.typeMap.setType(c16again, IR::Type_Bits::get(16));
    EXPECT_EQ(text(c.conv->convertWithConstantWidths(c16again)),
              R"({"type":"hexstr","value":"0x0005","bitwidth":16})");
    auto *untyped = new IR::Constant(5);
    // An integer of unlimited precision has no width to pad to, so only the digits it needs are
    // printed.
    c.typeMap.setType(untyped, IR::Type_InfInt::get());
    EXPECT_EQ(text(c.conv->convert(untyped, false, true, false)),
              R"({"type":"hexstr","value":"0x5"})");
}

TEST(ExpressionConverterFixLocal, ParametersOnlyBecomeLocal) {
    Conversion c;
    ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
    auto *runtime = new Util::JsonObject();
    runtime->emplace("type", "runtime_data");
    runtime->emplace("value", 2);
    EXPECT_EQ(text(c.conv->fixLocal(runtime)), R"({"type":"local","value":2})");
    auto *field = new Util::JsonObject();
    field->emplace("type", "field");
    // Compares pointers: an object of another type is handed back itself, not as a copy.
    EXPECT_EQ(c.conv->fixLocal(field), field);
    EXPECT_EQ(text(c.conv->fixLocal(nullptr)), "null");
}

}  // namespace
}  // namespace P4::Test
