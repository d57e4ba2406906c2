// Lookaheads of structured types become a bit-string lookahead and slices.

#include "midend/expandLookahead.h"

#include <gtest/gtest.h>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Puts the statements in the start state of a parser with one out parameter `s`. The type is
// inserted twice, since the parser and the parser type the package expects have to agree on it.
std::string parserProgram(const std::string& types, const std::string& type,
                          const std::string& statements) {
    return types + R"(
parser P(packet_in pkt, out )" +
           type + R"( s) {
    state start {
        )" +
           statements + R"(
        transition accept;
    }
}
parser PT(packet_in p, out )" +
           type + R"( s);
package Top(PT p);
Top(P()) main;
)";
}

// The widths 4 + 1 + 3 make one 8-bit lookahead. Fields are cut from the top down: `a` takes bits
// 7 to 4, `b` bit 3 and `c` bits 2 to 0. A slice has an unsigned bit type, so the bool and the
// signed field need casts.
TEST(ExpandLookahead, StructIsSlicedFromTheMostSignificantBits) {
    MidendProgram p(
        parserProgram("struct S { bit<4> a; bool b; int<3> c; }", "S", "s = pkt.lookahead<S>();"));
    ExpandLookahead pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    EXPECT_NE(text.find("bit<8> tmp;"), std::string::npos) << text;
    EXPECT_NE(text.find("tmp = pkt.lookahead<bit<8>>();\n"
                        "            s.a = tmp[7:4];\n"
                        "            s.b = (bool)tmp[3:3];\n"
                        "            s.c = (int<3>)tmp[2:0];"),
              std::string::npos)
        << text;
}

// Two elements of 16 bits each give a 32-bit temporary, with element 0 in the upper half.
// `setValid` has to come before the field assignments of its element, because fields written to an
// invalid header are not kept.
TEST(ExpandLookahead, HeadersAreMadeValidAndStacksFilledInIndexOrder) {
    MidendProgram p(parserProgram("header H { bit<8> x; bit<8> y; } struct S { H[2] st; }", "S",
                                  "s = pkt.lookahead<S>();"));
    ExpandLookahead pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    EXPECT_NE(text.find("bit<32> tmp;"), std::string::npos) << text;
    EXPECT_NE(text.find("s.st[0].setValid();\n"
                        "            s.st[0].x = tmp[31:24];\n"
                        "            s.st[0].y = tmp[23:16];\n"
                        "            s.st[1].setValid();\n"
                        "            s.st[1].x = tmp[15:8];\n"
                        "            s.st[1].y = tmp[7:0];"),
              std::string::npos)
        << text;
}

TEST(ExpandLookahead, SkippedHeaderStillConsumesItsWidth) {
    MidendProgram p(parserProgram("header H { bit<8> x; } struct S { H h; bit<4> a; }", "S",
                                  "s = pkt.lookahead<S>();"));
    // With the last argument false the header is not filled in, but its 8 bits still count.
    ExpandLookahead pass(&p.typeMap, nullptr, false);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    EXPECT_EQ(text.find("setValid"), std::string::npos) << text;
    // The lookahead covers 12 bits, of which the header would hold 11 to 4, leaving 3 to 0 for
    // `a`. Had the header's width been ignored as well, `a` would be the whole value.
    EXPECT_NE(text.find("s.a = tmp[3:0];"), std::string::npos) << text;
}

TEST(ExpandLookahead, DiscardedValueAndBitStringsAndSecondTemporary) {
    // The first lookahead drops its result, the second reads a plain bit string, and the third is
    // expanded again in the same state. The zero-width field `z` adds nothing to the 4 + 4 bits.
    MidendProgram p(parserProgram("struct S { bit<4> a; bit<0> z; bit<4> b; }", "S",
                                  "pkt.lookahead<S>(); bit<8> v = pkt.lookahead<bit<8>>(); "
                                  "s = pkt.lookahead<S>(); s.a = v[3:0];"));
    ExpandLookahead pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // Even the discarded structured lookahead is rewritten to a bit string and takes the first
    // temporary.
    EXPECT_NE(text.find("tmp = pkt.lookahead<bit<8>>();"), std::string::npos) << text;
    EXPECT_NE(text.find("pkt.lookahead<bit<8>>();\n"), std::string::npos) << text;
    // `tmp` is already in use, so this expansion gets `tmp_0`. The assignments to `a` and `b` are
    // adjacent, which shows that `z` gets none.
    EXPECT_NE(text.find("tmp_0 = pkt.lookahead<bit<8>>();\n"
                        "            s.a = tmp_0[7:4];\n"
                        "            s.b = tmp_0[3:0];"),
              std::string::npos)
        << text;
}

TEST(ExpandLookahead, BitsIntoSliceOrRuntimeElementGoThroughTemporary) {
    // Two targets that need a temporary come first, then two that do not: a whole field and a
    // field of a stack element with a constant index.
    MidendProgram p(parserProgram("header H { bit<8> x; } struct S { H[2] st; bit<8> y; }", "S",
                                  "s.y[3:0] = pkt.lookahead<bit<4>>(); "
                                  "s.st[s.y[0:0]].x = pkt.lookahead<bit<8>>(); "
                                  "s.y = pkt.lookahead<bit<8>>(); "
                                  "s.st[1].x = pkt.lookahead<bit<8>>();"));
    ExpandLookahead pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    std::string text = p.print();
    // The temporary has the width of the lookahead, 4 bits, not that of the sliced field.
    EXPECT_NE(text.find("bit<4> tmp;"), std::string::npos) << text;
    EXPECT_NE(text.find("bit<8> tmp_0;"), std::string::npos) << text;
    EXPECT_NE(text.find("tmp = pkt.lookahead<bit<4>>();\n"
                        "            s.y[3:0] = tmp;"),
              std::string::npos)
        << text;
    // The element's index is still computed from `s.y` in the second assignment, after the
    // lookahead has been stored.
    EXPECT_NE(text.find("tmp_0 = pkt.lookahead<bit<8>>();\n"
                        "            s.st[s.y[0:0]].x = tmp_0;"),
              std::string::npos)
        << text;
    // A field the parser names takes the lookahead as it is.
    EXPECT_NE(text.find("s.y = pkt.lookahead<bit<8>>();"), std::string::npos) << text;
    EXPECT_NE(text.find("s.st[1].x = pkt.lookahead<bit<8>>();"), std::string::npos) << text;
    // Four lookaheads but two temporaries: a third name would mean that one of the direct targets
    // was rewritten too.
    EXPECT_EQ(text.find("tmp_1"), std::string::npos) << text;
}

TEST(ExpandLookahead, HeaderUnionIsAnError) {
    // At most one member of a header union can be valid, and the bits ahead do not tell which one
    // to fill, so there is no field-by-field expansion.
    MidendProgram p(parserProgram("header H { bit<8> x; } header_union U { H a; H b; }", "U",
                                  "s = pkt.lookahead<U>();"));
    ExpandLookahead pass(&p.typeMap);
    p.apply(pass);
    EXPECT_TRUE(p.diag.says("unexpected type in lookahead argument")) << p.diag.text();
}

}  // namespace
}  // namespace P4::Test
