// Structs nested in headers are flattened into the headers, and the flat
// replacement's naming and annotation rules.

#include "midend/flattenHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Checks that FlattenHeaders turns structs inside a header into plain fields, and tests the naming
// and annotation rules of StructTypeReplacement on their own. A test builds a MidendProgram from
// P4 source, which runs the front end, and then either applies the pass and compares the printed
// P4 or builds a replacement for one type and queries its flat fields and paths. The type map of
// the MidendProgram is shared by the typing, the replacement and the pass, so a type has to be
// looked up in the program that was typed with that map.
const char* example = R"(
struct T { bool y; }
struct S { bit<2> x; T t; }
header H { bit<8> a; S s; bit<4> b; }
header G { bit<8> g; }
struct Hs { H h; G g; H[2] hs; }
)";

// The statements become the body of the apply block. The extern use only reads an S while fillS
// writes one, which gives the tests both directions of a struct argument.
std::string controlProgram(const std::string& statements) {
    return std::string(example) + R"(
extern void use(in S s);
extern void fillS(out S s);
control C(inout Hs hdr, inout bit<8> r, inout bool q) {
    apply {
        )" +
           statements + R"(
    }
}
control CT(inout Hs hdr, inout bit<8> r, inout bool q);
package Top(CT c);
Top(C()) main;
)";
}

// A flat name is the path with dots turned into underscores, followed by the leaf's number counted
// over the whole header: s.t.y is the third leaf, so it becomes _s_t_y2, and b after it gets 3.
// Header G holds no struct and keeps its field name.
TEST(FlattenHeaders, WorkedExampleAndAccesses) {
    MidendProgram p(controlProgram(
        "hdr.h.setValid(); r = hdr.h.a; q = hdr.h.s.t.y; hdr.hs[0].s.x = 2w1; use(hdr.h.s); "
        "r = hdr.g.g;"));
    FlattenHeaders pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    // A nested struct passed as an in argument no longer exists as one field, so it is rebuilt
    // from its leaves; S and T must therefore stay declared.
    expectInOrder(p.print(),
                  {"struct T {", "struct S {",
                   "header H {\n    bit<8> _a0;\n    bit<2> _s_x1;\n"
                   "    bool   _s_t_y2;\n    bit<4> _b3;\n}",
                   "header G {\n    bit<8> g;\n}", "hdr.h.setValid();", "r = hdr.h._a0;",
                   "q = hdr.h._s_t_y2;", "hdr.hs[0]._s_x1 = 2w1;",
                   "use((S){x = hdr.h._s_x1,t = (T){y = hdr.h._s_t_y2}});", "r = hdr.g.g;"});
}

TEST(FlattenHeaders, WritingANestedStructIsAnError) {
    // Both ways of writing are tried, an assignment and an out argument, each in a fresh program
    // so that the error count starts from zero.
    for (const char* statement : {"hdr.h.s = { 2w1, { true } };", "fillS(hdr.h.s);"}) {
        MidendProgram p(controlProgram(statement));
        FlattenHeaders pass(&p.typeMap);
        p.apply(pass);
        EXPECT_EQ(p.diag.errors(), 1u) << p.diag.text();
        EXPECT_TRUE(
            p.diag.says("hdr.h.s: writing to a structure nested in a header is not supported"))
            << p.diag.text();
    }
}

/// The named type declaration of a program taken through the front end and
/// typed again.
const IR::Type_StructLike* declared(MidendProgram& p, const char* name) {
    TypeChecking typing(nullptr, &p.typeMap);
    // This replaces p.program with the typed result, so the search below must come after it to
    // return a node that the type map knows.
    p.apply(typing);
    for (const auto* node : p.program->objects)
        if (const auto* type = node->to<IR::Type_StructLike>())
            if (type->name.name == name) return type;
    return nullptr;
}

// Keeps order and duplicates, since the expectations below depend on both.
std::vector<std::string> annotationNames(const IR::StructField* field) {
    std::vector<std::string> names;
    for (const auto* annotation : field->annotations)
        names.push_back(annotation->name.name.string());
    return names;
}

// Every annotation other than the name has its own spelling, so a flat field shows where each came
// from: sa from type S, ha from type H, fa and fs from the fields of H, fx from x. The field w
// carries a name annotation alone.
const char* annotated = R"(
@sa struct S { @fx bit<2> x; @name("renamed") bit<2> w; }
@ha header H { @fa bit<8> a; @fs @name("q") S s; }
struct Hs { H h; }
control C(inout Hs hdr) { apply { hdr.h.a = 1; } }
control CT(inout Hs hdr);
package Top(CT c);
Top(C()) main;
)";

