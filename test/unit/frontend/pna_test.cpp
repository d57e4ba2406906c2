/*
 * Runs pna.p4 through the preprocessor and checks the declarations found in the resulting text.
 * P4Text picks out a declaration by kind and name, and the test compares its members with a fixed
 * list. The comparisons keep order, so a member that is added, renamed or moved fails the test
 * just as a missing one does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/unit/frontend/p4_text.h"

namespace P4::Test {
namespace {

using Names = std::vector<std::string>;

// The back end and the P4Runtime generator read these names of pna.p4.
TEST(PnaFile, DeclaresTheNamesTheCompilerReads) {
    auto run = preprocess(includeDir() + "/pna.p4");
    // Without output the checks below would mean nothing, so the test stops here. Text on the
    // error stream fails it too, even with status 0.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    P4Text pna(run.out);

    auto nic = pna.block("package", "PNA_NIC");
    // The result is dereferenced below, so a missing package has to end the test.
    ASSERT_TRUE(nic);
    EXPECT_EQ(P4Text::names(*nic), (Names{"main_parser", "main_control", "main_deparser"}));
    EXPECT_EQ((*nic)[0].type, "MainParserT<MH, MM>");
    EXPECT_TRUE(pna.block("parser", "MainParserT"));
    EXPECT_TRUE(pna.block("control", "MainControlT"));
    EXPECT_TRUE(pna.block("control", "MainDeparserT"));

    EXPECT_EQ(pna.enumMembers("PNA_CounterType_t"), (Names{"PACKETS", "BYTES", "PACKETS_AND_BYTES"}));
    EXPECT_EQ(pna.enumMembers("PNA_MeterType_t"), (Names{"PACKETS", "BYTES"}));
    EXPECT_EQ(pna.enumMembers("PNA_HashAlgorithm_t"),
              (Names{"IDENTITY", "CRC32", "CRC32_CUSTOM", "CRC16", "CRC16_CUSTOM",
                     "ONES_COMPLEMENT16", "TARGET_DEFAULT"}));
    EXPECT_EQ(pna.enumMembers("PNA_IdleTimeout_t"),
              (Names{"NO_TIMEOUT", "NOTIFY_CONTROL", "AUTO_DELETE"}));
    auto kinds = pna.matchKinds();
    EXPECT_EQ(kinds, (Names{"exact", "ternary", "lpm", "range", "selector", "optional"}));

    // Each inner list holds the parameter names of one constructor. {{}} therefore means one
    // constructor without parameters, not the absence of constructors, and Register has two
    // overloads whose order matters.
    struct Case {
        const char *ext;
        std::vector<Names> ctors;
    } cases[] = {
        {"Counter", {{"n_counters", "type"}}},
        {"DirectCounter", {{"type"}}},
        {"Meter", {{"n_meters", "type"}}},
        {"DirectMeter", {{"type"}}},
        {"Register", {{"size"}, {"size", "initial_value"}}},
        {"Hash", {{"algo"}}},
        {"Checksum", {{"hash"}}},
        {"InternetChecksum", {{}}},
        {"Random", {{"min", "max"}}},
        {"ActionProfile", {{"size"}}},
        {"ActionSelector", {{"algo", "size", "outputWidth"}}},
        {"Digest", {{}}},
    };
    for (const auto &c : cases) {
        std::vector<Names> ctors;
        // A constructor is declared as a method with the name of its extern, hence the same name
        // twice.
        for (auto &params : pna.methods(c.ext, c.ext)) ctors.push_back(P4Text::names(params));
        EXPECT_EQ(ctors, c.ctors) << c.ext;
    }
    EXPECT_EQ(pna.externTypeParams("Counter"), "W, S");
    EXPECT_EQ(pna.externTypeParams("Register"), "T, S");
    EXPECT_EQ(pna.externTypeParams("Meter"), "S");

    EXPECT_EQ(pna.structFields("pna_main_input_metadata_t"),
              (Names{"recirculated", "timestamp", "parser_error", "class_of_service",
                     "input_port"}));
    EXPECT_EQ(pna.structFields("pna_main_output_metadata_t"), (Names{"class_of_service"}));
    // A size of one rejects both a missing function and a second overload.
    for (const char *f : {"drop_packet", "send_to_port", "mirror_packet", "add_entry",
                          "add_entry_if", "allocate_flow_id", "SelectByDirection"})
        EXPECT_EQ(pna.functions(f).size(), 1U) << f;
}

}  // namespace
}  // namespace P4::Test
