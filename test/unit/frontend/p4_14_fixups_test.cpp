// The passes that repair the P4_16 program made from a P4_14 program:
// extracts of varbit headers, parsers with several entry points, and the
// move of intrinsic metadata into the standard metadata.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4-14/fromv1.0/fixExtracts.h"
#include "frontends/p4-14/fromv1.0/fixMultiEntryPoint.h"
#include "frontends/p4-14/fromv1.0/moveIntrinsic.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_14_conversion.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Prints one top-level object after another in program order, so a find that returns 0 shows that
// a declaration comes first. The expected texts are written on one line because the print goes
// through squeezed.
std::string printed(const IR::P4Program *program) {
    std::string text;
    for (const auto *object : program->objects) text += toP4(object->to<IR::INode>()) + "\n";
    return squeezed(text);
}

// The declarations the structure made, as a program, through FixExtracts.
struct Extracted : ConvertedBlocks {
    // Both texts stay empty when the conversion reports an error, so a test must assert on
    // errors() before it reads them.
    std::string before;
    std::string after;
    explicit Extracted(const std::string &source) : ConvertedBlocks(source, true) {
        if (errors() != 0) return;
        // The pass runs on a program node, so the structure's declarations are wrapped in one. The
        // text in before is taken ahead of apply and serves as the reference for a pass that
        // should change nothing.
        const auto *program = new IR::P4Program(*converter.structure->declarations);
        before = printed(program);
        P4V1::FixExtracts pass(converter.structure);
        const auto *result = program->apply(pass);
        after = printed(result);
    }
};

TEST(P4_14FixExtracts, VarbitExtractsLookAheadAtTheFixedPart) {
    // The varbit field opts sits between fixed fields. The length is given in bytes and depends on
    // b, which comes before opts, so b can be read by a lookahead before the size of opts is
    // known. Field c follows opts and therefore has no place in the lookahead type.
    Extracted c(R"(
header_type v_t { fields { a : 8; b : 8; opts : *; c : 8; } length : b * 4; max_length : 40; }
header_type e_t { fields { t : 8; } }
header v_t v1;
header v_t v2;
header e_t e;
control ingress { }
parser start { extract(e); extract(v1); return next; }
parser next { extract(v2); return ingress; }
)");
    ASSERT_EQ(c.errors(), 0u) << c.text;
    // One fixed part for both headers, in front of everything else.
    EXPECT_EQ(c.after.find("header v_t_1 { bit<8> a; bit<8> b; }"), 0u) << c.after;
    // From here on only the parser's text is searched, which keeps the header declarations out of
    // the checks on the length. Without a ParserImpl in the text, substr would throw.
    std::string parser = c.after.substr(c.after.find("parser ParserImpl"));
    // A temporary per extract, in visiting order.
    EXPECT_NE(c.after.find("v_t_1 tmp_hdr; v_t_1 tmp_hdr_0; @name(\".next\") state next"),
              std::string::npos)
        << c.after;
    // The state next is printed ahead of start, so v2 gets tmp_hdr and v1 gets tmp_hdr_0. The
    // lookahead must stand before the extract, since it fills the temporary from which the
    // extract's size is computed and does not advance the packet.
    EXPECT_NE(c.after.find("tmp_hdr = packet.lookahead<v_t_1>(); packet.extract(hdr.v2, "
                           "(bit<32>)"),
              std::string::npos)
        << c.after;
    // The lookahead for v1 comes after the extract of e. Placed earlier, it would read e's bits as
    // a and b.
    EXPECT_NE(c.after.find("packet.extract(hdr.e); tmp_hdr_0 = packet.lookahead<v_t_1>(); "
                           "packet.extract(hdr.v1, (bit<32>)"),
              std::string::npos)
        << c.after;
    // The length reads the temporary's fields.
    EXPECT_NE(parser.find("(bit<32>)tmp_hdr.b * 32w4 * 8 - 24"), std::string::npos) << parser;
    // A bare b would name nothing in a parser state: in the header type it is a field, so it must
    // be qualified with the temporary. The number 24 above is the fixed bits of a, b and c, with c
    // counted although it follows opts. With b = 5 the header has 5 * 4 * 8 = 160 bits, which
    // leaves 136 for opts.
    EXPECT_EQ(parser.find("(bit<32>)b"), std::string::npos) << parser;
}