TEST(StructTypeReplacement, AnnotationsWithoutAPolicy) {
    MidendProgram p(annotated);
    const auto* type = declared(p, "H");
    ASSERT_NE(type, nullptr) << p.diag.text();
    StructTypeReplacement<IR::Type_StructLike> replacement(&p.typeMap, type, nullptr);
    const auto* flat = replacement.flatType->to<IR::Type_Header>();
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->fields.size(), 3u);
    using Names = std::vector<std::string>;
    // The nested type's own annotations are dropped, and so is every name.
    EXPECT_EQ(annotationNames(flat->fields.at(0)), (Names{"ha", "fa"}));
    // The order runs from the outside in: the header type, then the field s, then x within it. The
    // sa of type S is missing.
    EXPECT_EQ(annotationNames(flat->fields.at(1)), (Names{"ha", "fs", "fx"}));
    EXPECT_EQ(annotationNames(flat->fields.at(2)), (Names{"ha", "fs"}));
    // The header's own ha has moved down to the fields and is not left on the type.
    EXPECT_TRUE(flat->annotations.empty());
}

TEST(StructTypeReplacement, AnnotationsWithThePolicyThatKeepsAll) {
    MidendProgram p(annotated);
    const auto* type = declared(p, "H");
    ASSERT_NE(type, nullptr) << p.diag.text();
    // The policy class is used as it is, without overrides; compared with the null policy above,
    // it adds the annotations of the types themselves.
    AnnotationSelectionPolicy keepAll;
    StructTypeReplacement<IR::Type_StructLike> replacement(&p.typeMap, type, &keepAll);
    const auto* flat = replacement.flatType->to<IR::Type_Header>();
    ASSERT_NE(flat, nullptr);
    using Names = std::vector<std::string>;
    // The replaced type's annotations stand twice: kept and handed down.
    EXPECT_EQ(annotationNames(flat->fields.at(0)), (Names{"ha", "ha", "fa"}));
    // The kept annotations come first, with the nested type's sa ahead of the header's ha; then
    // follow those handed down along the path.
    EXPECT_EQ(annotationNames(flat->fields.at(1)), (Names{"sa", "ha", "ha", "fs", "fx"}));
    EXPECT_TRUE(replacement.opens(".s"));
    // Paths start with a dot. The leaves are a, s.x and s.w, so w has number 2, and neither name
    // annotation affects the result.
    EXPECT_EQ(replacement.leafName(".s.w"), cstring("_s_w2"));
}

// A leaf ".a1" numbered 0 and a leaf ".a" numbered 10 would both be "_a10":
// the later one takes the first free numbered variant.
TEST(StructTypeReplacement, CollidingFlatNamesGetAFreeVariant) {
    // Nine one-bit fields stand between a1 and a to push the numbers up: a1 is 0, x1 to x9 are 1
    // to 9, a is 10 and a10_0 is 11.
    MidendProgram p(R"(
struct Nine { bit<1> x1; bit<1> x2; bit<1> x3; bit<1> x4; bit<1> x5; bit<1> x6; bit<1> x7;
              bit<1> x8; bit<1> x9; }
header H { bit<1> a1; Nine n; bit<1> a; bit<6> a10_0; }
struct Hs { H h; }
control C(inout Hs hdr) { apply { hdr.h.a = 1; hdr.h.a1 = 0; } }
control CT(inout Hs hdr);
package Top(CT c);
Top(C()) main;
)");
    const auto* type = declared(p, "H");
    ASSERT_NE(type, nullptr) << p.diag.text();
    StructTypeReplacement<IR::Type_StructLike> replacement(&p.typeMap, type, nullptr);
    EXPECT_EQ(replacement.leafName(".a1"), cstring("_a10"));
    EXPECT_EQ(replacement.leafName(".n.x9"), cstring("_n_x99"));
    // A struct inside is opened, not a leaf; a leaf opens nothing; a path
    // that goes on past a leaf, or names no field, is neither.
    EXPECT_TRUE(replacement.opens(".n"));
    EXPECT_TRUE(replacement.leafName(".n").isNull());
    EXPECT_FALSE(replacement.opens(".n.x9"));
    EXPECT_TRUE(replacement.leafName(".a1.x").isNull());
    EXPECT_TRUE(replacement.leafName(".m").isNull());
    EXPECT_FALSE(replacement.opens(".n.y"));
    EXPECT_EQ(replacement.leafName(".a"), cstring("_a10_0"));
    // The number is appended without a separator, so this field becomes _a10_0 followed by 11 and
    // does not clash with the variant given to a.
    EXPECT_EQ(replacement.leafName(".a10_0"), cstring("_a10_011"));
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();

    FlattenHeaders pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    // The pass must choose the same names as the replacement above. The blank after _a10 keeps
    // that part from matching _a10_0.
    expectInOrder(p.print(), {"hdr.h._a10_0 = ", "hdr.h._a10 = "});
}

}  // namespace
}  // namespace P4::Test
