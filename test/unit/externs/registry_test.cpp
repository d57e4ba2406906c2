// The registry as qzm-pna links it: every converter registered before main.

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "backends/veska/pna_nic/pnaExterns.h"
#include "backends/veska/portable_common/portable.h"
#include "backends/veska/portable_common/portableExterns.h"

namespace P4::Test {
namespace {

using VESKA::ExternConverter;

// Checks the registry from both sides: each expected name must resolve to its converter, and the
// totals must match. The 21 names share 16 converter objects, because the six functions from
// add_entry_if to is_host_port resolve to one singleton.
TEST(ExternRegistry, HoldsTheTwentyOneConverters) {
    // The map is held by pointer and dereferenced below, so a null one has to end the test here.
    ASSERT_NE(ExternConverter::cvtForType, nullptr);
    // Converters are compared by address: a second object of the right class would not match.
    std::vector<std::pair<const char *, ExternConverter *>> expected = {
        {"assert", &VESKA::ExternConverter_assert::singleton},
        {"assume", &VESKA::ExternConverter_assume::singleton},
        {"log_msg", &VESKA::ExternConverter_log_msg::singleton},
        {"Checksum", &VESKA::ExternConverter_Checksum::singleton},
        {"Counter", &VESKA::ExternConverter_Counter::singleton},
        {"DirectCounter", &VESKA::ExternConverter_DirectCounter::singleton},
        {"Meter", &VESKA::ExternConverter_Meter::singleton},
        {"DirectMeter", &VESKA::ExternConverter_DirectMeter::singleton},
        {"Random", &VESKA::ExternConverter_Random::singleton},
        {"ActionProfile", &VESKA::ExternConverter_ActionProfile::singleton},
        {"ActionSelector", &VESKA::ExternConverter_ActionSelector::singleton},
        {"Digest", &VESKA::ExternConverter_Digest::singleton},
        {"Hash", &VESKA::ExternConverter_Hash::singleton},
        {"InternetChecksum", &VESKA::ExternConverter_InternetChecksum::singleton},
        {"Register", &VESKA::ExternConverter_Register::singleton},
        {"add_entry_if", &VESKA::ExternConverter_Conditional::singleton},
        {"set_entry_expire_time_if", &VESKA::ExternConverter_Conditional::singleton},
        {"update_expire_info", &VESKA::ExternConverter_Conditional::singleton},
        {"allocate_flow_id", &VESKA::ExternConverter_Conditional::singleton},
        {"is_net_port", &VESKA::ExternConverter_Conditional::singleton},
        {"is_host_port", &VESKA::ExternConverter_Conditional::singleton},
    };
    // The lookups below cannot notice a surplus name, but the size can. A mismatch does not stop
    // the test, so the loop still shows which names resolve wrongly.
    EXPECT_EQ(ExternConverter::cvtForType->size(), expected.size());
    for (const auto &[name, converter] : expected)
        EXPECT_EQ(ExternConverter::get(cstring(name)), converter) << name;
    // The nine portable ones register in their table's order.
    std::vector<std::string> portable;
    // Whatever remains after these twelve names counts as portable: 21 - 12 = 9. A new converter
    // that is not portable has to be added to this filter as well as to the table above, or it
    // lands in the list and breaks the comparison. The comparison also relies on the map iterating
    // in registration order.
    for (const auto &entry : *ExternConverter::cvtForType)
        if (entry.first != "assert" && entry.first != "assume" && entry.first != "log_msg" &&
            entry.first != "Hash" &&
            entry.first != "InternetChecksum" && entry.first != "Register" &&
            entry.first != "add_entry_if" && entry.first != "set_entry_expire_time_if" &&
            entry.first != "update_expire_info" && entry.first != "allocate_flow_id" &&
            entry.first != "is_net_port" && entry.first != "is_host_port")
            portable.push_back(entry.first.string());
    EXPECT_EQ(portable, (std::vector<std::string>{"Checksum", "Counter", "DirectCounter", "Meter",
                                                  "DirectMeter", "Random", "ActionProfile",
                                                  "ActionSelector", "Digest"}));
}

// Two architecture names may share a target name: TARGET_DEFAULT and CRC16 both give crc16.
TEST(ExternRegistry, HashAlgorithmNames) {
    struct Case {
        const char *architecture;
        const char *target;
    } cases[] = {{"CRC16", "crc16"},         {"CRC16_CUSTOM", "crc16_custom"},
                 {"CRC32", "crc32"},         {"CRC32_CUSTOM", "crc32_custom"},
                 {"IDENTITY", "identity"},   {"TARGET_DEFAULT", "crc16"},
                 {"ONES_COMPLEMENT16", ""},  {"crc16", ""}};
    for (const auto &c : cases) {
        cstring mapped = VESKA::PortableCodeGenerator::convertHashAlgorithm(cstring(c.architecture));
        // Null and empty results are folded together here, so this loop does not tell them apart.
        EXPECT_EQ(mapped.isNullOrEmpty() ? std::string() : mapped.string(), std::string(c.target))
            << c.architecture;
    }
    // A null name must come back as null, which the folded comparison above could not show.
    EXPECT_TRUE(VESKA::PortableCodeGenerator::convertHashAlgorithm(cstring()).isNull());
}

}  // namespace
}  // namespace P4::Test