TEST(P4_14FixExtracts, OtherExtractsStayAsTheyAre) {
    Extracted c(R"(
header_type e_t { fields { t : 8; } }
header e_t e;
control ingress { }
parser start { extract(e); return ingress; }
)");
    ASSERT_EQ(c.errors(), 0u) << c.text;
    // Comparing the whole text also shows that no spare header type or temporary was added for a
    // header without a varbit field.
    EXPECT_EQ(c.after, c.before);
}

TEST(P4_14FixExtracts, TwoVarbitFieldsAreAnError) {
    Diagnostics diagnostics;
    P4V1::ProgramStructure structure;
    // Builds a field by hand and gives the length annotation to varbit fields alone, so a keeps an
    // empty annotation list.
    auto field = [](const char *name, const IR::Type *type) {
        IR::Vector<IR::Annotation> length;
        if (type->is<IR::Type_Varbits>())
            length.push_back(new IR::Annotation(IR::ID(IR::Annotation::lengthAnnotation),
                                                {new IR::Constant(8)}, false));
        return new IR::StructField(IR::ID(name), length, type);
    };
    IR::IndexedVector<IR::StructField> fields;
    fields.push_back(field("a", IR::Type_Bits::get(8, false)));
    fields.push_back(field("v", new IR::Type_Varbits(32)));
    fields.push_back(field("w", new IR::Type_Varbits(32)));
    const auto *type = new IR::Type_Header(IR::ID("two_t"), fields);
    P4V1::FixExtracts pass(&structure);
    // The type goes straight to splitHeaderType, with no program around it. The second varbit
    // field yields one error and a null result, not an exception.
    EXPECT_EQ(pass.splitHeaderType(type), nullptr);
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_TRUE(diagnostics.says("header types with multiple varbit fields are not supported"));
    // A missing structure is a mistake in the compiler, not in the user's program, so the
    // constructor throws instead of reporting.
    EXPECT_THROW(P4V1::FixExtracts(nullptr), Util::CompilerBug);
}

// Parses a P4_16 source, runs one pass over it and keeps the printed result. Members are
// constructed in the order of declaration, so diagnostics exists before the structure and before
// anything in the constructor body can report an error.
struct Fixed {
    Diagnostics diagnostics;
    P4V1::ProgramStructure structure;
    std::string after;
    // The pass needs the structure that lives in this object, so the caller hands over a function
    // that makes the pass and not the pass itself. Pass is deduced from that function's return
    // type.
    template <typename Pass>
    Fixed(const char *source, Pass *(*make)(P4V1::ProgramStructure *)) {
        // The order matters: output names are set up first, then the pass is made, and only then
        // is the source parsed.
        structure.populateOutputNames();
        Pass *pass = make(&structure);
        std::istringstream in(source);
        const auto *program = P4ParserDriver::parse(in, "t.p4");
        // A fatal ASSERT cannot be used in a constructor, because it returns from the function
        // with a value expression. Hence the EXPECT with an explicit return after it.
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        const auto *result = program->apply(*pass);
        // A pass that yields no program leaves after empty, so later searches in it find nothing.
        if (result != nullptr) after = printed(result);
    }
};

P4V1::FixMultiEntryPoint *entryPoints(P4V1::ProgramStructure *structure) {
    return new P4V1::FixMultiEntryPoint(structure);
}

// The entry point pass selects on instance_type. The other two fields are targets for the
// intrinsic metadata pass; a field absent here, such as missing in a later test, cannot be moved.
const char *standardMetadata = R"(
struct standard_metadata_t { bit<32> instance_type; bit<9> ingress_port; bit<48> ingress_global_timestamp; }
)";

