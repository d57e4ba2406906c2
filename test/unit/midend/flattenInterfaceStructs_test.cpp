// Nested structs of the package's interfaces are flattened, and the
// accesses through the apply parameters rewritten.

#include "midend/flattenInterfaceStructs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

// Checks that FlattenInterfaceStructs flattens the struct M given to the package as a type
// argument and rewrites the accesses to it in the parser, the control and the deparser. The
// program builder places each test's statements in those three blocks, the front end processes the
// source, and the printed result or the diagnostics are compared after the pass.
const char* types = R"(
struct T { bool y; }
struct S { bit<2> x; T t; }
header G { bit<8> g; }
struct M { bit<8> a; S s; bit<4> b; G hg; }
extern void use(in S s);
extern void fillS(out S s);
)";

// Top is generic and is instantiated with M, the type that all three blocks have as a parameter.
std::string program(const std::string& parserStatements, const std::string& controlStatements,
                    const std::string& deparserStatements = "") {
    return std::string(types) + R"(
parser P(packet_in pkt, out M m) {
    state start {
        )" +
           parserStatements + R"(
        transition accept;
    }
}
control C(inout M m, inout bit<8> r) {
    M local;
    apply {
        )" +
           controlStatements + R"(
    }
}
control D(packet_out o, in M m) {
    apply {
        )" +
           deparserStatements + R"(
    }
}
parser PT(packet_in pkt, out M m);
control CT(inout M m, inout bit<8> r);
control DT(packet_out o, in M m);
package Top<H>(PT p, CT c, DT d);
Top<M>(P(), C(), D()) main;
)";
}

TEST(FlattenInterfaceStructs, StructIsFlattenedAndAccessesRewritten) {
    MidendProgram p(
        program("pkt.extract(m.hg); m.s.x = 2w1;",
                "r = m.a; m.s.t.y = true; use(m.s); if (m.hg.isValid()) { r = m.hg.g; } "
                "local.a = 8w3;",
                "o.emit(m.hg);"));
    FlattenInterfaceStructs pass(&p.typeMap);
    ASSERT_NE(p.apply(pass), nullptr) << p.diag.text();
    EXPECT_EQ(p.diag.errors(), 0u) << p.diag.text();
    // The header hg counts as one leaf, number 4, and is not opened: extract, isValid and emit
    // still act on a whole header, and its field g keeps its name.
    expectInOrder(p.print(),
                  {"struct T {", "struct S {",
                   "struct M {\n    bit<8> _a0;\n    bit<2> _s_x1;\n    bool   _s_t_y2;\n"
                   "    bit<4> _b3;\n    G      _hg4;\n}",
                   "pkt.extract<G>(m._hg4);", "m._s_x1 = 2w1;", "r = m._a0;", "m._s_t_y2 = true;",
                   "use((S){x = m._s_x1,t = (T){y = m._s_t_y2}});", "if (m._hg4.isValid())",
                   "r = m._hg4.g;", "local_0.a = 8w3;", "o.emit<G>(m._hg4);"});
}

TEST(FlattenInterfaceStructs, WritingAStructFieldIsAnError) {
    // An assignment and an out argument each count as a write to the whole struct, while the first
    // test writes single leaves such as m.s.x without an error.
    for (const char* statement : {"m.s = { 2w1, { true } };", "fillS(m.s);"}) {
        MidendProgram p(program("", statement));
        FlattenInterfaceStructs pass(&p.typeMap);
        p.apply(pass);
        EXPECT_EQ(p.diag.errors(), 1u) << p.diag.text();
        EXPECT_TRUE(p.diag.says("m.s: writing to a structure is not supported on this target"))
            << p.diag.text();
    }
}

TEST(FlattenInterfaceStructs, ProgramWithoutCandidatesIsUnchanged) {
    // S still holds a nested struct, but this Top has no type parameter, and the pass finds
    // nothing to replace.
    MidendProgram p(std::string(types) + R"(
control C(inout S s) { apply { s.x = 2w1; } }
control CT(inout S s);
package Top(CT c);
Top(C()) main;
)");
    const auto* before = p.program;
    FlattenInterfaceStructs pass(&p.typeMap);
    // Compares pointers, not text: a pass that changes nothing hands back the very same program
    // node.
    EXPECT_EQ(p.apply(pass), before);
}

}  // namespace
}  // namespace P4::Test
