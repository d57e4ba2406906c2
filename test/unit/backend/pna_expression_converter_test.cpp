// The PNA NIC's encoding of standard-metadata fields and counter types.
#include <gtest/gtest.h>

#include "backends/veska/pna_nic/pnaNic.h"
#include "backends/veska/portable_common/portable.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {

namespace {

// The type is given by name alone, and nothing is entered in the type map.
const IR::Parameter *parameter(const char *name, const char *type) {
    return new IR::Parameter(IR::ID(name), IR::Direction::In,
                             new IR::Type_Name(IR::ID(type)));
}

/// A parameter of the struct type `structName`, declared as `declared`.
const IR::Parameter *structParameter(TypeMap &typeMap, const char *name, const char *declared,
                                     const char *structName) {
    const auto *p = parameter(name, declared);
    // The struct has no fields because the tests depend on its name. Keeping that name apart from
    // the declared one lets a parameter be declared under an alias such as istd_t and still
    // resolve to the standard struct.
    typeMap.setType(p, new IR::Type_Struct(IR::ID(structName),
                                           IR::IndexedVector<IR::StructField>()));
    return p;
}

const IR::P4Control *control(const char *name, IR::IndexedVector<IR::Parameter> parameters) {
    auto *type = new IR::Type_Control(IR::ID(name), new IR::ParameterList(parameters));
    return new IR::P4Control(IR::ID(name), type, new IR::BlockStatement());
}

}  // namespace

// The structure is filled by hand with two main blocks, and convertParam is then asked about
// parameters inside and outside them.
TEST(PnaNicExpressionConverter, StandardMetadataAndCounterTypes) {
    Diagnostics diagnostics;
    ReferenceMap refMap;
    TypeMap typeMap;
    PortableProgramStructure structure(&refMap, &typeMap);
    VESKA::PnaNicExpressionConverter conv(&refMap, &typeMap, &structure, "scalars"_cs, "scalars_t"_cs);

    // The standard metadata are the parameters at their places in the main
    // blocks, whatever name their type goes by; the program's own metadata
    // of a standard type is not.
    const auto *meta = structParameter(typeMap, "meta", "pna_main_input_metadata_t",
                                       "pna_main_input_metadata_t");
    // Declared under another name than its struct, so a lookup by declared type name would miss
    // it.
    const auto *istd =
        structParameter(typeMap, "istd", "istd_t", "pna_main_input_metadata_t");
    const auto *ostd = structParameter(typeMap, "ostd", "pna_main_output_metadata_t",
                                       "pna_main_output_metadata_t");
    // Same name and type as ostd but a node of its own, as the deparser declares its own
    // parameters. Both must be recognised, each through its own block.
    const auto *dostd = structParameter(typeMap, "ostd", "pna_main_output_metadata_t",
                                        "pna_main_output_metadata_t");
    const auto *hdr = parameter("hdr", "headers_t");
    // The places matter: the control takes the input metadata third and the output metadata
    // fourth, and the deparser takes the output metadata fourth. Here meta has the standard struct
    // type but sits second, where user metadata belongs, so it must give null. The keys are the
    // block names under which the converter finds the two controls.
    structure.pipelines.emplace("main_control"_cs, control("C", {hdr, meta, istd, ostd}));
    structure.deparsers.emplace("main_deparser"_cs,
                                control("D", {parameter("pkt", "packet_out"), hdr, meta, dostd}));
    struct Bound {
        const IR::Parameter *param;
        const char *field;
        const char *expected;
    } bound[] = {
        {istd, "input_port", R"({"type":"field","value":["pna_main_input_metadata","input_port"]})"},
        {ostd, "class_of_service",
         R"({"type":"field","value":["pna_main_output_metadata","class_of_service"]})"},
        {dostd, "class_of_service",
         R"({"type":"field","value":["pna_main_output_metadata","class_of_service"]})"},
        {meta, "input_port", "null"},
    };
    for (const auto &c : bound)
        EXPECT_EQ(text(conv.convertParam(c.param, cstring(c.field))), c.expected)
            << c.param << "." << c.field;

    // These parameters are created on the spot and belong to no block. They have no entry in the
    // type map either, so the counter type has to be recognised from its declared name.
    struct Case {
        const char *type;
        const char *field;
        const char *expected;
    } cases[] = {
        // Outside the main blocks a standard type binds nothing.
        {"pna_main_input_metadata_t", "input_port", "null"},
        // The enum counts as 32 bits: one byte of code.
        {"PNA_CounterType_t", "BYTES", R"({"name":"p","type":"hexstr","value":"0x00"})"},
        {"PNA_CounterType_t", "PACKETS", R"({"name":"p","type":"hexstr","value":"0x01"})"},
        {"PNA_CounterType_t", "PACKETS_AND_BYTES",
         R"({"name":"p","type":"hexstr","value":"0x02"})"},
        {"metadata_t", "flags", "null"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(conv.convertParam(parameter("p", c.type), cstring(c.field))), c.expected)
            << c.type << "." << c.field;
    // The null results above are silent: a parameter that is not special is no error.
    EXPECT_EQ(diagnostics.errors(), 0u);

    // An unknown member of the counter enum does fail, with a null result and a diagnostic. Its
    // text spans two lines yet counts as one error.
    EXPECT_EQ(conv.convertParam(parameter("p", "PNA_CounterType_t"), "BITS"_cs), nullptr);
    EXPECT_EQ(diagnostics.errors(), 1u);
    EXPECT_NE(diagnostics.text().find("BITS: Exptected a PNA_CounterType_t\n"
                                      "Invalid metadata parameter value for PNA"),
              std::string::npos)
        << diagnostics.text();
}

TEST(PortableCodeGenerator, ScalarsInstanceNameAndHashAlgorithms) {
    ReferenceMap refMap;
    TypeMap typeMap;
    PortableProgramStructure structure(&refMap, &typeMap);
    // With no scalars recorded, the default instance name is used.
    EXPECT_EQ(VESKA::PortableCodeGenerator::scalarsName(&structure), "scalars");
    auto *variable = new IR::Declaration_Variable(IR::ID("x"), IR::Type_Bits::get(8));
    // The instance name comes from the key of the entry, scalars_0, and not from the variable's
    // own name, x.
    structure.scalars.emplace("scalars_0"_cs, variable);
    EXPECT_EQ(VESKA::PortableCodeGenerator::scalarsName(&structure), "scalars_0");

    // The default algorithm maps to crc16, whereas CRC32_CUSTOM just becomes lower case.
    EXPECT_EQ(VESKA::PortableCodeGenerator::convertHashAlgorithm("TARGET_DEFAULT"_cs), "crc16");
    EXPECT_EQ(VESKA::PortableCodeGenerator::convertHashAlgorithm("CRC32_CUSTOM"_cs),
              "crc32_custom");
    // The input must be a member name of the algorithm enum. A name already converted is not
    // accepted and gives a null string, which callers can tell from a result.
    EXPECT_TRUE(VESKA::PortableCodeGenerator::convertHashAlgorithm("crc16"_cs).isNull());
}

}  // namespace P4::Test