TEST(P4_14FixMultiEntryPoint, EntryStatesAreChosenByInstanceType) {
    // State c is written before b, b carries its annotation twice, a carries none, and start goes
    // back to itself. Each of these tests a different part of the numbering and renaming.
    std::string source = std::string(standardMetadata) + R"(
parser p(inout standard_metadata_t standard_metadata) {
    @packet_entry state c { transition accept; }
    state start { transition select(standard_metadata.instance_type) { 0: a; 1: start; default: b; } }
    @packet_entry @packet_entry state b { transition start; }
    state a { transition start; }
}
)";
    Fixed f(source.c_str(), entryPoints);
    EXPECT_EQ(f.diagnostics.errors(), 0u) << f.diagnostics.text();
    // The double annotation on b counts once, and a is no entry point.
    ASSERT_EQ(f.structure.parserEntryPoints.size(), 2u);
    // The values follow the order of names, not of states: b is 1 and c is 2 although c is
    // declared first. START takes 0, the instance type that leads to the program's own start
    // state.
    EXPECT_EQ(f.after.find("@name(\".$InstanceType\") enum bit<32> InstanceType_0 { START = 0, "
                           "b = 1, c = 2 }"),
              0u)
        << f.after;
    // The old start state is renamed and the transitions to it follow, including its own. Its
    // select keys 0 and 1 are the program's and stay as they are.
    EXPECT_NE(f.after.find("state start_0 { transition select(standard_metadata.instance_type) "
                           "{ 0: a; 1: start_0; default: b; } }"),
              std::string::npos)
        << f.after;
    // The new start only dispatches: with instance_type 2 the parser goes to c, with 0 to start_0.
    // If a or b still went to start, each return would dispatch again on the same value and never
    // reach the old state.
    EXPECT_NE(f.after.find("state b { transition start_0; } state a { transition start_0; } "
                           "@name(\".$start\") state start { transition "
                           "select((InstanceType_0)standard_metadata.instance_type) { "
                           "InstanceType_0.START: start_0; InstanceType_0.b: b; "
                           "InstanceType_0.c: c; } } }"),
              std::string::npos)
        << f.after;
    // Both generated names are taken: the program's own objects get others.
    EXPECT_EQ(f.structure.makeUniqueName("start_0"_cs), "start_0_0");
    // InstanceType_0 already belongs to the enum, so the counter moves on to 1.
    EXPECT_EQ(f.structure.makeUniqueName("InstanceType"_cs), "InstanceType_1");
}

TEST(P4_14FixMultiEntryPoint, TheConverterTakesItsNamesFirst) {
    ConvertedP4_14 c(R"(
header_type h_t { fields { t : 8; } }
header h_t h;
parser start { extract(h); return InstanceType_0; }
control InstanceType_0 { }
)");
    ASSERT_EQ(c.errors(), 0u);
    auto *structure = c.converter.structure;
    // Made before the program was seen, so a control of that name gets another.
    EXPECT_EQ(structure->controls.get(structure->controls.get("InstanceType_0"_cs)),
              "InstanceType_0_0");
    // The name is reserved even though this program has no packet entry states.
    EXPECT_EQ(structure->makeUniqueName("start_0"_cs), "start_0_0");
}

TEST(P4_14FixMultiEntryPoint, WithoutEntryStatesNothingChanges) {
    std::string parser = R"(
parser p(inout standard_metadata_t standard_metadata) {
    state start { transition a; }
    state a { transition start; }
}
)";
    Fixed f((std::string(standardMetadata) + parser).c_str(), entryPoints);
    EXPECT_EQ(f.diagnostics.errors(), 0u);
    // With no annotated state there is nothing to select on, so neither the enum nor a second
    // start state is made.
    EXPECT_EQ(f.after.find("enum"), std::string::npos) << f.after;
    EXPECT_NE(f.after.find("state start { transition a; } state a { transition start; }"),
              std::string::npos)
        << f.after;
}

