// The PNA NIC's encoding of standard-metadata fields and counter types.
#include <gtest/gtest.h>

#include "backends/veska/pna_nic/pnaNic.h"
#include "backends/veska/portable_common/portable.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {

namespace {

const IR::Parameter *parameter(const char *name, const char *type) {
    return new IR::Parameter(IR::ID(name), IR::Direction::In,
                             new IR::Type_Name(IR::ID(type)));
}

}  // namespace

TEST(PnaNicExpressionConverter, StandardMetadataAndCounterTypes) {
    Diagnostics diagnostics;
    ReferenceMap refMap;
    TypeMap typeMap;
    PortableProgramStructure structure(&refMap, &typeMap);
    VESKA::PnaNicExpressionConverter conv(&refMap, &typeMap, &structure, "scalars"_cs, "scalars_t"_cs);

    struct Case {
        const char *type;
        const char *field;
        const char *expected;
    } cases[] = {
        {"pna_main_input_metadata_t", "input_port",
         R"({"type":"field","value":["pna_main_input_metadata","input_port"]})"},
        {"pna_main_parser_input_metadata_t", "recirculated",
         R"({"type":"field","value":["pna_main_parser_input_metadata","recirculated"]})"},
        {"pna_main_output_metadata_t", "class_of_service",
         R"({"type":"field","value":["pna_main_output_metadata","class_of_service"]})"},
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
    EXPECT_EQ(diagnostics.errors(), 0u);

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
    EXPECT_EQ(VESKA::PortableCodeGenerator::scalarsName(&structure), "scalars");
    auto *variable = new IR::Declaration_Variable(IR::ID("x"), IR::Type_Bits::get(8));
    structure.scalars.emplace("scalars_0"_cs, variable);
    EXPECT_EQ(VESKA::PortableCodeGenerator::scalarsName(&structure), "scalars_0");

    EXPECT_EQ(VESKA::PortableCodeGenerator::convertHashAlgorithm("TARGET_DEFAULT"_cs), "crc16");
    EXPECT_EQ(VESKA::PortableCodeGenerator::convertHashAlgorithm("CRC32_CUSTOM"_cs),
              "crc32_custom");
    EXPECT_TRUE(VESKA::PortableCodeGenerator::convertHashAlgorithm("crc16"_cs).isNull());
}

}  // namespace P4::Test