TEST(P4_14FixMultiEntryPoint, TheStartStateIsNoEntryPoint) {
    std::string parser = R"(
parser p(inout standard_metadata_t standard_metadata) {
    @packet_entry state start { transition a; }
    @packet_entry state a { transition accept; }
}
)";
    // One error is reported although a is a valid entry point beside start.
    Fixed f((std::string(standardMetadata) + parser).c_str(), entryPoints);
    EXPECT_EQ(f.diagnostics.errors(), 1u);
    EXPECT_TRUE(f.diagnostics.says("the start state cannot be a packet entry point"))
        << f.diagnostics.text();
}

P4V1::MoveIntrinsicMetadata *moveIntrinsic(P4V1::ProgramStructure *structure) {
    return new P4V1::MoveIntrinsicMetadata(structure);
}

TEST(P4_14MoveIntrinsicMetadata, IntrinsicFieldsMoveToTheStandardMetadata) {
    // Only the members intrinsic_metadata and queueing_metadata of struct metadata are to move.
    // The header field and the field of other_t share the name but sit at other paths, so a match
    // on the name alone would rewrite them too.
    std::string source = std::string(standardMetadata) + R"(
struct intrinsic_metadata_t { bit<48> ingress_global_timestamp; bit<8> missing; }
struct queueing_metadata_t { bit<9> ingress_port; }
struct other_t { bit<8> intrinsic_metadata; }
struct metadata { intrinsic_metadata_t intrinsic_metadata; queueing_metadata_t queueing_metadata;
                  other_t x; }
header h_t { bit<8> intrinsic_metadata; }
struct headers { h_t h; }
control c(inout headers hdr, inout metadata meta, inout standard_metadata_t standard_metadata) {
    apply {
        meta.intrinsic_metadata.ingress_global_timestamp = 1;
        meta.queueing_metadata.ingress_port = 2;
        hdr.h.intrinsic_metadata = 3;
        meta.x.intrinsic_metadata = 4;
    }
}
)";
    Fixed f(source.c_str(), moveIntrinsic);
    // The one field the standard metadata lacks.
    EXPECT_EQ(f.diagnostics.errors(), 1u) << f.diagnostics.text();
    // No statement uses missing; its declaration is enough for the error. The moves of the other
    // fields are still carried out.
    EXPECT_TRUE(f.diagnostics.says("missing: no such field in standard_metadata"))
        << f.diagnostics.text();
    EXPECT_NE(f.after.find("struct metadata { other_t x; }"), std::string::npos) << f.after;
    EXPECT_NE(f.after.find("standard_metadata.ingress_global_timestamp = 1; "
                           "standard_metadata.ingress_port = 2; hdr.h.intrinsic_metadata = 3; "
                           "meta.x.intrinsic_metadata = 4;"),
              std::string::npos)
        << f.after;
    // The struct's declaration stays even though metadata no longer has a field of that type.
    EXPECT_NE(f.after.find("struct intrinsic_metadata_t"), std::string::npos) << f.after;
}

TEST(P4_14MoveIntrinsicMetadata, WithoutIntrinsicMetadataNothingChanges) {
    std::string source = std::string(standardMetadata) + R"(
struct metadata { bit<8> x; }
control c(inout metadata meta) { apply { meta.x = 1; } }
)";
    Fixed f(source.c_str(), moveIntrinsic);
    EXPECT_EQ(f.diagnostics.errors(), 0u);
    // The control here has no standard_metadata parameter, and needs none because no access is
    // rewritten.
    EXPECT_NE(f.after.find("struct metadata { bit<8> x; }"), std::string::npos) << f.after;
    EXPECT_NE(f.after.find("meta.x = 1;"), std::string::npos) << f.after;
    // A converted program always has one metadata type.
    EXPECT_THROW(Fixed("struct standard_metadata_t { bit<8> a; }", moveIntrinsic),
                 Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
